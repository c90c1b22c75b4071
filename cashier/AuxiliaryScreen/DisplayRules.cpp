#include "AuxiliaryScreen/DisplayRules.h"

#include "Common.h"
#include "Logger.h"

namespace DisplayRules {

const QString GuestName = QStringLiteral("来宾");

QString yuan(const QString &moneyText)
{
    return QStringLiteral("\uFFE5") + moneyText;
}

QString money(double amount)
{
    return yuan(Common::formatNumber(amount));
}

CheckoutMath::Rounded amountDue(double amount)
{
    const int fraction = CheckoutMath::effectiveFraction(
        Common::getSysConfigValueByCode(QStringLiteral("Fraction")).trimmed().toInt());
    return CheckoutMath::roundReceivable(Common::formatNumber(amount), fraction);
}

QString panelAmountText(double amount)
{
    return yuan(amountDue(amount).shown);
}

QString promptAmountText(double amount)
{
    return yuan(amountDue(amount).text);
}

double billSaving(const QJsonArray &sale, int lineCount)
{
    double saving = 0;
    for (int index = 0; index < lineCount; ++index) {
        const QJsonObject line = sale.at(index).toObject();
        saving += (line.value(QStringLiteral("Price")).toDouble() - line.value(QStringLiteral("AfterPrice")).toDouble())
                  * line.value(QStringLiteral("Count")).toDouble();
    }
    return saving;
}

QString shortCount(double count)
{
    return QString::number(count, 'g', 6);
}

QString panelCountText(double count)
{
    return shortCount(count) + QStringLiteral("件");
}

QString promptCountText(double count)
{
    return Common::formatNumber(count) + QStringLiteral("件");
}

QString saleScreenProductName(const QJsonObject &line)
{
    static const QString giftMark = QStringLiteral("【赠品】");
    const QString name = line.value(QStringLiteral("ProductName")).toString();
    if (!line.value(QStringLiteral("Remark")).toString().contains(QStringLiteral("赠品")) || name.startsWith(giftMark))
        return name;
    return giftMark + name;
}

QString saleScreenMember(const QString &name)
{
    if (name == GuestName)
        return name;
    return QStringLiteral("***") + name.right(1);
}

QString maskedMemberName(const QString &name)
{
    if (name.size() <= 1)
        return name;
    return QString(name.size() - 1, QLatin1Char('*')) + name.right(1);
}

QString maskedCardNo(const QString &cardNo)
{
    return Logger::maskedTail(cardNo);
}

int messageType(const QJsonObject &message)
{
    // toInt gives its default for anything but a whole number.
    return message.value(QStringLiteral("type")).toInt(0);
}

QVector<int> saleColumnWidths(int screenWidth)
{
    const int half = (screenWidth - 20) / 2;
    const int narrow = (2 * half) / 8;
    const int wide = (3 * half) / 8;
    return {half - narrow, narrow, narrow, wide, wide};
}

PictureFit fitPicture(const QSize &picture, const QSize &player)
{
    const double lw = picture.width();
    const double lh = picture.height();
    const double W = player.width();
    const double H = player.height();
    double w = lw;
    double h = lh;
    if (lw > W && lh > H) {
        // Fitted by the longer side: the other may reach past the player.
        if (lw > lh) {
            w = W;
            h = lh / (lw / W);
        } else {
            w = lw / (lh / H);
            h = H;
        }
    } else if (lw < W && lh < H) {
        const double k = lw / lh < W / H ? lh / H : lw / W;
        w = lw / k;
        h = lh / k;
    } else if (lw < W && lh > H) {
        const double r = lw / W;
        w = lw * r;
        h = lh * r;
    } else if (lw > W && lh < H) {
        const double r = lw / W;
        w = lw / r;
        h = lh / r;
    } else {
        return {QRect(0, 0, picture.width(), picture.height()), false};
    }
    const int x = static_cast<int>((W - w) * 0.5);
    const int y = static_cast<int>((H - h) * 0.5);
    return {QRect(x, y, static_cast<int>(w), static_cast<int>(h)), true};
}

QRect slideStart(int side, const QSize &stage, const QSize &player)
{
    const int w = stage.width();
    const int h = stage.height();
    switch (side) {
    case 0: return QRect(0, -h, w, h);
    case 1: return QRect(0, player.height() + h, w, h);
    case 2: return QRect(-w, 0, w, h);
    default: return QRect(player.width() + w, 0, w, h);
    }
}

double fadeOpacity(int ticks)
{
    return ticks > 10 ? -1.0 : ticks / 10.0;
}

VideoPoll videoPoll(int playState)
{
    if (playState == 12)
        return VideoPoll::Nothing;
    return playState == 1 ? VideoPoll::Reload : VideoPoll::LogOnly;
}

} // namespace DisplayRules
