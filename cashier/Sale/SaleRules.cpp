#include "Sale/SaleRules.h"

#include <QJsonArray>

#include "AppProperty.h"
#include "AuxiliaryScreen/CounterScreens.h"
#include "KeyBoard/ShortCutKeyTable.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace SaleRules {

QString wrapStoreName(const QString &name)
{
    if (name.size() <= 20)
        return name;
    return name.left(14) + QLatin1Char('\n') + name.mid(14);
}

int systemDateOffsetDays(const QDate &serverDate, const QDate &localDate)
{
    return static_cast<int>(serverDate.daysTo(localDate));
}

bool systemDateOutOfRange(int days)
{
    return days < -1 || days > 30;
}

QVector<int> cartColumnWidths(double width, bool chainEdition)
{
    static const double single[10] = {0.04, 0.12, 0.18, 0.06, 0.06, 0.10, 0.06, 0.10, 0.12, 0.16};
    static const double chain[10] = {0.04, 0.12, 0.20, -1, 0.08, 0.10, 0.06, 0.10, 0.12, 0.18};
    const double *shares = chainEdition ? chain : single;
    QVector<int> widths;
    for (int column = 0; column < 10; ++column)
        // Whole pixels, truncated toward zero; the nudge keeps a share that is not exact in
        // binary (0.1 x 1030 = 103) from landing a pixel short.
        widths << (shares[column] < 0 ? -1 : static_cast<int>(shares[column] * width + 1e-9));
    return widths;
}

int cartGridRows(int viewportHeight, int cartRowCount)
{
    return qMax(qMax(cartRowCount, 0), viewportHeight / CartRowHeight);
}

QString checkoutKeyCaption(const QString &keyName)
{
    return QStringLiteral("(%1)").arg(ShortCutKeyTable::displayName(keyName));
}

QString fixedBillMarkText(bool phonePaid, const QString &checkoutKeyName)
{
    const QString paid = phonePaid ? QStringLiteral("已手机收款，待保存：") : QStringLiteral("已收款，待保存：");
    if (checkoutKeyName.trimmed().isEmpty() || checkoutKeyName == ShortCutKeyTable::unassignedName())
        return paid + QStringLiteral("点结算重新上传");
    return paid + QStringLiteral("按%1重新上传").arg(checkoutKeyName);
}

bool paidByPhone(const QJsonObject &payment)
{
    return payment.value(QStringLiteral("AlipayAmt")).toDouble() > 0
           || payment.value(QStringLiteral("WeChatPayAmt")).toDouble() > 0;
}

bool keptWhenOfficeAway(const QJsonObject &payment)
{
    const auto amount = [&payment](const char *key) {
        const QJsonValue value = payment.value(QLatin1String(key));
        return value.isString() ? value.toString().toDouble() : value.toDouble();
    };
    if (amount("PreAmt") > 0.0 || paidByPhone(payment))
        return false;
    // What she leaves owing: the amount due beyond what was received.
    if (amount("FAReceAmt") - amount("ReceAmt") > 0.005)
        return false;
    return payment.value(QStringLiteral("CouponIdList")).toArray().isEmpty();
}

QString offlineBannerText(const QString &cause)
{
    return QStringLiteral("当前为离线状态：%1。收银可继续（现金、银联卡），单据将在恢复连接后自动上传").arg(cause);
}

QString keptOfflineText(const QString &cause)
{
    if (cause.isEmpty())
        return QStringLiteral("离线结算成功，本单已保留，将在恢复连接后自动上传");
    return QStringLiteral("保存销售单失败：%1。本单已保留，将在恢复连接后自动上传").arg(cause);
}

QString reprintAwayText(const QString &cause)
{
    return QStringLiteral("无法连接后台，重打上一单需要联网：") + cause;
}

QString unprintedReceiptText(const QString &number, double amount, const QString &settledAt)
{
    return QStringLiteral("销售单%1（%2元，%3结算）的小票未打印，是否现在打印？")
        .arg(number, QString::number(amount, 'f', 2), settledAt);
}

QString notKeptText(const QString &checkoutKeyName)
{
    const QString sendAgain = checkoutKeyName.trimmed().isEmpty() || checkoutKeyName == ShortCutKeyTable::unassignedName()
                                  ? QStringLiteral("点结算重新上传")
                                  : QStringLiteral("按%1重新上传").arg(checkoutKeyName);
    return QStringLiteral("本单未能保留：本机存储无法写入（磁盘已满或只读）。本单仍留在屏幕上，"
                          "请处理存储后再次保留，或%1。")
        .arg(sendAgain);
}

QString productLookUpFailedText(const QJsonObject &reply)
{
    const QString failed = QStringLiteral("获取商品信息失败");
    const QString cause = reply.value(QStringLiteral("Message")).toString().trimmed();
    return cause.isEmpty() ? failed : failed + QStringLiteral("：") + cause;
}

int checkoutKeyX(int captionWidth)
{
    return 50 - captionWidth / 2;
}

QRect desktopGeometry(const QWidget *window)
{
    if (CounterScreens::standingIn())
        return CounterScreens::geometry(0);
    QScreen *screen = window && window->windowHandle() ? window->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace SaleRules
