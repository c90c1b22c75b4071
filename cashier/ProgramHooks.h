#pragma once

#include <functional>

class EmbeddedBackOffice;

// Points in the program's start and end where the test build of the program
// (cashier_testbuild, see testbuild/TestHooks.cpp) attaches what its process tests need.
// The program itself never sets them; an unset hook does nothing.
struct ProgramHooks
{
    std::function<void()> guarded;          // this copy holds the single-instance name
    std::function<void(EmbeddedBackOffice &)> backOfficeReady;   // the back office is the channel
    std::function<void()> started;          // the login window is up
    std::function<void()> reporterStarts;   // the crash reporter is about to show its box
    std::function<void()> reported;         // the crash reporter's box was answered
    std::function<void()> ended;            // main is about to return

    static ProgramHooks &instance();
};
