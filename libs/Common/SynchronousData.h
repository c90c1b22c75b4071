#pragma once

#include <QThread>

// Fetches the store's data from the back office. Reports only through the AppProperty
// synchronisation fields, which it updates on the GUI thread (queued), so that a reader
// there always sees whole values. Every run ends at progress 100 with the running flag
// cleared, whether it succeeded or not. When the program ends it is asked to stop
// (WorkerThreads): a run then ends after the request under way, without saving.
class SynchronousData : public QThread
{
    Q_OBJECT
public:
    explicit SynchronousData(QObject *parent = nullptr);
    // Waits for a run still going: a running QThread must not be destroyed.
    ~SynchronousData() override;

protected:
    void run() override;
};
