#pragma once

#include <functional>

// Restarting the program: quit the event loop, then start a detached copy of the
// executable without arguments. Tests replace the restart with a hook.
class ProcessControl
{
public:
    static void restartApplication();
    static void setRestartHook(std::function<void()> hook);
    static int restartRequests();
};
