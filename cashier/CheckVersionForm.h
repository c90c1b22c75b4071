#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QString>

class QCloseEvent;

namespace Ui {
class CheckVersionForm;
}

// The update dialog: downloads the installer the back office offers into
// version/<AppVers>/setup.run, checks it against the SHA-256 the offer carries, and on
// "安装" starts it detached and ends the program. A forced update cannot be refused:
// closing the dialog, or a failed or refused download, ends the program.
//
// The installer is a POSIX shell script (suffix "run"), started as
//   /bin/sh <installer> <program folder> <our process id> <program file>
// It must wait for our process to end before it changes anything (see the README).
class CheckVersionForm : public QDialog
{
    Q_OBJECT

public:
    CheckVersionForm(QWidget *parent, QString url, QString version, bool forced, QString sha256 = QString());
    ~CheckVersionForm() override;

    // Why an offer cannot be downloaded (empty when it can): the version must be a plain
    // folder name, the installer of the one form this program runs.
    static QString refusalOf(const QString &url, const QString &version);
    static QString suffixOf(const QString &url);
    // True when the file's SHA-256 is the expected hex digest (case ignored); false for a
    // missing digest or file.
    static bool checksumMatches(const QString &path, const QString &expectedHex);

    QString installerPath;
    bool forced = false;
    QString expectedSha256;

public slots:
    void install();
    void changeStatus(ulong bytesSent, ulong bytesTotal);
    void downLoadError(QString str);
    void downLoadFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool verifyInstaller();

    Ui::CheckVersionForm *ui;
};

// The offer rule of a version reply's "Data" (the caller has seen "IsSuccess" true): an
// "AppState" of 2 (optional) or 3 (forced) asks the cashier with "AppDes"; yes opens the
// update dialog over owner, no ends the program for a forced update. False when the
// reply offers nothing.
bool offerVersionUpdate(QWidget *owner, const QJsonObject &data);

// Opens a new update dialog for the offer (non-modal). The offer's "AppSha256" is the
// installer's digest.
void showCheckVersionForm(QWidget *parent, QJsonObject data, bool forced);
