#include "TestHome.h"
#include "SourceTree.h"

#include "AppProperty.h"
#include "BaseLogic.h"
#include "LogicDataDBHelper.h"
#include "PasswordSeam.h"
#include "ProcessSeam.h"
#include "SysDataDBHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QThreadPool>
#include <QUuid>

namespace {

// A test's home lies in memory where the machine has room for it. What the program writes
// there is flushed to the disk at every commit (SQLite's full sync): a cost no test can see
// (its process never loses power) and, on a slow disk, most of many a test's time. Where
// /dev/shm is missing, unwritable or short of room, the system's temporary folder.
std::unique_ptr<QTemporaryDir> makeHomeDir()
{
    static const bool inMemory = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QFileInfo dir(shm);
        const QStorageInfo room(shm);
        return dir.isDir() && dir.isWritable() && room.isValid() && room.bytesAvailable() > (qint64(1) << 30);
    }();
    if (inMemory) {
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/cashier-test-XXXXXX"));
        if (dir->isValid())
            return dir;
    }
    return std::make_unique<QTemporaryDir>();
}

} // namespace

TestHome::TestHome() : m_dir(makeHomeDir()), m_path(m_dir->path())
{
    begin();
}

TestHome::TestHome(const QString &existingPath) : m_path(existingPath)
{
    begin();
}

void TestHome::begin()
{
    // A login in this home keeps its hash for an offline login at few rounds.
    FewPasswordRounds<PasswordHash>::hold();
    AppProperty::resetToDefaults();
    AppProperty::HomeDir = m_path;
    QDir(m_path).mkpath(QStringLiteral("assets"));
    TestSeam<ProcessControl>::setRestart([this] { ++m_restarts; });
}

TestHome::~TestHome()
{
    endRun();
    TestSeam<ProcessControl>::setRestart({});
    FewPasswordRounds<PasswordHash>::release();
}

void TestHome::endRun()
{
    // Requests still under way (a window's start-up requests) end before the folder and
    // the back office they use go. So does the write of the default addresses into the
    // folder's settings file (ActionURL::load, on the shared pool): left running, it makes
    // the removed folder again and is still at work while the test program ends.
    BaseLogic::waitForRequests(10000);
    QThreadPool::globalInstance()->waitForDone(10000);
    SysDataDBHelper::cleanDB();
    LogicDataDBHelper::cleanDB();
}

void TestHome::startAgain()
{
    endRun();
    AppProperty::resetToDefaults();
    AppProperty::HomeDir = m_path;
}

QString TestHome::filePath(const QString &relative) const
{
    return QDir(m_path).filePath(relative);
}

QString TestHome::createLoginDb(bool seedOnly) const
{
    const QString relative = seedOnly ? QStringLiteral("kolva_login_user/kolva_login_user.db")
                                      : QStringLiteral("assets/kolva_login_user.db");
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile schemaFile(SourceTree::loginDbSchema());
    if (!schemaFile.open(QIODevice::ReadOnly))
        return QString();
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    const QString name = QStringLiteral("test-schema-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return QString();
        QString statement;
        for (const QString &line : schema.split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1String("--")))
                continue;
            statement += line + QLatin1Char('\n');
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                QSqlQuery(db).exec(statement);
                statement.clear();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}

void TestHome::setStoreSettings(const QJsonObject &settings) const
{
    QString error;
    if (!LogicDataDBHelper::writeSnapshot(LogicDataDBHelper::accountSetDbPath(),
                                          {{QStringLiteral("Settings"), settings}}, &error))
        qFatal("store settings not written: %s", qPrintable(error));
}
