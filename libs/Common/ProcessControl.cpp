#include "ProcessControl.h"

#include <QCoreApplication>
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
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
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
