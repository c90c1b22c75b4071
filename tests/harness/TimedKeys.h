#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMetaType>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Keys with the window system's key time set, as a scanner or a hand types them: what tells
// a scanner burst from typing is the time between keys, so tests give each key its time.
namespace TimedKeys {

// One key event at time ms, the way the window system hands it on: a press is offered to the
// shortcuts first, then the event goes to the window of the widget that has the keys at that
// moment, which gives it to that widget.
inline void send(QEvent::Type type, int k, const QString &text, ulong ms, bool repeat = false)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, qPrintable(QStringLiteral("no widget has the keys for key %1").arg(k, 0, 16)));
    QObject *target = focus->window()->windowHandle();
    if (!target)
        target = focus;
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(target, ms, k, Qt::NoModifier, text, repeat))
        return;
    QKeyEvent event(type, k, Qt::NoModifier, text, repeat);
    event.setTimestamp(ms);
    QApplication::sendEvent(target, &event);
}

// One key pressed and released at time ms, into the focus widget.
inline void key(int k, const QString &text, ulong ms)
{
    send(QEvent::KeyPress, k, text, ms);
    send(QEvent::KeyRelease, k, text, ms + 1);
}

// Return pressed and released at time ms, as a scanner ends a code.
inline void enter(ulong ms)
{
    key(Qt::Key_Return, QStringLiteral("\r"), ms);
}

// Types the digits from time start, gap ms between keys, then Return returnGap ms after the
// last one (returnGap < 0: no Return). Returns the time of the next key after the same gap.
inline ulong type(const QString &digits, ulong start, int gap, int returnGap = -1)
{
    ulong t = start;
    for (const QChar c : digits) {
        key(Qt::Key_0 + c.digitValue(), QString(c), t);
        t += gap;
    }
    if (returnGap >= 0)
        key(Qt::Key_Return, QStringLiteral("\r"), t - gap + returnGap);
    return t;
}

// How a held key's repeats reach the program.
enum class Repeats {
    // As an X server sends them: after its delay (660 ms) a release and a press with one
    // time, every 40 ms. Qt marks such a pair as repeated only when both were already queued
    // as it read the release: here every third pair carries the mark, the others none.
    XServer,
    // Presses marked as repeated, no release in between (Windows).
    Marked,
};

// What the event loop has waiting (a window that closed, a focus handed back) is done, as
// between two events of the window system.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The rest of a keystroke of key k pressed at time pressedAt and held: its repeats repeats,
// then its release, each event to whatever has the keys then. Returns the release's time.
inline ulong repeatAndLetGo(int k, const QString &text, ulong pressedAt, int repeats, Repeats how = Repeats::XServer)
{
    ulong t = pressedAt + 660;
    for (int i = 0; i < repeats; ++i, t += 40) {
        if (how == Repeats::XServer) {
            const bool marked = i % 3 == 2;
            send(QEvent::KeyRelease, k, text, t, marked);
            send(QEvent::KeyPress, k, text, t, marked);
        } else {
            send(QEvent::KeyPress, k, text, t, true);
        }
        settle();
    }
    send(QEvent::KeyRelease, k, text, t);
    settle();
    return t;
}

// Key k pressed at time start and held for repeats repeats, then let go.
inline ulong hold(int k, const QString &text, ulong start, int repeats, Repeats how = Repeats::XServer)
{
    send(QEvent::KeyPress, k, text, start);
    settle();
    return repeatAndLetGo(k, text, start, repeats, how);
}

} // namespace TimedKeys

Q_DECLARE_METATYPE(TimedKeys::Repeats)
