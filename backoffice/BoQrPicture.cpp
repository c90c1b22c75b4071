#include "BoQrPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <qrencode.h>

namespace bo {

bool drawQrPicture(const QString &text, const QString &path)
{
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return false;
    constexpr int Scale = 8;
    constexpr int Margin = 4;   // modules of white around the code
    const int modules = code->width;
    const int side = (modules + 2 * Margin) * Scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (!(code->data[y * modules + x] & 1))
                continue;
            for (int dy = 0; dy < Scale; ++dy) {
                uchar *line = image.scanLine((y + Margin) * Scale + dy);
                for (int dx = 0; dx < Scale; ++dx)
                    line[(x + Margin) * Scale + dx] = 0;
            }
        }
    }
    QRcode_free(code);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Moved into place only when whole: a counter fetching the picture never reads half.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "PNG"))
        return false;
    return file.commit();
}

QString qrPictureDir(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("payqr"));
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(name).hasMatch();
}

} // namespace bo
