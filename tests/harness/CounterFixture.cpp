#include "CounterFixture.h"

#include "PrintSeam.h"
#include "Settle.h"

#include <QDebug>
#include <QFile>
#include <QTest>

CounterFixture::CounterFixture() : CounterFixture([] { return new ScriptedDialogs; }) {}

CounterFixture::CounterFixture(const std::function<ScriptedDialogs *()> &makeDialogs)
    : m_dialogs(makeDialogs()),
      dialogs(*m_dialogs),
      office(home.filePath(QStringLiteral("office")))
{
    openBooks();
}

CounterFixture::~CounterFixture()
{
    endAndAudit();
}

Sale *CounterFixture::logIn(const QString &account, bool learnNoCode, const QString &employee)
{
    openBooks();
    return counter.logIn(home, account, learnNoCode, employee);
}

QString CounterFixture::ledgerDb() const
{
    return home.filePath(QStringLiteral("assets/pending_bills.db"));
}

void CounterFixture::openBooks()
{
    if (QFile::exists(officeDb()))
        m_openings = BooksAudit::openingsNow(officeDb());
}

QStringList CounterFixture::booksFaults()
{
    if (!QFile::exists(officeDb()))
        return {};
    return BooksAudit::audit(officeDb(), ledgerDb(), m_openings);
}

void CounterFixture::endAndAudit()
{
    // What the windows still had under way is booked (or refused) before the books are read.
    settleRequests();
    counter.logOut();
    PrintProbe::setSpooler(nullptr);
    settleRequests();
    if (QTest::currentTestFailed())
        return;
    const QStringList faults = booksFaults();
    if (!m_expectedFault.isEmpty() && !faults.isEmpty())
        qInfo().noquote() << "books audit, an expected fault:\n " << faults.join(QStringLiteral("\n  "));
    if (!m_expectedFault.isEmpty()
        && !QTest::qExpectFail("", m_expectedFault.constData(), QTest::Continue, __FILE__, __LINE__))
        return;
    QTest::qVerify(faults.isEmpty(), "the books add up",
                   qPrintable(QStringLiteral("books audit:\n  ") + faults.join(QStringLiteral("\n  "))), __FILE__,
                   __LINE__);
}
