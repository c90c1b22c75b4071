#pragma once

#include "BooksAudit.h"
#include "EmbeddedOffice.h"
#include "ScriptedDialogs.h"
#include "SellingCounter.h"
#include "TestHome.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class Sale;

// One end-to-end test's counter, opened with one line:
//     CounterFixture till;
// a fresh home folder, the message boxes answered and recorded (ScriptedDialogs, or the
// test's own kind through CounterFixtureOf), the embedded back office on its own data in
// the home, and the selling counter logged into on request. Its end logs out, puts the
// printer back and audits the books (BooksAudit): every rule must hold for what the test
// booked. The audit is skipped for a test that has already failed.
class CounterFixture
{
public:
    CounterFixture();
    ~CounterFixture();
    CounterFixture(const CounterFixture &) = delete;
    CounterFixture &operator=(const CounterFixture &) = delete;

    // The selling window (see SellingCounter::logIn), or nullptr where a step failed. The
    // books are opened here: what the test set up before it is not the test's own booking.
    Sale *logIn(const QString &account = QStringLiteral("store001"), bool learnNoCode = true,
                const QString &employee = QStringLiteral("1001"));
    void logOut() { counter.logOut(); }
    static void scan(const QString &code, int times = 1) { SellingCounter::scan(code, times); }

    EmbeddedBackOffice &backOffice() { return office.office(); }
    QString officeDb() { return office.office().databasePath(); }
    QString ledgerDb() const;

    // Takes the members' balances as they stand as the books' openings. A test that writes
    // the office's tables by hand (as another counter or the office staff would) opens the
    // books again after it.
    void openBooks();
    // The books' faults now, against the openings.
    QStringList booksFaults();
    // The audit at the end is expected to fail for a fault known and named here (a fault the
    // test exposes that is mended elsewhere); it then passes with an expected failure, and
    // fails once the books add up, so the mark goes with the mend.
    void expectBooksFault(const char *why) { m_expectedFault = why; }

protected:
    explicit CounterFixture(const std::function<ScriptedDialogs *()> &makeDialogs);

private:
    void endAndAudit();

public:
    TestHome home;

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;

public:
    ScriptedDialogs &dialogs;
    EmbeddedOffice office;
    SellingCounter counter;

private:
    BooksAudit::Openings m_openings;
    QByteArray m_expectedFault;
};

// The fixture with the test's own kind of message boxes (KeyedQuestions, ...), installed in
// the same place ScriptedDialogs would be.
template <class Dialogs>
class CounterFixtureOf : public CounterFixture
{
public:
    CounterFixtureOf() : CounterFixture([] { return new Dialogs; }) {}
    Dialogs &questions() { return static_cast<Dialogs &>(dialogs); }
};
