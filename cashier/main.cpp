// Program entry: the locale code page, Qt's translation, the single-instance guard, the
// message handler and the crash hook, then the login window with the on-screen keyboard
// and the tray icon.
#include "AppProperty.h"
#include "AppStartup.h"
#include "CrashHook.h"
#include "EmbeddedBackOffice.h"
#include "Logger.h"
#include "LoginForm.h"
#include "ProcessControl.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QTranslator>

#include <cstdio>
#include <new>

#ifdef CASHIER_TEST_HOOKS
// Only in the test build of the program (cashier_testbuild): start-up hooks read from the
// environment, for the tests that run the program as a real process.
//   CASHIER_TEST_MARK=<dir>          writes <pid>.started once the login window is up,
//                                    <pid>.ended when main returns and, in the crash
//                                    reporter, <pid>.reported once the box is answered
//   CASHIER_TEST_QUIT_AFTER_MS=<n>   quits the event loop after n ms
//   CASHIER_TEST_RESTART_AFTER_MS=<n> restarts the program after n ms (once)
//   CASHIER_TEST_CRASH=segv|abort|overflow-worker  crashes after CASHIER_TEST_CRASH_AFTER_MS
//                                    (300 ms); overflow-worker: a stack overflow in a thread
//   CASHIER_TEST_CRASH_ANSWER=ok|cancel  answers the crash reporter's box
#include "ProcessControl.h"
#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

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

void crashNow(const QString &how)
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
    if (ok)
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

} // namespace TestHooks
#endif

namespace {

int runProgram(QApplication &app)
{
    // Steps 5 to 12 of the start.
    SingleInstanceGuard guard(AppProperty::SharedMemoryKey);
    if (!guard.acquire())
        return 0;
    ProcessControl::setBeforeRestart([&guard] { guard.release(); });

    qInstallMessageHandler(Logger::outputMessage);
    CrashHook::install();
    initAppGlobals();
    std::unique_ptr<EmbeddedBackOffice> office = installEmbeddedBackOffice(AppProperty::HomeDir);

    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    createSystemTray();
#ifdef CASHIER_TEST_HOOKS
    TestHooks::afterStart();
#endif
    const int code = app.exec();
    ProcessControl::setBeforeRestart({});
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString home = QDir::fromNativeSeparators(QCoreApplication::applicationDirPath());

    // "cp936" as the locale code page, decided in one place (see applyLocaleCodec).
    applyLocaleCodec(home);

    QTranslator translator;
    installQtTranslation(translator);
    installFontSubstitutes();
    // The installation's settings name the single-instance key, so they are read first.
    AppProperty::loadSettings(home);

    const QString crashDump = CrashHook::reportedDumpName();
    if (!crashDump.isEmpty()) {
        // Started by the crash hook of a failed run: report it, offer the restart, end.
        qInstallMessageHandler(Logger::outputMessage);
        initAppGlobals();
#ifdef CASHIER_TEST_HOOKS
        TestHooks::answerCrashBox();
#endif
        const int reported = CrashHook::runReport(crashDump);
#ifdef CASHIER_TEST_HOOKS
        TestHooks::mark("reported");
#endif
        return reported;
    }

    fputs(QStringLiteral("开始启动！").toLocal8Bit().constData(), stdout);
    fflush(stdout);

    int code = 0;
    try {
        code = runProgram(app);
    } catch (const std::bad_alloc &) {
        qCritical() << "系统异常：bad_alloc";
        code = 0;
    } catch (const QString &error) {
        qCritical() << "" << error;
        code = 0;
    }
#ifdef CASHIER_TEST_HOOKS
    TestHooks::mark("ended");
#endif
    return code;
}
