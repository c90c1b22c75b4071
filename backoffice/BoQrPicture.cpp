#include "BoQrPicture.h"

#include "WireEnvelope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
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

namespace {

// The picture a file:// address names, when it is one of the office's own: its PNG as a
// data: address; else the address as it was.
QString inlined(const QString &address, const QString &dataDir)
{
    const QUrl url(address);
    if (!url.isLocalFile() || dataDir.isEmpty())
        return address;
    const QString folder = QFileInfo(qrPictureDir(dataDir)).canonicalFilePath();
    const QFileInfo file(url.toLocalFile());
    const QString path = file.canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty() || file.suffix() != QLatin1String("png")
        || !path.startsWith(folder + QLatin1Char('/')))
        return address;
    QFile picture(path);
    // A QR code's picture is a few kilobytes; anything far larger is not one of them.
    if (picture.size() > 1024 * 1024 || !picture.open(QIODevice::ReadOnly))
        return address;
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(picture.readAll().toBase64());
}

} // namespace

QString picturesForTheWire(const QString &reply, const QString &dataDir)
{
    if (!reply.contains(QLatin1String("file:")))
        return reply;
    QJsonObject document = QJsonDocument::fromJson(reply.toUtf8()).object();
    QJsonObject data = document.value(QLatin1String(wire::DataKey)).toObject();
    bool changed = false;
    for (const char *key : {"PayPicUrl", "pic_url"}) {
        const QString address = data.value(QLatin1String(key)).toString();
        if (address.isEmpty())
            continue;
        const QString carried = inlined(address, dataDir);
        if (carried != address) {
            data.insert(QLatin1String(key), carried);
            changed = true;
        }
    }
    if (!changed)
        return reply;
    document.insert(QLatin1String(wire::DataKey), data);
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(name).hasMatch();
}

} // namespace bo
