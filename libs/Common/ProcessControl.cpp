#include "ProcessControl.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>
#include <QStringList>

namespace {
std::function<void()> restartHook;
std::function<void()> beforeRestart;
std::function<bool(const QString &, const QStringList &)> installerHook;
}

void ProcessControl::restartApplication()
{
    if (restartHook) {
        restartHook();
        return;
    }
    QCoreApplication::quit();
    if (beforeRestart)
        beforeRestart();
    const QString program = QCoreApplication::applicationFilePath();
    // This copy is ending whatever happens here; a copy that could not be started must at
    // least be in the log.
    if (!QProcess::startDetached(program, QStringList()))
        qCritical() << "restart: the program could not be started again:" << program;
}

void ProcessControl::setRestartHook(std::function<void()> hook)
{
    restartHook = std::move(hook);
}

void ProcessControl::setBeforeRestart(std::function<void()> action)
{
    beforeRestart = std::move(action);
}

bool ProcessControl::startInstaller(const QString &program, const QStringList &arguments)
{
    if (installerHook)
        return installerHook(program, arguments);
    if (beforeRestart)
        beforeRestart();
    return QProcess::startDetached(program, arguments);
}

void ProcessControl::setInstallerHook(std::function<bool(const QString &, const QStringList &)> hook)
{
    installerHook = std::move(hook);
}
