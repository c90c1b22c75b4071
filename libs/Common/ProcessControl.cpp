#include "ProcessControl.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace {
std::function<void()> restartHook;
QAtomicInt requests;
}

void ProcessControl::restartApplication()
{
    requests.fetchAndAddOrdered(1);
    if (restartHook) {
        restartHook();
        return;
    }
    QCoreApplication::quit();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

void ProcessControl::setRestartHook(std::function<void()> hook)
{
    restartHook = std::move(hook);
}

int ProcessControl::restartRequests()
{
    return requests.loadAcquire();
}
