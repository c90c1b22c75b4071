#pragma once

#include <QRegExp>
#include <QString>

class QWidget;

class Validator
{
public:
    // Shows a tip under the field (a small label that goes away when the field changes).
    static void ShowTips(QWidget *field, const QString &text);
    // True when the whole text matches the expression.
    static bool Validating(const QString &text, const QRegExp &expression);
};
