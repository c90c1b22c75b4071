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
//   CASHIER_TEST_RESTARTS=<k>        with the above: k copies in a row restart, each n ms
//                                    after it came up
//   CASHIER_TEST_QUIT_FILE=<path>    quits the event loop once that file exists (looked at
//                                    every 100 ms): a copy that must outlast what the test
//                                    does, however slowly that goes
//   CASHIER_TEST_RESTART_FILE=<path> restarts the program once that file exists (looked at
//                                    every 100 ms); the copy it starts does not inherit it
//   CASHIER_TEST_END_AFTER_NEXT_START=1  this copy's ending (after its event loop, before
//                                    main's objects go) waits until another copy holds the
//                                    single-instance name (its guarded mark): an old copy that
//                                    ends slowly while the one its restart started comes up,
//                                    still holding what it lets go of last (its books among
//                                    them, which the new copy waits for); not inherited
//   CASHIER_TEST_CRASH=segv|abort|overflow-worker  crashes after CASHIER_TEST_CRASH_AFTER_MS
//                                    (300 ms); overflow-worker: a stack overflow in a thread
//   CASHIER_TEST_CRASH_ANSWER=ok|cancel  answers the crash reporter's box
//   CASHIER_TEST_BACKOFFICE_DELAY_MS=<n>  every back-office answer comes n ms late
//   CASHIER_TEST_OFFLINE_FILE=<path>  the back office cannot be reached while that file
//                                    exists (looked at every 200 ms), as a network that
//                                    goes down and comes back
//   CASHIER_TEST_LOGIN=<user>:<password>  logs in from the login window once it is up
//   CASHIER_TEST_RESTART_DURING_SYNC_MS=<n>  restarts the program (once) n ms after the
//                                    synchronisation's request has gone out, and holds that
//                                    request until then; writes <pid>.syncing as it goes out
//   CASHIER_TEST_PAY_GARBLE=<TranName>[,<TranName>...]:<kind>  the payment gateway carries
//                                    out each transaction of those names and its answer comes
//                                    back garbled by kind (GarbledReply.h: "Data {}", "lost", ...)
#include "GarbledReply.h"
#include "MainControl.h"
#include "ProcessControl.h"
#include "StandInRoutes.h"
#include "ThreadOrder.h"
#include <QAbstractButton>
#include <QFile>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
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

// CASHIER_TEST_RESTART_DURING_SYNC_MS. The restart is made on the GUI thread, and right
// after the splash starts the synchronisation that thread is busy (the login's password
// hash) for as long as the whole synchronisation may take on a loaded machine: a restart
// timed from what the GUI thread sees would come after the synchronisation, or never. So
// the synchronisation's request is caught as it goes out, on its own thread, and held
// there until the restart has begun; then it goes on to the (slowed) back office, and the
// ending meets it there.
namespace SyncRestart {
std::mutex mutex;
std::condition_variable restartBegun;
int after = -1;        // ms; below 0 when not asked for
bool caught = false;
bool restarting = false;

void restart()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        restarting = true;
    }
    restartBegun.notify_all();
    qInfo() << "test build: restarting during the synchronisation";
    ProcessControl::restartApplication();
}

// On the synchronisation's thread, as its request goes out.
void holdForRestart()
{
    int delay = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (caught || after < 0)
            return;
        caught = true;
        delay = after;
    }
    mark("syncing");
    qInfo() << "test build: the synchronisation's request is out; restarting in" << delay << "ms";
    QMetaObject::invokeMethod(
        qApp, ThreadOrder::handedOver([delay] { QTimer::singleShot(delay, qApp, &restart); }),
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex);
    // Bounded only so that a copy whose restart never comes still ends.
    if (!restartBegun.wait_for(lock, std::chrono::minutes(2), [] { return restarting; }))
        qWarning() << "test build: no restart came; the synchronisation goes on";
}
} // namespace SyncRestart

bool restartDuringSyncArmed()
{
    std::lock_guard<std::mutex> lock(SyncRestart::mutex);
    return SyncRestart::after >= 0;
}

// CASHIER_TEST_END_AFTER_NEXT_START: read once at the start, so the copies a restart
// starts end as usual.
bool endAfterNextStart = false;

bool anotherCopyGuarded()
{
    const QDir marks(qEnvironmentVariable("CASHIER_TEST_MARK"));
    const QString mine = QString::number(getpid()) + QStringLiteral(".guarded");
    for (const QString &name : marks.entryList({QStringLiteral("*.guarded")}, QDir::Files))
        if (name != mine)
            return true;
    return false;
}

void holdEndingForNextStart()
{
    if (!endAfterNextStart || qEnvironmentVariable("CASHIER_TEST_MARK").isEmpty())
        return;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        qInfo() << "test build: the ending waits for the next copy to come up";
        // Bounded only so that a copy whose successor never comes still ends.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!anotherCopyGuarded() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
}

