#include "AppProperty.h"
#include "EmbeddedBackOffice.h"
#include "ProgramHooks.h"
#include "TestSeam.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
// Compiled only into the test build of the program (cashier_testbuild): hooks read from
// the environment, for the tests that run the program as a real process. They attach
// themselves to the program's ProgramHooks when the executable is loaded.
//   CASHIER_TEST_MARK=<dir>          writes <pid>.started once the login window is up,
//                                    <pid>.ended when main returns and, in the crash
//                                    reporter, <pid>.reported once the box is answered
//   CASHIER_TEST_QUIT_AFTER_MS=<n>   quits the event loop after n ms; a copy that is to
//                                    restart during a synchronisation ends by that restart,
//                                    so only the copy the restart starts quits after n ms
//   CASHIER_TEST_RESTART_AFTER_MS=<n> restarts the program after n ms (once)
//   CASHIER_TEST_CRASH=segv|abort|overflow-worker  crashes after CASHIER_TEST_CRASH_AFTER_MS
//                                    (300 ms); overflow-worker: a stack overflow in a thread
//   CASHIER_TEST_CRASH_ANSWER=ok|cancel  answers the crash reporter's box
//   CASHIER_TEST_BACKOFFICE_DELAY_MS=<n>  every back-office answer comes n ms late
//   CASHIER_TEST_OFFLINE_FILE=<path>  the back office cannot be reached while that file
//                                    exists (looked at every 200 ms), as a network that
//                                    goes down and comes back
//   CASHIER_TEST_LOGIN=<user>:<password>  logs in from the login window once it is up
//   CASHIER_TEST_RESTART_DURING_SYNC_MS=<n>  restarts the program (once) n ms after a
//                                    synchronisation has started
//   CASHIER_TEST_PAY_GARBLE=<TranName>[,<TranName>...]:<kind>  the payment gateway carries
//                                    out each transaction of those names and its answer comes
//                                    back garbled by kind (GarbledReply.h: "Data {}", "lost", ...)
#include "GarbledReply.h"
#include "MainControl.h"
#include "ProcessControl.h"
#include <QAbstractButton>
#include <QFile>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

// The slow back office of CASHIER_TEST_BACKOFFICE_DELAY_MS (see TestSeam.h).
template <>
struct TestSeam<EmbeddedBackOffice>
{
    static void setAnswerDelay(EmbeddedBackOffice &office, int msecs) { office.setAnswerDelay(msecs); }
};

namespace TestHooks {

void mark(const char *what)
{
    const QString dir = qEnvironmentVariable("CASHIER_TEST_MARK");
    if (dir.isEmpty())
        return;
    QFile file(QDir(dir).filePath(QStringLiteral("%1.%2").arg(getpid()).arg(QLatin1String(what))));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(static_cast<int>(getpid())));
}

void answerCrashBox()
{
    const QString answer = qEnvironmentVariable("CASHIER_TEST_CRASH_ANSWER");
    if (answer.isEmpty())
        return;
    // The reporter must not crash again once restarted.
    qunsetenv("CASHIER_TEST_CRASH");
    const QString buttonText = answer == QLatin1String("ok") ? QStringLiteral("确 定")
                                                             : QStringLiteral("取 消");
    QTimer *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, buttonText] {
        QMessageBox *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText) {
                poll->stop();
                button->click();
                return;
            }
        }
    });
    poll->start(100);
}

// Deep enough to run out of any thread's stack; the addition after the call keeps it from
// becoming a loop.
int overflowStack(int depth)
{
    volatile char frame[4096];
    frame[depth % 4096] = static_cast<char>(depth);
    if (depth == INT_MAX)
        return 0;
    return overflowStack(depth + 1) + frame[0];
}

