#include "TillKey.h"

#include <QDebug>
#include <QDir>
#include <QFile>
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
