#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

// Keys with the window system's key time set, as a scanner or a hand types them: what tells
// a scanner burst from typing is the time between keys, so tests give each key its time.
namespace TimedKeys {

// One key pressed and released at time ms, into the focus widget.
inline void key(int k, const QString &text, ulong ms)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    press.setTimestamp(ms);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    release.setTimestamp(ms + 1);
    QApplication::sendEvent(target, &release);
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

} // namespace TimedKeys
