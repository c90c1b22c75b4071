// Who may hold the server's connections: a new connection beyond the strangers' bound takes
// the place of the stranger that has waited longest for its request, never that of one being
// answered nor of a till's, and an address beyond its own bound gives up its own oldest; one
// that has sent nothing goes before one that began its request.
#include "ConnectionGate.h"

#include <QtTest>

#include <vector>

namespace {

// Strangers bounded small, the server's whole bound far beyond them.
ConnectionGate::Limits strangersBound(int strangers, int perAddress)
{
    ConnectionGate::Limits limits;
    limits.strangers = strangers;
    limits.perAddress = perAddress;
    limits.connections = 64;
    return limits;
}

} // namespace

class TestConnectionGate : public QObject
{
    Q_OBJECT
private slots:
    void aNewcomerTakesTheLongestWaitingStrangersPlace();
    void oneThatSentNothingGoesFirst();
    void aTillsIdleConnectionMakesRoomAtTheWholeBound();
};

void TestConnectionGate::aNewcomerTakesTheLongestWaitingStrangersPlace()
{
    const ConnectionGate::Limits limits = strangersBound(4, 2);
    ConnectionGate gate(limits);
    std::vector<ConnectionGate::Id> cut;
    const ConnectionGate::Id till = gate.enter("10.0.0.1", &cut);
    const ConnectionGate::Id answering = gate.enter("10.0.0.2", &cut);
    const ConnectionGate::Id oldest = gate.enter("10.0.0.3", &cut);
    const ConnectionGate::Id refused = gate.enter("10.0.0.4", &cut);
    QVERIFY(cut.empty());
    // One turns a till's, one is being answered, one is answered (refused) after a newcomer
    // came and waits again from then.
    gate.answering(till);
    QVERIFY(gate.keepForToken(till, "token"));
    gate.answered(till, true, false);
    gate.answering(answering);
    gate.answering(refused);
    QCOMPARE(gate.strangers(), 3);
    const ConnectionGate::Id fifth = gate.enter("10.0.0.5", &cut);
    QVERIFY(cut.empty());
    gate.answered(refused, false, true);
    // Full: the newcomer takes the place of the one that waited longest.
    const ConnectionGate::Id sixth = gate.enter("10.0.0.6", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{oldest});
    // The refused one waits from its answer on: the fifth goes before it.
    cut.clear();
    gate.enter("10.0.0.7", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{fifth});
    // The one being answered is never cut; once answered, it waits like the others.
    cut.clear();
    gate.enter("10.0.0.8", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{refused});
    gate.answered(answering, false, false);
    cut.clear();
    gate.enter("10.0.0.9", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{sixth});
    // A connection that left is no one's to cut.
    gate.leave(answering);
    cut.clear();
    gate.enter("10.0.0.10", &cut);
    QVERIFY(cut.empty());
    QCOMPARE(gate.strangers(), 4);
    QCOMPARE(gate.connections(), 5);

    // An address beyond its own bound gives up its own oldest, whoever else waited longer.
    ConnectionGate perAddress(limits);
    cut.clear();
    perAddress.enter("10.0.1.1", &cut);
    const ConnectionGate::Id first = perAddress.enter("10.0.1.2", &cut);
    perAddress.enter("10.0.1.2", &cut);
    perAddress.enter("10.0.1.2", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{first});
}

