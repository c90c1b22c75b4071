// The guard that holds the cart's recalculation off while code writes cells itself: only
// that one connection is cut, the state found comes back on every way out, guards nest.
#include "Sale/RecalcGuard.h"

#include <QStandardItemModel>
#include <QtTest>
#include <stdexcept>

namespace {

// Stands for the selling window: one slot the guard cuts, one it must leave alone.
class Listener : public QObject
{
    Q_OBJECT
public:
    int recalculated = 0;
    int other = 0;
public slots:
    void tableDataChanged(QModelIndex, QModelIndex) { ++recalculated; }
    void otherListener(QModelIndex, QModelIndex) { ++other; }
};

void write(QStandardItemModel &model, const QString &text)
{
    model.setData(model.index(0, 0), text);
}

} // namespace

class TestRecalcGuard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cutsOnlyItsConnection();
    void restoresOnEveryExit_data();
    void restoresOnEveryExit();
    void nestedGuardsReconnectOnceAtTheEnd();
    void leavesACutConnectionCut();
    void outlivedModelOrReceiver();

private:
    QStandardItemModel m_model{2, 2};
    Listener m_listener;
};

void TestRecalcGuard::init()
{
    QObject::disconnect(&m_model, nullptr, &m_listener, nullptr);
    m_listener.recalculated = m_listener.other = 0;
    connect(&m_model, &QAbstractItemModel::dataChanged, &m_listener, &Listener::tableDataChanged);
    connect(&m_model, &QAbstractItemModel::dataChanged, &m_listener, &Listener::otherListener);
}

void TestRecalcGuard::cutsOnlyItsConnection()
{
    QSignalSpy viewSees(&m_model, &QAbstractItemModel::dataChanged);
    {
        RecalcGuard guard(&m_model, &m_listener, &Listener::tableDataChanged);
        QVERIFY(guard.cut());
        QVERIFY(!m_model.signalsBlocked());
        write(m_model, QStringLiteral("a"));
        write(m_model, QStringLiteral("b"));
        QCOMPARE(m_listener.recalculated, 0);
        QCOMPARE(m_listener.other, 2);
        QCOMPARE(viewSees.count(), 2);
    }
    write(m_model, QStringLiteral("c"));
    QCOMPARE(m_listener.recalculated, 1);
    QCOMPARE(m_listener.other, 3);
}

void TestRecalcGuard::restoresOnEveryExit_data()
{
    QTest::addColumn<int>("exitWay");
    QTest::newRow("end of scope") << 0;
    QTest::newRow("early return") << 1;
    QTest::newRow("exception") << 2;
}

void TestRecalcGuard::restoresOnEveryExit()
{
    QFETCH(int, exitWay);
    auto writer = [&](int way) {
        RecalcGuard guard(&m_model, &m_listener, &Listener::tableDataChanged);
        write(m_model, QStringLiteral("x"));
        if (way == 1)
            return;
        if (way == 2)
            throw std::runtime_error("write failed");
        write(m_model, QStringLiteral("y"));
    };
    try {
        writer(exitWay);
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(m_listener.recalculated, 0);
    write(m_model, QStringLiteral("z"));
    QCOMPARE(m_listener.recalculated, 1);
    // Reconnected once, not twice.
    write(m_model, QStringLiteral("w"));
    QCOMPARE(m_listener.recalculated, 2);
}

void TestRecalcGuard::nestedGuardsReconnectOnceAtTheEnd()
{
    {
        RecalcGuard outer(&m_model, &m_listener, &Listener::tableDataChanged);
        {
            RecalcGuard inner(&m_model, &m_listener, &Listener::tableDataChanged);
            QVERIFY(!inner.cut());
            write(m_model, QStringLiteral("inner"));
        }
        // The inner writer is done; the outer one still writes.
        write(m_model, QStringLiteral("outer"));
        QCOMPARE(m_listener.recalculated, 0);
    }
    write(m_model, QStringLiteral("cashier"));
    QCOMPARE(m_listener.recalculated, 1);
}

void TestRecalcGuard::leavesACutConnectionCut()
{
    QObject::disconnect(&m_model, &QAbstractItemModel::dataChanged, &m_listener, &Listener::tableDataChanged);
    {
        RecalcGuard guard(&m_model, &m_listener, &Listener::tableDataChanged);
        QVERIFY(!guard.cut());
    }
    write(m_model, QStringLiteral("x"));
    QCOMPARE(m_listener.recalculated, 0);
    QCOMPARE(m_listener.other, 1);
}

void TestRecalcGuard::outlivedModelOrReceiver()
{
    auto *model = new QStandardItemModel(1, 1);
    auto *listener = new Listener;
    connect(model, &QAbstractItemModel::dataChanged, listener, &Listener::tableDataChanged);
    {
        RecalcGuard guard(model, listener, &Listener::tableDataChanged);
        delete listener;
    }
    {
        RecalcGuard guard(model, &m_listener, &Listener::tableDataChanged);   // not connected there
        delete model;
    }
    RecalcGuard none(static_cast<QAbstractItemModel *>(nullptr), &m_listener, &Listener::tableDataChanged);
    QVERIFY(!none.cut());
}

QTEST_MAIN(TestRecalcGuard)
#include "tst_recalc_guard.moc"
