#pragma once

#include <QString>

// The crash hook. A fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS) writes the
// dump file "Dump/yyyyMMddHHmmss.dmp" beside the executable (never over an existing one:
// the signal number and a backtrace), then starts the executable again as a crash
// reporter and lets the failing process die. The reporter, a sound process, writes the
// usage row of the crash and shows the restart box.
namespace CrashHook {

// Installs myUnhandledExceptionFilter for the fatal signals. Paths are worked out here,
// since the handler itself may only do async-signal-safe work.
void install();

// The folder of the dump files ("Dump" beside the executable).
QString dumpFolder();

// When this process was started as the crash reporter: the dump's file name; else empty.
QString reportedDumpName();

// The reporter's work: the usage row of type 3, then the modal restart box; Ok restarts
// the program, Cancel or closing the box just ends. Returns the exit code.
int runReport(const QString &dumpName);

} // namespace CrashHook

// The signal handler (async-signal-safe).
void myUnhandledExceptionFilter(int signalNumber);
