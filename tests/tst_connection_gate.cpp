// Who may hold the server's connections: a new connection beyond the strangers' bound takes
// the place of the stranger that has waited longest for its request, never that of one being
// answered nor of a till's, and an address beyond its own bound gives up its own oldest; one
// from an address a till was answered at goes after every other stranger's.
#include "ConnectionGate.h"

#include <QtTest>

#include <vector>

class TestConnectionGate : public QObject
{
    Q_OBJECT
private slots:
    void aNewcomerTakesTheLongestWaitingStrangersPlace();
    void aTillsAddressIsCutLast();
};

void TestConnectionGate::aNewcomerTakesTheLongestWaitingStrangersPlace()
{
    ConnectionGate::Limits limits;
    limits.strangers = 4;
    limits.perAddress = 2;
    limits.connections = 64;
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

void TestConnectionGate::aTillsAddressIsCutLast()
{
    ConnectionGate::Limits limits;
    limits.strangers = 3;
    limits.perAddress = 2;
    limits.connections = 64;
    ConnectionGate gate(limits);
    std::vector<ConnectionGate::Id> cut;
    // The store's till was answered at 10.0.0.1; its next connection is a stranger's until
    // its request is answered (a TLS handshake under way, say).
    const ConnectionGate::Id till = gate.enter("10.0.0.1", &cut);
    gate.answering(till);
    QVERIFY(gate.keepForToken(till, "token"));
    gate.answered(till, true, false);
    const ConnectionGate::Id handshaking = gate.enter("10.0.0.1", &cut);
    const ConnectionGate::Id stranger = gate.enter("10.9.0.1", &cut);
    const ConnectionGate::Id other = gate.enter("10.9.0.2", &cut);
    QVERIFY(cut.empty());
    // Strangers from many addresses churn: each takes the place of another stranger's, the
    // till's connection that waited longest stays.
    const ConnectionGate::Id churned = gate.enter("10.9.0.3", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{stranger});
    cut.clear();
    gate.enter("10.9.0.4", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{other});
    cut.clear();
    gate.enter("10.9.0.5", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{churned});
    // The till's connection under way was never cut.
    gate.answering(handshaking);
    gate.answered(handshaking, true, false);
    QCOMPARE(gate.strangers(), 2);

    // With only connections from the tills' address waiting, the bound still holds: the
    // oldest of them goes.
    limits.strangers = 2;
    ConnectionGate tillsOnly(limits);
    cut.clear();
    const ConnectionGate::Id first = tillsOnly.enter("10.0.0.1", &cut);
    tillsOnly.answering(first);
    tillsOnly.answered(first, true, false);
    const ConnectionGate::Id a = tillsOnly.enter("10.0.0.1", &cut);
    tillsOnly.enter("10.0.0.1", &cut);
    QVERIFY(cut.empty());
    tillsOnly.enter("10.0.0.3", &cut);
    QCOMPARE(cut, std::vector<ConnectionGate::Id>{a});
}

QTEST_GUILESS_MAIN(TestConnectionGate)
#include "tst_connection_gate.moc"