void TestConnectionGate::oneThatSentNothingGoesFirst()
{
    const ConnectionGate::Limits limits = strangersBound(3, 2);
    ConnectionGate gate(limits);
    std::vector<ConnectionGate::Id> cut;
    // A till's new connection whose handshake is under way, then a flood's that send nothing.
    const ConnectionGate::Id till = gate.enter("10.0.0.1", &cut);
    gate.spoke(till);
    const ConnectionGate::Id silent = gate.enter("10.9.0.1", &cut);
    const ConnectionGate::Id other = gate.enter("10.9.0.2", &cut);
    QVERIFY(cut.empty());
    const ConnectionGate::Id churned = gate.enter("10.9.0.3", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{silent});
    cut.clear();
    const ConnectionGate::Id fourth = gate.enter("10.9.0.4", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{other});
    cut.clear();
    const ConnectionGate::Id fifth = gate.enter("10.9.0.5", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{churned});
    // With only connections that spoke waiting, the longest waiting goes.
    for (const ConnectionGate::Id id : {fourth, fifth})
        gate.spoke(id);
    cut.clear();
    gate.enter("10.9.0.6", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{till});
    // Answered, a kept connection waits for a request it has not begun: silent again.
    ConnectionGate kept(limits);
    cut.clear();
    const ConnectionGate::Id answered = kept.enter("10.0.0.1", &cut);
    kept.spoke(answered);
    kept.answering(answered);
    const ConnectionGate::Id speaking = kept.enter("10.0.0.2", &cut);
    kept.spoke(speaking);
    kept.spoke(kept.enter("10.0.0.3", &cut));
    kept.answered(answered, false, false);
    kept.enter("10.0.0.4", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{answered});

    // A flood whose connections all began (half handshakes): a new connection from the tills'
    // address counts as begun at once, so the flood's oldest goes, not the till's newest.
    ConnectionGate begun(limits);
    cut.clear();
    const ConnectionGate::Id first = begun.enter("10.0.0.1", &cut);
    begun.answering(first);
    QVERIFY(begun.keepForToken(first, "token"));
    begun.answered(first, true, false);
    std::vector<ConnectionGate::Id> flood;
    for (const char *address : {"10.9.0.1", "10.9.0.2"}) {
        flood.push_back(begun.enter(address, &cut));
        begun.spoke(flood.back());
    }
    begun.enter("10.0.0.1", &cut);
    QVERIFY(cut.empty());
    begun.spoke(begun.enter("10.9.0.3", &cut));
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{flood.front()});
    cut.clear();
    begun.spoke(begun.enter("10.9.0.4", &cut));
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{flood.back()});
}

QTEST_GUILESS_MAIN(TestConnectionGate)
#include "tst_connection_gate.moc"

// The tills' kept connections fill the server's whole bound: a new connection (a new till's
// login) takes the place of the till's connection idle longest, never of one being answered;
// a stranger, where one waits, goes first.
void TestConnectionGate::aTillsIdleConnectionMakesRoomAtTheWholeBound()
{
    ConnectionGate::Limits limits;
    limits.connections = 3;
    ConnectionGate gate(limits);
    std::vector<ConnectionGate::Id> cut;
    std::vector<ConnectionGate::Id> tills;
    for (const char *token : {"first", "second", "third"}) {
        const ConnectionGate::Id id = gate.enter("10.0.0.1", &cut);
        gate.answering(id);
        QVERIFY(gate.keepForToken(id, token));
        gate.answered(id, true, false);
        tills.push_back(id);
    }
    QVERIFY(cut.empty());
    QCOMPARE(gate.strangers(), 0);
    // The first asks again: it is being answered, the second has been idle longest.
    gate.answering(tills[0]);
    const ConnectionGate::Id newcomer = gate.enter("10.0.0.2", &cut);
    QVERIFY(newcomer != 0);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{tills[1]});
    // Full again with the newcomer waiting: the stranger goes before the idle till.
    cut.clear();
    const ConnectionGate::Id fourth = gate.enter("10.0.0.3", &cut);
    QVERIFY(fourth != 0);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{newcomer});
    // Answered, the first is idle from now, the fourth turns a till's after it: the third has
    // been idle longest.
    gate.answered(tills[0], true, false);
    gate.answering(fourth);
    QVERIFY(gate.keepForToken(fourth, "fourth"));
    gate.answered(fourth, true, false);
    cut.clear();
    const ConnectionGate::Id another = gate.enter("10.0.0.4", &cut);
    QVERIFY(another != 0);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{tills[2]});
    cut.clear();
    gate.answering(tills[0]);
    gate.answering(fourth);
    gate.answering(another);
    // Everyone being answered: nobody's place is taken.
    QCOMPARE(gate.enter("10.0.0.5", &cut), ConnectionGate::Id(0));
    QVERIFY(cut.empty());
}
