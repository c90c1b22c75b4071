#pragma once

#include <QString>
#include <QThread>

// Downloads one file to a local path on its own thread. Signals arrive on the GUI thread;
// Completed carries exactly the local path that was set.
class FileDownlader : public QThread
{
    Q_OBJECT
public:
    explicit FileDownlader(QObject *parent = nullptr);
    // A receiver may delete the thread from its Completed slot, which can arrive before
    // run() has quite returned.
    ~FileDownlader() override;
    void setUrl(const QString &url);
    void setLocalPath(const QString &path);

signals:
    void downloadProgressing(ulong received, ulong total);
    void Completed(QString localFile);
    void downLoadError(QString error);

protected:
    void run() override;

private:
    QString m_url;
    QString m_localPath;
};
