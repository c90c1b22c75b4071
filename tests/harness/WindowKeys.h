#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Keys as the keyboard delivers them: to the window that has the keyboard, not to a widget
// the test picked, so that what a key does is the window's own doing.

// The text a key types, for the keys the tests press.
inline QString keyText(int key)
{
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Space: return QStringLiteral(" ");
    case Qt::Key_Tab: return QStringLiteral("\t");
    default: return key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key)) : QString();
    }
}

// One key event to the window that has the keyboard, which hands it to its focus widget
// (shortcuts first). A key comes through the event loop: what waits there (a window's
// activation) is handled before it. Right after a box or window goes, the next one may not
// have the keyboard yet (a slow or loaded machine): the key waits for it, as a key pressed
// then would wait in the window system's queue.
inline QWindow *windowWithTheKeyboard()
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window && QApplication::activeWindow())
        window = QApplication::activeWindow()->windowHandle();
    return window;
}

// What was up when no window had the keyboard, for the failure message.
inline QString windowsUp()
{
    QStringList up;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            up << (top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : top->objectName());
    return up.join(QStringLiteral(", "));
}

inline void windowKey(QEvent::Type type, int key, bool repeated = false)
{
    QCoreApplication::processEvents();
    QWindow *window = windowWithTheKeyboard();
    if (!window && QTest::qWaitFor([] { return windowWithTheKeyboard() != nullptr; }, 30000))
        window = windowWithTheKeyboard();
    QVERIFY2(window, qPrintable(QStringLiteral("no window has the keyboard for key %1 (%2); windows up: %3")
                                    .arg(key, 0, 16).arg(type).arg(windowsUp())));
    qt_handleKeyEvent(window, type, key, Qt::NoModifier, keyText(key), repeated);
}

// A key pressed and let go.
inline void stroke(int key)
{
    windowKey(QEvent::KeyPress, key);
    windowKey(QEvent::KeyRelease, key);
}

inline void typeDigits(const QString &digits)
{
    for (const QChar c : digits)
        stroke(Qt::Key_0 + c.digitValue());
}
