#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Files the customer-display tests play and show, made by the tests themselves.
namespace TestVideo {

// A Motion-JPEG AVI of the given length: a bar sweeping across a coloured ground, one JPEG
// frame per picture, the RIFF chunks written by hand.
QByteArray motionJpegAvi(int seconds = 2, int framesPerSecond = 10, const QSize &size = QSize(320, 240));

// Writes a file (and its missing folders) through the UTF-8 bytes of its path, whatever the
// locale code page; false when that fails.
bool writeFileUtf8(const QString &path, const QByteArray &bytes);
// Makes a folder (and its missing parents) through the UTF-8 bytes of its path.
bool makeFolderUtf8(const QString &path);

} // namespace TestVideo
