#pragma once

#include <QThread>
#include <functional>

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

    // A till on a back-office server keeps a copy of its store's catalogue, downloaded by each
    // run after the store's settings (whole the first time, then what changed). The hook is
    // given the account-set database, the store, whether the office can be reached (when it
    // cannot, the copy is only opened, to answer from), the run's progress (0-100) and its
    // stop; it answers why the download failed, empty when it did not. Unset (the embedded
    // office), runs download nothing more.
    using CatalogueDownload = std::function<QString(const QString &dbPath, const QString &contactId, bool reachable,
                                                    const std::function<void(int)> &progress,
                                                    const std::function<bool()> &stop)>;
    static void setCatalogueDownload(CatalogueDownload download);
    // A login that runs no synchronisation (an employee's, on a till that keeps its account):
    // the copy kept from before is opened to answer from; its keeper brings it up to date.
    static void openCatalogueCopy(const QString &dbPath, const QString &contactId);

protected:
    void run() override;
};
