#pragma once

#include "WidgetDriver.h"

#include <QLineEdit>
#include <QString>
#include <QTest>

// Puts a member on the bill as the cashier does: the code into the selling window's member
// field, then Return. The member's details come with a reply: the caller waits for what it
// needs of them.
inline void enterMember(QWidget *sale, const QString &code)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
    field->setFocus();
    field->setText(code);
    QTest::keyClick(field, Qt::Key_Return);
}
