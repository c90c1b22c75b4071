#pragma once

class QThread;

// The program's own long-running threads (the synchronisation, the downloads). Each
// registers itself when it is made; when the program ends they are asked to stop and
// joined, within a bound, before the back office they talk to goes away.
class WorkerThreads
{
public:
    static void track(QThread *thread);
    // Asks every tracked thread that runs to stop (QThread::requestInterruption) and waits
    // for them, at most msecs in all. True when none runs any more.
    static bool stopAll(int msecs);
};
