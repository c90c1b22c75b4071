#pragma once

class QKeyEvent;
class QLineEdit;
class QWidget;

// The whole-bill discount is the cashier's to change only with the right (BillDiscount), in
// the selling window and the return window alike. Every way into the discount field (mouse,
// keys, keypad, the mode button) asks refuse() first.
namespace BillDiscountRight {

// The discount field and what goes with it in a window.
struct Field
{
    QLineEdit *discount = nullptr;
    QWidget *keypadKey = nullptr;   // the keypad button of the field
    QWidget *scanField = nullptr;   // takes the keys back after a refusal
    QWidget *window = nullptr;      // the refusal is shown over it
};

// The cashier logged in has the right.
bool held();

// Without the right: the field locked and its keypad off (the discount the bill has is the
// one it keeps), the refusal shown, the keys back in the scan field; true. With it: false,
// nothing touched.
bool refuse(const Field &field);

// A key press that would edit the discount field's text: a character, Backspace or Delete,
// or an editing sequence (paste, cut, undo, redo, deleting a word or the line). A window's
// own keys (its shortcuts) are told apart by the window before it asks.
bool isEdit(const QKeyEvent *key);

} // namespace BillDiscountRight
