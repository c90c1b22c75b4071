// Mark-up and line layout: bold and barcode tags become printer commands and pictures,
// centred text is padded to the paper, over-long lines squeezed, blank lines dropped.
#include "Print.h"

#include "AppProperty.h"
#include "Common.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

// Columns for centring and the line width limit by "WidthType".
int centringColumns(int widthType)
{
    return widthType == 2 ? 48 : 29;
}

int lineLimit(int widthType)
{
    return widthType == 1 ? 31 : 48;
}

} // namespace

QString Print::newBarcodePath() const
{
    QDir(AppProperty::HomeDir).mkpath(QStringLiteral("temp"));
    const QString stem = AppProperty::HomeDir + QStringLiteral("/temp/barcode_")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    // The random part alone can repeat within a second; a name is never used twice.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const QString path = stem + QString::number(QRandomGenerator::global()->bounded(100))
                             + QStringLiteral(".bmp");
        if (!barcodeFiles.contains(path) && !QFile::exists(path))
            return path;
    }
    for (int n = 100;; ++n) {
        const QString path = stem + QString::number(n) + QStringLiteral(".bmp");
        if (!barcodeFiles.contains(path) && !QFile::exists(path))
            return path;
    }
}

void Print::convertStyleTags()
{
    const QString normal = QStringLiteral("\x1c\x21\x01\x1b\x21\x01");
    content.replace(QStringLiteral("<bold>"), QStringLiteral("\x1c\x21\x08\x1b\x21\x10"));
    content.replace(QStringLiteral("</bold>"), normal);
    content.replace(QStringLiteral("<bolder>"), QStringLiteral("\x1c\x21\x0c\x1b\x21\x30"));
    content.replace(QStringLiteral("</bolder>"), normal);
    if (content.contains(QStringLiteral("<barcode>"))) {
        const QStringList blocks = regexCaptureAll(content, QStringLiteral("<barcode>.*</barcode>"));
        for (const QString &block : blocks) {
            QString code = block;
            code.remove(QStringLiteral("<barcode>")).remove(QStringLiteral("</barcode>"));
            const QString path = newBarcodePath();
            Common::BarCodeBMP(code, path, QStringLiteral("128"));
            barcodeFiles.append(path);
            content.replace(block, QStringLiteral("<img>") + path + QStringLiteral("</img>"));
        }
    }
    content.replace(QStringLiteral("<&nbsp>"), QStringLiteral(" "));
}

void Print::alignCenterTags()
{
    static const QString open = QStringLiteral("<center>");
    static const QString close = QStringLiteral("</center>");
    centerBlocks = regexCaptureAll(content, QStringLiteral("<center>.*</center>"));
    const int n = centringColumns(printSet.value(QStringLiteral("WidthType")).toInt());
    for (const QString &block : qAsConst(centerBlocks)) {
        QString inner = block;
        inner.remove(open).remove(close);
        content.replace(open + inner + close, inner);
        if (!inner.trimmed().isEmpty())
            content.replace(inner, centerLine(inner, n));
    }
    content.remove(open).remove(close);
    content.remove(QStringLiteral("<ifnotnull>")).remove(QStringLiteral("</ifnotnull>"));
}

void Print::BeautifyTempcontent()
{
    const QStringList lines = content.split(QLatin1Char('\n'));
    const int limit = lineLimit(printSet.value(QStringLiteral("WidthType")).toInt());
    content.clear();
    const QString twoSpaces = QStringLiteral("  ");
    for (QString line : lines) {
        while (textWidth(line) > limit && line.trimmed().contains(twoSpaces))
            line.replace(line.indexOf(twoSpaces), 2, QStringLiteral(" "));
        if (line.trimmed().isEmpty())
            continue;
        if (line.contains(QStringLiteral("<barcode")) || line.contains(QStringLiteral("<img>")))
            imageLines.append(line);
        content += line + QLatin1Char('\n');
    }
    content.replace(QStringLiteral("<br>"), QStringLiteral(" "));
}
