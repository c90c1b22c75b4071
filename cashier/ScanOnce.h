#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// One scan, one item, for a field that takes scans. The field shows a code Return took for a
// moment after it was taken; a Return on it then (a bouncing or held key, a second press
// while the first was answered) is the same code again, not a new scan. Any change of the
// field's text (typed, scanned, emptied by the window) makes the next Return a new scan.
// A scanner's next code typed onto the code still shown replaces it: the keystroke that
// changes the code taken is the first of the next code, not more of the last one.
class ScanOnce : public QObject
{
    Q_OBJECT

public:
    explicit ScanOnce(QLineEdit *field);

    // At the field's Return: true when the code it shows is a new scan, which is then taken;
    // false when it is the code taken last, still shown unchanged.
    bool take();
    // The next Return is a new scan also of the code shown (a code confirmed on a keypad
    // was typed anew, a scanner's burst caught elsewhere).
    void forget() { taken.clear(); }
    // The field still shows the code taken last, unchanged.
    bool showsTaken() const;
    // The window answers the code taken with a text in the field in its place (the bill
    // found, "not found"): the answer stands for the code, so a Return on it adds nothing
    // and the next code typed onto it replaces it.
    void showAnswer(const QString &answer);

private:
    // The cashier's own keystroke (not the window's writes) after a code was taken.
    void edited(const QString &text);

    QLineEdit *field;
    QString taken;
};
