// Receipt templates: fetching the store's or the built-in one, the placeholder and
// conditional-block rule, and the column helpers the fill steps align with.
#include "Print.h"

#include "AppProperty.h"
#include "Common.h"
#include "EscPos.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtDebug>

void Print::getPrintTemplateContent()
{
    if (billType != 4) {
        QJsonObject params{{QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId},
                           {QStringLiteral("UserId"), AppProperty::userLoginInfo->UserId}};
        static const QHash<int, int> busiTypes{{1, 1}, {2, 2}, {3, 4}, {5, 3}};
        if (busiTypes.contains(billType))
            params.insert(QStringLiteral("BusiType"), busiTypes.value(billType));
        // The back office numbers 80 mm paper 1 and 58 mm paper 2.
        params.insert(QStringLiteral("WidthType"),
                      printSet.value(QStringLiteral("WidthType")).toInt() == 1 ? 2 : 1);
        const QJsonObject reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
            wire::request::GetPrintTemplate,
            StringUtil::QJsonToQString(params)));
        if (ServerReply::isBoolSuccess(reply)) {
            const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
            if (data.value(QStringLiteral("HasData")).toBool(false)) {
                const QJsonObject printData = data.value(QStringLiteral("PrintData")).toObject();
                content = printData.value(QStringLiteral("TempContent")).toString();
                printSet.insert(QStringLiteral("TopTitle"),
                                printData.value(QStringLiteral("TopTitle")).toString());
                printSet.insert(QStringLiteral("BottomTitle"),
                                printData.value(QStringLiteral("BottomTitle")).toString());
                return;
            }
        } else {
            qDebug() << "Get PrintTemplate failed" << reply.value(QStringLiteral("Message")).toString();
        }
    }
    content.clear();
    const QString path = localTemplatePath();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Print: built-in template missing" << path;
        return;
    }
    // The UTF-8 codec drops the byte-order mark, which is not part of the text.
    content = QTextCodec::codecForName("UTF-8")->toUnicode(file.readAll());
}

QString Print::localTemplatePath() const
{
    static const QHash<int, QString> names{{1, QStringLiteral("t_sale")},
                                           {2, QStringLiteral("t_saleReturn")},
                                           {3, QStringLiteral("t_clientpay")},
                                           {4, QStringLiteral("t_coupon")},
                                           {5, QStringLiteral("t_shift")}};
    if (!names.contains(billType))
        return QString();
    const bool wide = printSet.value(QStringLiteral("WidthType")).toInt() == 2;
    return QStringLiteral(":/printTemplate/resource/printTemplate/") + names.value(billType)
           + (wide ? QStringLiteral("_80.txt") : QStringLiteral("_58.txt"));
}

void Print::replaceField(const QString &placeholder, const QString &value)
{
    if (!content.contains(placeholder))
        return;
    if (resolveIfNotNull(placeholder, value))
        content.replace(placeholder, value);
}

bool Print::resolveIfNotNull(const QString &placeholder, const QString &value)
{
    static const QString open = QStringLiteral("<ifnotnull>");
    static const QString close = QStringLiteral("</ifnotnull>");
    for (const QString &block : qAsConst(conditionalBlocks)) {
        if (!block.contains(placeholder))
            continue;
        if (value.isEmpty()) {
            content.remove(block);
            return false;
        }
        QString inner = block;
        inner.remove(open).remove(close);
        content.replace(open + inner + close, inner);
    }
    return true;
}

QStringList Print::regexCaptureAll(const QString &text, const QString &pattern)
{
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption
                                             | QRegularExpression::InvertedGreedinessOption);
    QStringList matches;
    int from = 0;
    while (from <= text.size()) {
        const QRegularExpressionMatch m = re.match(text, from);
        if (!m.hasMatch())
            break;
        matches << m.captured(0);
        // An empty match would find itself again: step past it.
        from = m.capturedEnd(0) > m.capturedStart(0) ? m.capturedEnd(0) : m.capturedEnd(0) + 1;
    }
    return matches;
}

int Print::textWidth(const QString &text)
{
    return EscPos::width(text);
}

QString Print::spacesFor(const QString &t)
{
    return QString(textWidth(t), QLatin1Char(' '));
}

QString Print::padTo(const QString &t, int n)
{
    const int w = textWidth(t);
    return w < n ? t + QString(n - w, QLatin1Char(' ')) : t + QLatin1Char(' ');
}

QString Print::padAmount(const QString &t)
{
    return padTo(t, 8);
}

QString Print::centerLine(const QString &t, int n)
{
    const int w = textWidth(t);
    if (n - w <= 1)
        return t;
    const QString pad((n - w) / 2, QLatin1Char(' '));
    return pad + t + pad;
}

QString Print::formatMoney(double v)
{
    return Common::formatNumberByDigit(v, AppProperty::PriceDecimalDigits);
}

QString Print::formatCount(double v)
{
    return QString::number(v, 'g', 6);
}

QString Print::formatPercent(double v)
{
    return QString::number(v, 'f', 2) + QLatin1Char('%');
}