void afterStart()
{
    mark("started");
    holdEndingForNextStart();
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("CASHIER_TEST_QUIT_AFTER_MS", &ok);
    // Armed here as well, the quit could come before the synchronisation starts on a busy
    // machine (the login alone waits on the slowed back office) and end this copy without
    // the restart that is to end it.
    if (ok && !restartDuringSyncArmed())
        QTimer::singleShot(quitAfter, qApp, &QCoreApplication::quit);
    const QString quitFile = qEnvironmentVariable("CASHIER_TEST_QUIT_FILE");
    if (!quitFile.isEmpty()) {
        QTimer *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [quitFile] {
            if (QFile::exists(quitFile))
                QCoreApplication::quit();
        });
        poll->start(100);
    }
    const QString restartFile = qEnvironmentVariable("CASHIER_TEST_RESTART_FILE");
    if (!restartFile.isEmpty()) {
        QTimer *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll, restartFile] {
            if (!QFile::exists(restartFile))
                return;
            poll->stop();
            qunsetenv("CASHIER_TEST_RESTART_FILE");
            ProcessControl::restartApplication();
        });
        poll->start(100);
    }
    const int restartAfter = qEnvironmentVariableIntValue("CASHIER_TEST_RESTART_AFTER_MS", &ok);
    if (ok) {
        QTimer::singleShot(restartAfter, qApp, [] {
            const int left = qEnvironmentVariableIntValue("CASHIER_TEST_RESTARTS");
            if (left > 1) {
                qputenv("CASHIER_TEST_RESTARTS", QByteArray::number(left - 1));
            } else {
                qunsetenv("CASHIER_TEST_RESTART_AFTER_MS");
                qunsetenv("CASHIER_TEST_RESTARTS");
            }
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
    // Logs in as soon as the login window can take it (shown, its fields there, the button
    // enabled), however long that takes on a busy machine; one look after a fixed time
    // would leave the copy at the login window for good when it came too early.
    QTimer *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, login] {
        QWidget *window = AppProperty::LoginWin;
        if (!window || !window->isVisible())
            return;
        auto *user = window->findChild<QLineEdit *>(QStringLiteral("userName"));
        auto *password = window->findChild<QLineEdit *>(QStringLiteral("password"));
        auto *button = window->findChild<QPushButton *>(QStringLiteral("login_btn"));
        if (!user || !password || !button || !button->isEnabled())
            return;
        poll->deleteLater();
        poll->stop();
        qInfo() << "test build: logging in as" << login.section(QLatin1Char(':'), 0, 0);
        user->setText(login.section(QLatin1Char(':'), 0, 0));
        password->setText(login.section(QLatin1Char(':'), 1));
        button->click();
    });
    poll->start(50);
}

// The office stays the channel; CASHIER_TEST_PAY_GARBLE garbles the named transactions'
// answers after it has carried them out, CASHIER_TEST_RESTART_DURING_SYNC_MS holds the
// synchronisation's request until the restart has begun.
void installChannel(EmbeddedBackOffice &office)
{
    bool restartDuringSync = false;
    const int restartAfter = qEnvironmentVariableIntValue("CASHIER_TEST_RESTART_DURING_SYNC_MS", &restartDuringSync);
    // The copy the restart starts synchronises without a restart.
    qunsetenv("CASHIER_TEST_RESTART_DURING_SYNC_MS");
    if (restartDuringSync) {
        std::lock_guard<std::mutex> lock(SyncRestart::mutex);
        SyncRestart::after = qMax(0, restartAfter);
    }
    const QString garbling = qEnvironmentVariable("CASHIER_TEST_PAY_GARBLE");
    const int split = garbling.indexOf(QLatin1Char(':'));
    if (split <= 0 && !restartDuringSync)
        return;
    const QStringList tranNames =
        split > 0 ? garbling.left(split).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    const QString kind = garbling.mid(split + 1);
    EmbeddedBackOffice *channel = &office;
    MainControl::setChannel(
        [channel, tranNames, kind, restartDuringSync](const QString &service, const QString &method,
                                                      const QString &params, const QString &route) {
            if (restartDuringSync && method == QLatin1String(StandIn::SyncData.method))
                SyncRestart::holdForRestart();
            const QString reply = channel->post(service, method, params, route);
            const QString tranName =
                QJsonDocument::fromJson(params.toUtf8()).object().value(QStringLiteral("TranName")).toString();
            if (method != QLatin1String(StandIn::OnlinePay.method) || !tranNames.contains(tranName))
                return reply;
            qWarning() << "test build: the answer to" << tranName << "garbled:" << kind;
            return GarbledReply::garble(kind, reply);
        },
        [channel] { return channel->isReachable(); }, [channel] { return channel->unreachableReason(); });
}

// Attaches the hooks when the executable is loaded, before main runs.
const bool attached = [] {
    ProgramHooks &hooks = ProgramHooks::instance();
    endAfterNextStart = qEnvironmentVariableIntValue("CASHIER_TEST_END_AFTER_NEXT_START") != 0;
    qunsetenv("CASHIER_TEST_END_AFTER_NEXT_START");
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
        installChannel(office);
    };
    hooks.started = [] {
        afterStart();
        logInOnceUp();
    };
    hooks.reporterStarts = answerCrashBox;
    hooks.guarded = [] { mark("guarded"); };
    hooks.reported = [] { mark("reported"); };
    hooks.ended = [] { mark("ended"); };
    return true;
}();

} // namespace TestHooks
