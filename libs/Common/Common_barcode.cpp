// Code 128 pictures for the receipts (coupon codes and the like).
#include "Common.h"

#include <QImage>
#include <QPainter>
#include <QVector>
#include <QtDebug>

namespace {

// Bar and space widths of the symbols 0 to 105 and the stop pattern, in modules.
const char *const Patterns[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int CodeC = 99;
constexpr int CodeB = 100;
constexpr int StartB = 104;
constexpr int StartC = 105;
constexpr int Stop = 106;

constexpr int ModulePx = 2;
constexpr int QuietModules = 10;
constexpr int HeightPx = 72;

int digitRun(const QString &code, int from)
{
    int n = 0;
    while (from + n < code.size() && code.at(from + n).isDigit() && code.at(from + n).unicode() < 128)
        ++n;
    return n;
}

// Symbol values: code set B for text, code set C for runs of digits long enough to pay for
// the switch. Empty when the code holds a character outside printable ASCII.
QVector<int> encode(const QString &code)
{
    QVector<int> values;
    const int n = code.size();
    for (const QChar c : code)
        if (c.unicode() < 32 || c.unicode() > 126)
            return {};
    const int lead = digitRun(code, 0);
    bool setC = lead >= 4 || (lead == n && n >= 2 && n % 2 == 0);
    values << (setC ? StartC : StartB);
    int i = 0;
    while (i < n) {
        if (setC) {
            if (digitRun(code, i) >= 2) {
                values << code.mid(i, 2).toInt();
                i += 2;
            } else {
                values << CodeB;
                setC = false;
            }
            continue;
        }
        const int run = digitRun(code, i);
        if (run >= 6 || (run >= 4 && i + run == n)) {
            if (run % 2 == 1) {
                values << code.at(i).unicode() - 32;
                ++i;
            }
            values << CodeC;
            setC = true;
            continue;
        }
        values << code.at(i).unicode() - 32;
        ++i;
    }
    int check = values.first();
    for (int k = 1; k < values.size(); ++k)
        check += k * values.at(k);
    values << check % 103 << Stop;
    return values;
}

} // namespace

bool Common::BarCodeBMP(const QString &code, const QString &path, const QString &symbology)
{
    if (symbology != QLatin1String("128")) {
        qWarning() << "BarCodeBMP: unsupported symbology" << symbology;
        return false;
    }
    const QVector<int> values = encode(code);
    if (code.isEmpty() || values.isEmpty()) {
        qWarning() << "BarCodeBMP: cannot encode" << code;
        return false;
    }
    QString widths;
    for (int v : values)
        widths += QLatin1String(Patterns[v]);
    int modules = 2 * QuietModules;
    for (const QChar w : widths)
        modules += w.digitValue();

    QImage image(modules * ModulePx, HeightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int x = QuietModules * ModulePx;
    bool bar = true;
    for (const QChar w : widths) {
        const int px = w.digitValue() * ModulePx;
        if (bar)
            painter.fillRect(x, 0, px, HeightPx, Qt::black);
        x += px;
        bar = !bar;
    }
    painter.end();
    if (!image.save(path, "BMP")) {
        qWarning() << "BarCodeBMP: cannot write" << path;
        return false;
    }
    return true;
}
