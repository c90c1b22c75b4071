#pragma once

// The tests stand in for the program's restart and for the start of a downloaded installer
// (see TestSeam.h): nothing is started, the test counts or runs what would have been.
#include "ProcessControl.h"
#include "TestSeam.h"

template <>
struct TestSeam<ProcessControl>
{
    // An empty function puts the real restart back.
    static void setRestart(std::function<void()> hook) { ProcessControl::setRestartHook(std::move(hook)); }
    // An empty function puts the real detached start back.
    static void setInstaller(std::function<bool(const QString &, const QStringList &)> hook)
    {
        ProcessControl::setInstallerHook(std::move(hook));
    }
};
