#pragma once

#include "MoneyRules/CheckoutMath.h"
#include "OpenQuestion.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>

// A settlement dialog (the sale's or the return's) read and used as the cashier does.

// What the dialog shows: its rows ("title amount" for each shown row, joined by "|"), the
// tenders they name as "payType" digits, the digits of the tender buttons that look chosen,
// each tender's amount, the change, and the amount due.
struct PayScreen {
    QString rows;
    QString digits;
    QString ticked;
    QMap<int, double> amount;
    double change = 0;
    double due = 0;
};

inline PayScreen readScreen(QWidget *dialog)
{
    using namespace CheckoutMath;
    PayScreen s;
    bool seen[6] = {};
    QStringList rows;
    for (const char *n : {"1", "2"}) {
        auto *edit = WidgetDriver::findIn<QLineEdit>(dialog, qPrintable(QStringLiteral("txPayType") + n));
        if (edit->isHidden())
            continue;
        const QString title =
            WidgetDriver::findIn<QLabel>(dialog, qPrintable(QStringLiteral("txPayType%1Title").arg(n)))->text();
        rows << title + " " + edit->text();
        seen[tenderOfTitle(title)] = true;
        s.amount[tenderOfTitle(title)] += edit->text().toDouble();
    }
    s.rows = rows.join('|');
    s.digits = payTypeDigits(seen[Cash], seen[BankCard], seen[ValueCard], seen[Alipay], seen[WeChatPay]);
    const auto ticked = [dialog](const char *name) {
        auto *b = dialog->findChild<QPushButton *>(QLatin1String(name));
        // A chosen tender carries the tick; a plain one the empty circle.
        return b && b->isVisible() && !b->styleSheet().contains("nochosecircle");
    };
    s.ticked = payTypeDigits(ticked("cashShortCut"), ticked("bankShortCut"), ticked("pb_ValueCard"), false, false);
    s.change = WidgetDriver::findIn<QLabel>(dialog, "GivechangeAmt")->text().toDouble();
    if (auto *due = WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt"))
        s.due = due->text().toDouble();
    return s;
}

// One step of the cashier's walk through the settlement dialog: a key to the focused widget
// ("F1"..."F4"), a click on a button ("c:" name), an amount typed into a row ("1:" or "2:"
// and the text, after a click into the field), or the short-balance question answered ("q:"
// and its button).
inline void step(QWidget *dialog, const QString &s)
{
    if (s.startsWith('F')) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_F1 + s.mid(1).toInt() - 1));
    } else if (s.startsWith("c:")) {
        auto *b = WidgetDriver::findIn<QPushButton>(dialog, qPrintable(s.mid(2)));
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    } else if (s.startsWith("q:")) {
        if (KolvarineConfirm *box = question())
            answerQuestion(box, s.mid(2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
        auto *edit = WidgetDriver::findIn<QLineEdit>(dialog, qPrintable("txPayType" + s.left(1)));
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, s.mid(2));
    }
}
