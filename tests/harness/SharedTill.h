#pragma once

#include "CounterFixture.h"
#include "PrintFixture.h"
#include "Sale/Sale.h"

#include <QPointer>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>

// One till for the rows of a table that sell and return on the same account as the same
// cashier: a fresh till and a login cost more than most rows, and a till lives through many
// bills of a day. A row asks for its till at its start and ends with rowEnded():
//     void init() { m_till.rowStarts(); }
//     void cleanup() { m_till.rowEnded(); }
//     void cleanupTestCase() { m_till.reset(); }
//     ... Sale *sale = m_till.logIn("store001", "1000");
// The till the last row of the same test function used comes back when it is logged in the
// same way (its dialogs' record and queued answers cleared), else the old one ends (logged
// out, its books audited) and a fresh one is logged into. A till is program-wide (its home,
// its login): the one shared ends before another function's rows, which may build their own. Each row's end audits the books as they stand, so a row
// whose bill does not add up fails itself; a row that failed lets its till go, so what it
// left open cannot fail the next.
class SharedTill
{
public:
    // The selling window, or nullptr where the login or setUp failed. setUp prepares a fresh
    // till before its login (the office's demo bills, say); a till that comes back has it.
    Sale *logIn(const QString &account = QStringLiteral("store001"),
                const QString &employee = QStringLiteral("1001"),
                const std::function<bool(CounterFixture &)> &setUp = nullptr)
    {
        if (m_till && m_sale && account == m_account && employee == m_employee
            && m_function == QTest::currentTestFunction()) {
            m_till->dialogs.clear();
            return m_sale;
        }
        reset();
        m_till = std::make_unique<CounterFixture>();
        m_spooler = PrintFixture::installReceiptSpooler();
        m_account = account;
        m_employee = employee;
        m_function = QTest::currentTestFunction();
        if (setUp && !setUp(*m_till))
            return nullptr;
        m_sale = m_till->logIn(account, true, employee);
        return m_sale;
    }

    CounterFixture &till() { return *m_till; }
    // The selling window of the till the last row used, or nullptr.
    Sale *sale() const { return m_till ? m_sale.data() : nullptr; }
    const std::shared_ptr<PrintFixture::FakeSpooler> &spooler() const { return m_spooler; }

    // At every row's start (the test's init()): the till of another function ends.
    void rowStarts()
    {
        if (m_till && m_function != QTest::currentTestFunction())
            reset();
    }

    // At every row's end (the test's cleanup()).
    void rowEnded()
    {
        if (!m_till)
            return;
        if (QTest::currentTestFailed()) {
            reset();
            return;
        }
        const QStringList faults = m_till->booksFaults();
        QTest::qVerify(faults.isEmpty(), "the books add up",
                       qPrintable(QStringLiteral("books audit:\n  ") + faults.join(QStringLiteral("\n  "))),
                       __FILE__, __LINE__);
        if (!faults.isEmpty())
            reset();
    }

    // Ends the till (the test's cleanupTestCase()).
    void reset()
    {
        m_till.reset();
        m_spooler.reset();
        m_sale = nullptr;
    }

private:
    std::unique_ptr<CounterFixture> m_till;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
    QString m_account;
    QString m_employee;
    QByteArray m_function;
};
