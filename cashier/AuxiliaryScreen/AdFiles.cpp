#include "AuxiliaryScreen/AdFiles.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AdFiles {

namespace {

bool isPictureName(const QString &name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".bmp")) || lower.endsWith(QLatin1String(".png"))
           || lower.endsWith(QLatin1String(".jpg"));
}

} // namespace

QVector<Entry> listPictures(const QString &folder)
{
    QVector<Entry> entries;
    const QByteArray folderBytes = folder.toUtf8();
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return entries;
    while (const dirent *item = ::readdir(dir)) {
        const QByteArray nameBytes(item->d_name);
        if (nameBytes.startsWith('.'))
            continue;
        const QString name = QString::fromUtf8(nameBytes);
        if (!isPictureName(name))
            continue;
        // A link that leads nowhere is no entry, as in a plain directory listing.
        struct stat info;
        const QByteArray pathBytes = folderBytes + '/' + nameBytes;
        if (::stat(pathBytes.constData(), &info) != 0)
            continue;
        entries.append({name, folder + QLatin1Char('/') + name});
    }
    ::closedir(dir);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

QImage readImage(const QString &path)
{
    const int descriptor = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return QImage();
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return QImage();
    }
    QImageReader reader(&file);
    return reader.read();
}

} // namespace AdFiles
