#include "TillKey.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>

#include <mutex>

namespace TillKey {

namespace {
std::mutex keysMutex;
QHash<QString, QString> keys;

bool wellFormed(const QByteArray &text)
{
    if (text.size() < 16 || text.size() > 64)
        return false;
    for (const char ch : text)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
            return false;
    return true;
}
} // namespace

void ownerOnly(const QString &file, bool make)
{
    constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (make) {
        QFile made(file);
        if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            made.setPermissions(OwnerOnly);
            made.close();
        }
    }
    for (const char *beside : {"", "-wal", "-shm", "-journal"}) {
        const QFileInfo info(file + QLatin1String(beside));
        if (!info.isFile() || (info.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) == 0)
            continue;
        if (!QFile::setPermissions(info.filePath(), OwnerOnly))
            qWarning() << "the till's file stays readable by others: its mode cannot be changed" << info.filePath();
    }
}

void keepToOwner(const QString &homeDir)
{
    if (homeDir.isEmpty())
        return;
    const QDir home(homeDir);
    ownerOnly(home.filePath(QStringLiteral("till.key")));
    for (const char *folder : {"assets", "dbBackup"}) {
        const QDir kept(home.filePath(QLatin1String(folder)));
        for (const QString &name : kept.entryList({QStringLiteral("*.db")}, QDir::Files | QDir::Hidden))
            ownerOnly(kept.filePath(name));
    }
}

QString of(const QString &homeDir)
{
    if (homeDir.isEmpty())
        return QString();
    std::lock_guard<std::mutex> lock(keysMutex);
    const auto known = keys.constFind(homeDir);
    if (known != keys.constEnd())
        return *known;
    const QString path = QDir(homeDir).filePath(QStringLiteral("till.key"));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        // A key an earlier release left readable by all is its user's alone from now on.
        ownerOnly(path);
        const QByteArray text = existing.readAll().trimmed();
        if (wellFormed(text)) {
            keys.insert(homeDir, QString::fromLatin1(text));
            return keys.value(homeDir);
        }
        qWarning() << "the till's key file does not read; making a new one" << path;
    }
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray made = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    QSaveFile file(path);
    // Whoever reads the key can log in as this till: it is the till's user's alone.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(made + '\n') < 0 || !file.commit()) {
        qWarning() << "the till's key could not be kept; this till logs in as a new device" << path;
        return QString();
    }
    keys.insert(homeDir, QString::fromLatin1(made));
    return keys.value(homeDir);
}

} // namespace TillKey
