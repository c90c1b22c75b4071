#pragma once

#include <functional>

// Restarting the program: quit the event loop, then start a detached copy of the
// executable without arguments. Tests replace the restart with a hook.
class ProcessControl
{
public:
    static void restartApplication();
    static void setRestartHook(std::function<void()> hook);
    // Runs right before the new copy is started (the program lets go of its
    // single-instance guard there, so the copy is not turned away).
    static void setBeforeRestart(std::function<void()> action);
    static int restartRequests();
};
