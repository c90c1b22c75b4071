#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "TestSeam.h"

// Restarting the program: quit the event loop, then start a detached copy of the
// executable without arguments. Tests stand in for the restart and for the installer
// through TestSeam<ProcessControl> (tests/harness/ProcessSeam.h).
class ProcessControl
{
public:
    static void restartApplication();
    // Runs right before the new copy is started (the program lets go of its
    // single-instance guard there, so the copy is not turned away).
    static void setBeforeRestart(std::function<void()> action);

    // Starts a downloaded installer detached (program and arguments as a list; nothing
    // waits for it) after letting go of the single-instance guard, so that an installer
    // that starts the program again is not turned away. False when it could not start.
    static bool startInstaller(const QString &program, const QStringList &arguments);

private:
    // What runs instead of the restart and of the installer's start while set.
    static void setRestartHook(std::function<void()> hook);
    static void setInstallerHook(std::function<bool(const QString &, const QStringList &)> hook);
    friend struct TestSeam<ProcessControl>;
};
