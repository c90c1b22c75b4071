#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class QKeyEvent;
class QWidget;

// Tells a barcode scanner from a hand on the keyboard. A scanner types a whole code in a
// burst, each character within a few tens of milliseconds of the last, and ends it with
// Return; a cashier types slower. Installed as the event filter of the fields and buttons
// where a scan must not land (a discount field, the checkout button), it holds back the
// characters typed there for as long as they could still be a burst:
//  - a burst of at least MinLength characters ended by Return is a scan: the held
//    characters and the Return go nowhere, the field keeps the text it had before, and
//    scanned() hands the code on (to be entered as if scanned into the barcode field);
//  - anything else (a gap longer than MaxGapMs, too few characters, another key, the
//    focus in another widget) is typing: the held keys are delivered to their widget in
//    their order, before the key that ended the hold.
// A lone held character is delivered when no other follows within HoldMs, so typing by
// hand reaches the field a moment later but unchanged.
//
// The time of a key is the time its event carries (the window system's key time). A key
// that carries none was made by the program itself (an on-screen keyboard, a test driving
// the window): no scanner sent it, so it goes through at once.
class ScanBurst : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinLength = 8;
    static constexpr int MaxGapMs = 50;
    static constexpr int HoldMs = 100;

    explicit ScanBurst(QObject *parent = nullptr);

    // Watches the key presses that reach w.
    void watch(QWidget *w);
    // Watches every descendant of root that takes the keyboard focus, except those given
    // (the barcode and member fields, which take scans themselves).
    void watchAll(QWidget *root, const QList<QWidget *> &except);

    // The window-system time of the Return that ended the last burst, 0 when it carried
    // none: a scanner that ends a code with two Returns sends the second right behind it.
    ulong lastReturnTimestamp() const { return lastReturn; }

signals:
    // A code that came in a scanner burst, without its Return.
    void scanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        QPointer<QObject> receiver;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    void deliverHeld();

    QVector<Held> held;
    qint64 lastTime = 0;
    ulong lastReturn = 0;
    QTimer holdTimer;
    bool delivering = false;
};
