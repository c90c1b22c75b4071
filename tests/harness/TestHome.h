#pragma once

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh home folder for one test: AppProperty::HomeDir points at it (with "assets" in
// it), program-wide state is back at its first values, the restart is a counted hook.
// The destructor releases the local databases so the folder can go.
class TestHome
{
public:
    TestHome();
    // The home of an earlier run of the program (one that was ended and is started again in
    // it): used as it stands and left where it is.
    explicit TestHome(const QString &existingPath);
    ~TestHome();

    QString path() const { return m_path; }
    QString filePath(const QString &relative) const;
    int restarts() const { return m_restarts; }
    // The program ends and a new run starts in this home: its requests and pool work end,
    // its local database handles go, program-wide state is back at its first values. What
    // lies in the home (the ledger, the login record, the account set) stays.
    void startAgain();
    // Writes the login database the program ships (schema version 11) to
    // assets/kolva_login_user.db, or, with seedOnly, only to the seed place
    // kolva_login_user/kolva_login_user.db. Returns the path written.
    QString createLoginDb(bool seedOnly = false) const;
    // The store's settings (code -> value text) as a synchronisation leaves them in the
    // logged-in user's account-set database, where Common::getSysConfigValueByCode reads.
    void setStoreSettings(const QJsonObject &settings) const;

private:
    void endRun();
    void begin();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    int m_restarts = 0;
};
