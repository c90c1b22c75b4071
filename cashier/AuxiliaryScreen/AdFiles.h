#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

// Advertisement files by the file system's own bytes. Under the GBK locale code page Qt 5
// turns file names into GBK bytes, so QDir and QImage miss a folder such as "广告/春节.png"
// that the file system holds in UTF-8; these functions hand the system the UTF-8 bytes
// themselves and never touch the process-wide codec (other threads encode names meanwhile).
namespace AdFiles {

struct Entry {
    QString name;       // the entry's name
    QString path;       // folder + "/" + name
};

// The folder's entries named "*.bmp", "*.png" or "*.jpg" (letter case ignored), of every
// kind (a subfolder so named counts too), hidden ones and dangling links left out, sorted
// by name with letter case ignored. Empty for a missing or unreadable folder.
QVector<Entry> listPictures(const QString &folder);

// The picture in a file, decoded; a null image when the file cannot be opened or decoded.
QImage readImage(const QString &path);

} // namespace AdFiles