// The null store is the point: a sanitizer build must let it fault like any other build,
// not stop at it first.
__attribute__((no_sanitize("null"))) void crashNow(const QString &how)
{
    if (how == QLatin1String("abort"))
        std::abort();
    if (how == QLatin1String("overflow-worker")) {
        std::thread worker([] { overflowStack(0); });
        worker.join();
        return;
    }
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

void afterStart()
{
    mark("started");
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("CASHIER_TEST_QUIT_AFTER_MS", &ok);
    // Armed here as well, the quit could come before the synchronisation starts on a busy
    // machine (the login alone waits on the slowed back office) and end this copy without
    // the restart that is to end it.
    if (ok && !qEnvironmentVariableIsSet("CASHIER_TEST_RESTART_DURING_SYNC_MS"))
        QTimer::singleShot(quitAfter, qApp, &QCoreApplication::quit);
    const int restartAfter = qEnvironmentVariableIntValue("CASHIER_TEST_RESTART_AFTER_MS", &ok);
    if (ok) {
        QTimer::singleShot(restartAfter, qApp, [] {
            qunsetenv("CASHIER_TEST_RESTART_AFTER_MS");
            ProcessControl::restartApplication();
        });
    }
    const QString crash = qEnvironmentVariable("CASHIER_TEST_CRASH");
    if (!crash.isEmpty()) {
        int crashAfter = qEnvironmentVariableIntValue("CASHIER_TEST_CRASH_AFTER_MS", &ok);
        if (!ok)
            crashAfter = 300;
        QTimer::singleShot(crashAfter, qApp, [crash] { crashNow(crash); });
    }
}

void logInOnceUp()
{
    const QString login = qEnvironmentVariable("CASHIER_TEST_LOGIN");
    if (login.isEmpty())
        return;
    // The restarted copy must come up without logging in again.
    qunsetenv("CASHIER_TEST_LOGIN");
    QTimer::singleShot(500, qApp, [login] {
        QWidget *window = AppProperty::LoginWin;
        if (!window)
            return;
        auto *user = window->findChild<QLineEdit *>(QStringLiteral("userName"));
        auto *password = window->findChild<QLineEdit *>(QStringLiteral("password"));
        auto *button = window->findChild<QPushButton *>(QStringLiteral("login_btn"));
        if (!user || !password || !button)
            return;
        user->setText(login.section(QLatin1Char(':'), 0, 0));
        password->setText(login.section(QLatin1Char(':'), 1));
        button->click();
    });
}

void restartDuringSynchronisation()
{
    bool ok = false;
    const int after = qEnvironmentVariableIntValue("CASHIER_TEST_RESTART_DURING_SYNC_MS", &ok);
    if (!ok)
        return;
    qunsetenv("CASHIER_TEST_RESTART_DURING_SYNC_MS");
    QTimer *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, after] {
        if (!AppProperty::syschDataProcess)
            return;
        poll->stop();
        mark("syncing");
        QTimer::singleShot(after, qApp, [] { ProcessControl::restartApplication(); });
    });
    poll->start(20);
}

// CASHIER_TEST_PAY_GARBLE: the office stays the channel; the named transactions' answers
// are garbled after it has carried them out.
void garblePayReplies(EmbeddedBackOffice &office)
{
    const QString setting = qEnvironmentVariable("CASHIER_TEST_PAY_GARBLE");
    const int split = setting.indexOf(QLatin1Char(':'));
    if (split <= 0)
        return;
    const QStringList tranNames = setting.left(split).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString kind = setting.mid(split + 1);
    EmbeddedBackOffice *channel = &office;
    MainControl::setChannel(
        [channel, tranNames, kind](const QString &service, const QString &method, const QString &params,
                                   const QString &route) {
            const QString reply = channel->post(service, method, params, route);
            const QString tranName =
                QJsonDocument::fromJson(params.toUtf8()).object().value(QStringLiteral("TranName")).toString();
            if (method != QLatin1String("onlinePay") || !tranNames.contains(tranName))
                return reply;
            qWarning() << "test build: the answer to" << tranName << "garbled:" << kind;
            return GarbledReply::garble(kind, reply);
        },
        [channel] { return channel->isReachable(); });
}

// Attaches the hooks when the executable is loaded, before main runs.
const bool attached = [] {
    ProgramHooks &hooks = ProgramHooks::instance();
    hooks.backOfficeReady = [](EmbeddedBackOffice &office) {
        bool ok = false;
        const int delay = qEnvironmentVariableIntValue("CASHIER_TEST_BACKOFFICE_DELAY_MS", &ok);
        if (ok)
            TestSeam<EmbeddedBackOffice>::setAnswerDelay(office, delay);
        const QString offlineFile = qEnvironmentVariable("CASHIER_TEST_OFFLINE_FILE");
        if (!offlineFile.isEmpty()) {
            QTimer *poll = new QTimer(qApp);
            EmbeddedBackOffice *watched = &office;
            QObject::connect(poll, &QTimer::timeout, [watched, offlineFile] {
                const bool reachable = !QFile::exists(offlineFile);
                if (watched->isReachable() != reachable)
                    watched->setReachable(reachable);
            });
            poll->start(200);
        }
        garblePayReplies(office);
    };
    hooks.started = [] {
        afterStart();
        logInOnceUp();
        restartDuringSynchronisation();
    };
    hooks.reporterStarts = answerCrashBox;
    hooks.reported = [] { mark("reported"); };
    hooks.ended = [] { mark("ended"); };
    return true;
}();

} // namespace TestHooks
