#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <QVector>

class QWidget;

// The selling window's arithmetic, as plain functions: the window's members call these,
// and tests reach them without building a window.
namespace SaleRules {

// The store name on the title bar: a name of more than 20 characters is broken after its
// 14th character.
QString wrapStoreName(const QString &name);

// Days from the back office's date to the machine's (positive when the machine is ahead),
// and whether that is far enough off to warn the cashier.
int systemDateOffsetDays(const QDate &serverDate, const QDate &localDate);
bool systemDateOutOfRange(int days);

// Widths of the cart's shown columns 0 to 9 for a table width; -1 marks a hidden column.
QVector<int> cartColumnWidths(double width, bool chainEdition);

// Blank rows to append before maximising so the grid fills the taller table; 0 when the
// cart already has enough rows.
int fillerRowsToAppend(int tableHeight, int desktopHeight, int windowHeight, int cartRowCount);

// The checkout key's caption under "结算" and its x so that it stays centred at x 50.
QString checkoutKeyCaption(const QString &keyName);
int checkoutKeyX(int captionWidth);

// The mark of a paid bill held on the counter because its save did not get through: paid
// (by phone or not), waiting to be saved, and the checkout key (its stored name) that sends
// it again; without a key, the checkout area does.
QString fixedBillMarkText(bool phonePaid, const QString &checkoutKeyName);

// What the cashier is told when such a bill could not be kept for sending (the counter's
// ledger cannot be written: local storage full or read-only): it stays on the screen, to be
// kept again or sent again with the checkout key (its stored name).
QString notKeptText(const QString &checkoutKeyName);

// The monitor the window is maximised to: the one it stands on (the cashier's while the
// monitors are stood in for), the primary one without a window.
QRect desktopGeometry(const QWidget *window);

} // namespace SaleRules
