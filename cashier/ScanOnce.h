#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// One scan, one item, for a field that takes scans. The field shows a code Return took for a
// moment after it was taken; a Return on it then (a bouncing or held key, a second press
// while the first was answered) is the same code again, not a new scan. Any change of the
// field's text (typed, scanned, emptied by the window) makes the next Return a new scan.
class ScanOnce : public QObject
{
    Q_OBJECT

public:
    explicit ScanOnce(QLineEdit *field);

    // At the field's Return: true when the code it shows is a new scan, which is then taken;
    // false when it is the code taken last, still shown unchanged.
    bool take();
    // The next Return is a new scan also of the code shown (a code confirmed on a keypad
    // was typed anew).
    void forget() { taken.clear(); }

private:
    QLineEdit *field;
    QString taken;
};
