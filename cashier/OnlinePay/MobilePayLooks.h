#pragma once

#include <QJsonObject>

class QPushButton;
class QWidget;

// What the mobile payment windows share: their place over the opener, the edition's title
// bar, and the customer display's mobile-payment prompt.
namespace MobilePayLooks {

// window and its backdrop take the opener's size; the card is centred on it.
void coverOpener(QWidget *window, QWidget *backdrop, QWidget *card);
// The title bar in the edition's colour with its close button's pictures.
void styleTopBar(QWidget *topBar, QPushButton *closeButton);
// {"type": 9, "Paytype", "Payway", "amt"}: the customer display's mobile-payment prompt.
QJsonObject promptMessage(int payType, int payWay, double amount);

} // namespace MobilePayLooks
