#pragma once

class QPushButton;
class QWidget;

// The chain edition's tender column, shared by the settlement dialog and the refund dialog:
// cash, bank card, combined pay and the (hidden) stored-value button stacked in one panel
// that stands in the pay-way widget where the form's grid stood. The form's grid widget goes,
// and every button it still held with it (the sale side's mobile buttons).
//
// The panel is put into the pay-way widget's own layout (one is made when the form placed
// its children by hand), so the pay-way widget takes the panel's size and nothing else in the
// dialog's layout can squeeze it.
struct ChainTenderButtons {
    QPushButton *cash = nullptr;
    QPushButton *bank = nullptr;
    QPushButton *groupPay = nullptr;
    QPushButton *valueCard = nullptr;
};
QWidget *buildChainTenderPanel(QWidget *payWayWidget, QWidget *formGrid, const ChainTenderButtons &buttons);
