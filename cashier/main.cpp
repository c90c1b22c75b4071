// Program entry: the locale code page, Qt's translation, the single-instance guard, the
// message handler, the crash hook and the keystroke guard, then the login window with the
// on-screen keyboard and the tray icon.
#include "AppProperty.h"
#include "AppStartup.h"
#include "CrashHook.h"
#include "EmbeddedBackOffice.h"
#include "Logger.h"
#include "OfficeLink.h"
#include "LoginForm.h"
#include "ProcessControl.h"
#include "ProgramHooks.h"
#include "SingleInstance.h"
#include "StopSignals.h"
#include "TillKey.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QTranslator>

#include <cstdio>
#include <new>


namespace {

int runProgram(QApplication &app)
{
    // Steps 5 to 12 of the start.
    SingleInstanceGuard guard(AppProperty::SharedMemoryKey);
    if (!guard.acquire())
        return 0;
    if (ProgramHooks::instance().guarded)
        ProgramHooks::instance().guarded();
    ProcessControl::setBeforeRestart([&guard] { guard.release(); });

    qInstallMessageHandler(Logger::outputMessage);
    CrashHook::install();
    initAppGlobals();
    // The key and what assets/ keeps, as an earlier release may have left them: the user's alone.
    TillKey::keepToOwner(AppProperty::HomeDir);
    // Before the first window: a held key or the rest of a keystroke acts nowhere else.
    installStrokeGuard();
    // A served back office when the installation names one, else the office inside the till.
    std::unique_ptr<EmbeddedBackOffice> office;
    std::unique_ptr<OfficeLink> link = installOfficeLink(AppProperty::HomeDir);
    if (!link) {
        office = installEmbeddedBackOffice(AppProperty::HomeDir);
        if (ProgramHooks::instance().backOfficeReady)
            ProgramHooks::instance().backOfficeReady(*office);
    }
    // The back office (or the link to it) outlives every thread that talks to it: they end
    // here, before it goes.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { endBackgroundWork(5000); });
    // A shutdown's SIGTERM ends the till the same way, its books closed as it returns.
    StopSignals::install([&office] {
        if (office)
            office->close();
    });

    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    createSystemTray();
    if (ProgramHooks::instance().started)
        ProgramHooks::instance().started();
    const int code = app.exec();
    ProcessControl::setBeforeRestart({});
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Until the log files take over, messages go to the console in UTF-8 (Qt's own handler
    // would write them in the GBK code page set below).
    qInstallMessageHandler(Logger::consoleMessage);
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
        if (ProgramHooks::instance().reporterStarts)
            ProgramHooks::instance().reporterStarts();
        const int reported = CrashHook::runReport(crashDump);
        if (ProgramHooks::instance().reported)
            ProgramHooks::instance().reported();
        return reported;
    }

    Logger::toConsole(stdout, QStringLiteral("开始启动！"));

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
    if (ProgramHooks::instance().ended)
        ProgramHooks::instance().ended();
    return code;
}
