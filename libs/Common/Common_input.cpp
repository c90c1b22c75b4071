// Input restrictions on line edits and whole-text checks.
#include "AppProperty.h"
#include "Common.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

void setPattern(QLineEdit *edit, const QString &pattern)
{
    if (!edit)
        return;
    // The edit owns its validator; replacing one must not leave the old one behind.
    const QValidator *old = edit->validator();
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    if (old && old->parent() == edit)
        delete old;
}

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z")).match(text).hasMatch();
}

} // namespace

void Common::setLineEditInputNumber(QLineEdit *edit, int n)
{
    setPattern(edit, QStringLiteral("\\d{0,%1}(\\.\\d{0,2})?").arg(qMax(1, n)));
}

void Common::setCountLineEditNumber(QLineEdit *edit, int n)
{
    const int decimals = qMax(0, AppProperty::CountPlace);
    if (decimals == 0)
        setPattern(edit, QStringLiteral("\\d{0,%1}").arg(qMax(1, n)));
    else
        setPattern(edit, QStringLiteral("\\d{0,%1}(\\.\\d{0,%2})?").arg(qMax(1, n)).arg(decimals));
}

void Common::setLineEditInputNumber2(QLineEdit *edit)
{
    // A rate from 0 to 10 ("8.5" = 85 %).
    setPattern(edit, QStringLiteral("(10(\\.0{0,2})?|\\d(\\.\\d{0,2})?)?"));
}

void Common::clearLineEditValidator(QLineEdit *edit)
{
    if (!edit)
        return;
    const QValidator *old = edit->validator();
    edit->setValidator(nullptr);
    if (old && old->parent() == edit)
        delete old;
}

bool Common::validatorNum(const QString &text)
{
    return matches(QStringLiteral("\\d+"), text);
}

bool Common::validatorNum1(const QString &text)
{
    return matches(QStringLiteral("\\d+(\\.\\d*)?"), text);
}

bool Common::validatorNumOrLetter(const QString &text)
{
    return matches(QStringLiteral("[A-Za-z0-9]+"), text);
}

bool Common::validatorMoney(const QString &text)
{
    if (!matches(QStringLiteral("\\d{1,10}(\\.\\d{1,2})?"), text))
        return false;
    return text.toDouble() <= 1000000000.0;
}

bool Common::validatorChinese(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fa5}]")));
}

QString Common::HighLightWord(const QString &text, const QString &key)
{
    return HighLightWord(text, key, QString());
}

QString Common::HighLightWord(const QString &text, const QString &key, const QString &colour)
{
    // Rich text: the plain text is escaped first so that a product name cannot inject mark-up.
    const QString mark = QStringLiteral("<span style=\"color:#ff6c00;\">%1</span>");
    QString result;
    if (key.isEmpty()) {
        result = text.toHtmlEscaped();
    } else {
        int from = 0;
        while (true) {
            const int at = text.indexOf(key, from, Qt::CaseInsensitive);
            if (at < 0) {
                result += text.mid(from).toHtmlEscaped();
                break;
            }
            result += text.mid(from, at - from).toHtmlEscaped();
            result += mark.arg(text.mid(at, key.size()).toHtmlEscaped());
            from = at + key.size();
        }
    }
    if (!colour.isEmpty())
        result = QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(colour.toHtmlEscaped(), result);
    return result;
}
