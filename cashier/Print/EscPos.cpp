#include "EscPos.h"

#include "PrintCommon.h"

#include <QImage>
#include <QTextCodec>
#include <QtDebug>

namespace EscPos {

namespace {
QTextCodec *gbk()
{
    static QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec;
}
} // namespace

QByteArray reset() { return QByteArray("\x1b\x40", 2); }
QByteArray greeting() { return QByteArray("\x0d\x1b\x40", 3); }
QByteArray cut() { return QByteArray("\x1d\x56\x41\x00", 4); }
QByteArray drawerKick() { return QByteArray("\x1b\x70\x00\x3c\xff", 5); }

QByteArray text(const QString &t)
{
    return gbk()->fromUnicode(t);
}

int width(const QString &t)
{
    return gbk()->fromUnicode(t).size();
}

QByteArray raster(const QString &imagePath)
{
    QImage image(imagePath);
    if (!image.isNull() && !image.allGray()) {
        qDebug() << "the image is not all gray";
        image = PrintCommon().ToGrayImage(image);
    }
    QByteArray out("\x1b\x33\x00\x1b\x61\x31", 6);
    const int w = image.width();
    const int h = image.height();
    const char nL = char(w % 256);
    const char nH = char(w / 256);
    out.reserve(out.size() + (h / 24 + 1) * (6 + 3 * w));
    for (int band = 0; band <= h / 24; ++band) {
        out.append("\x1b\x2a\x21", 3);
        out.append(nL);
        out.append(nH);
        for (int x = 0; x < w; ++x) {
            unsigned char bytes[3] = {0, 0, 0};
            for (int k = 0; k < 24; ++k) {
                const int y = 24 * band + k;
                if (y >= h)
                    break;
                if (qRed(image.pixel(x, y)) <= 200)
                    bytes[k / 8] |= (0x80 >> (k % 8));
            }
            out.append(reinterpret_cast<const char *>(bytes), 3);
        }
        out.append('\n');
    }
    return out;
}

QByteArray payload(const QString &t, int code)
{
    switch (code) {
    case 1:
        return text(t);
    case 2:
        return raster(t);
    case 3:
        return cut();
    default:
        return drawerKick();
    }
}

} // namespace EscPos
