#include "TestVideo.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QVector>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestVideo {

namespace {

void putU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// A chunk: its code, its length and its data, padded to an even length.
QByteArray chunk(const char *code, const QByteArray &data)
{
    QByteArray out(code, 4);
    putU32(out, static_cast<quint32>(data.size()));
    out.append(data);
    if (data.size() % 2)
        out.append('\0');
    return out;
}

QByteArray list(const char *kind, const QByteArray &data)
{
    return chunk("LIST", QByteArray(kind, 4) + data);
}

QByteArray jpegFrame(int index, int frames, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 360 / frames) % 360, 160, 220));
    QPainter painter(&image);
    const int barWidth = size.width() / 8;
    painter.fillRect((size.width() - barWidth) * index / qMax(1, frames - 1), 0, barWidth, size.height(), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(80);
    writer.write(image);
    return bytes;
}

} // namespace

QByteArray motionJpegAvi(int seconds, int framesPerSecond, const QSize &size)
{
    const int frames = seconds * framesPerSecond;
    QVector<QByteArray> jpegs;
    int largest = 0;
    for (int index = 0; index < frames; ++index) {
        jpegs.append(jpegFrame(index, frames, size));
        largest = qMax(largest, jpegs.last().size());
    }

    QByteArray mainHeader;
    putU32(mainHeader, static_cast<quint32>(1000000 / framesPerSecond)); // microseconds per frame
    putU32(mainHeader, static_cast<quint32>(largest * framesPerSecond));  // max bytes per second
    putU32(mainHeader, 0);                                                // padding granularity
    putU32(mainHeader, 0x10);                                             // has an index
    putU32(mainHeader, static_cast<quint32>(frames));
    putU32(mainHeader, 0);                                                // initial frames
    putU32(mainHeader, 1);                                                // streams
    putU32(mainHeader, static_cast<quint32>(largest));                    // suggested buffer
    putU32(mainHeader, static_cast<quint32>(size.width()));
    putU32(mainHeader, static_cast<quint32>(size.height()));
    for (int reserved = 0; reserved < 4; ++reserved)
        putU32(mainHeader, 0);

    QByteArray streamHeader("vidsMJPG", 8);
    putU32(streamHeader, 0);                                // flags
    putU16(streamHeader, 0);                                // priority
    putU16(streamHeader, 0);                                // language
    putU32(streamHeader, 0);                                // initial frames
    putU32(streamHeader, 1);                                // scale
    putU32(streamHeader, static_cast<quint32>(framesPerSecond)); // rate
    putU32(streamHeader, 0);                                // start
    putU32(streamHeader, static_cast<quint32>(frames));     // length
    putU32(streamHeader, static_cast<quint32>(largest));    // suggested buffer
    putU32(streamHeader, 0xFFFFFFFFu);                      // quality: default
    putU32(streamHeader, 0);                                // sample size
    putU16(streamHeader, 0);
    putU16(streamHeader, 0);
    putU16(streamHeader, static_cast<quint16>(size.width()));
    putU16(streamHeader, static_cast<quint16>(size.height()));

    QByteArray format;
    putU32(format, 40);
    putU32(format, static_cast<quint32>(size.width()));
    putU32(format, static_cast<quint32>(size.height()));
    putU16(format, 1);                                      // planes
    putU16(format, 24);                                     // bits per pixel
    format.append("MJPG", 4);
    putU32(format, static_cast<quint32>(size.width() * size.height() * 3));
    for (int rest = 0; rest < 4; ++rest)
        putU32(format, 0);

    const QByteArray headers =
        list("hdrl", chunk("avih", mainHeader) + list("strl", chunk("strh", streamHeader) + chunk("strf", format)));

    QByteArray movie;
    QByteArray index;
    for (const QByteArray &jpeg : jpegs) {
        // Offsets count from the "movi" code.
        index.append("00dc", 4);
        putU32(index, 0x10);                                    // key frame
        putU32(index, static_cast<quint32>(4 + movie.size()));
        putU32(index, static_cast<quint32>(jpeg.size()));
        movie.append(chunk("00dc", jpeg));
    }

    const QByteArray body = QByteArray("AVI ", 4) + headers + list("movi", movie) + chunk("idx1", index);
    QByteArray file("RIFF", 4);
    putU32(file, static_cast<quint32>(body.size()));
    return file + body;
}

bool makeFolderUtf8(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    for (int slash = bytes.indexOf('/', 1); slash != -1; slash = bytes.indexOf('/', slash + 1))
        ::mkdir(bytes.left(slash).constData(), 0755);
    return ::mkdir(bytes.constData(), 0755) == 0 || ::access(bytes.constData(), F_OK) == 0;
}

bool writeFileUtf8(const QString &path, const QByteArray &bytes)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !makeFolderUtf8(path.left(slash)))
        return false;
    const int descriptor = ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (step <= 0)
            break;
        written += step;
    }
    ::close(descriptor);
    return written == bytes.size();
}

} // namespace TestVideo
