#include "KeyBoard/KeyInjector.h"

#include "KeyBoard/KeyInjectorState.h"
#include "KeyBoard/XTestKeys.h"
#include "KeyReceiver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// QtGui's own entry to the shortcut map (the one QTest uses): a typed key is offered to the
// shortcuts before the focused widget sees it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods,
                                               const QString &text = QString(),
                                               bool autorep = false, ushort count = 1);

namespace KeyInjectorState {

State &state()
{
    static State s;
    return s;
}

} // namespace KeyInjectorState

namespace {

using KeyInjectorState::Pending;
using KeyInjectorState::State;
using KeyInjectorState::state;

bool isKeypad(int vk)
{
    return (vk >= KeyInjector::VkNumpad0 && vk <= KeyInjector::VkNumpad0 + 9)
           || vk == KeyInjector::VkAdd || vk == KeyInjector::VkSubtract
           || vk == KeyInjector::VkDecimal;
}

Qt::KeyboardModifiers heldModifiers(int vk)
{
    const State &s = state();
    Qt::KeyboardModifiers mods;
    if (s.shift)
        mods |= Qt::ShiftModifier;
    if (s.control)
        mods |= Qt::ControlModifier;
    if (isKeypad(vk))
        mods |= Qt::KeypadModifier;
    return mods;
}

void deliver()
{
    State &s = state();
    s.deliveryScheduled = false;
    const QVector<Pending> events = std::move(s.pending);
    s.pending.clear();
    for (const Pending &p : events) {
        QWidget *target = keyReceiver();   // the widget a hardware key would reach now
        if (!target)
            continue;
        const KeyInjector::Stroke &k = p.stroke;
        if (p.type == QEvent::KeyPress
            && qt_sendShortcutOverrideEvent(target, 0, k.key, k.modifiers, k.text, p.autoRepeat))
            continue;
        QKeyEvent event(p.type, k.key, k.modifiers, k.text, p.autoRepeat);
        QApplication::sendEvent(target, &event);
    }
}

void enqueue(QEvent::Type type, const KeyInjector::Stroke &stroke, bool autoRepeat)
{
    State &s = state();
    s.pending.append({type, stroke, autoRepeat});
    if (!s.deliveryScheduled && QCoreApplication::instance()) {
        s.deliveryScheduled = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), deliver, Qt::QueuedConnection);
    }
}

} // namespace

KeyInjector::Stroke KeyInjector::translate(int vk, bool shift, bool control, bool capsLock)
{
    Stroke s;
    if (vk >= 'A' && vk <= 'Z') {
        s.key = vk;
        if (control)
            s.text = QChar(vk & 0x1f);
        else
            s.text = (shift != capsLock) ? QChar(vk) : QChar(vk).toLower();
    } else if (vk >= '0' && vk <= '9') {
        static const int shiftedKeys[10] = {Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At,
                                            Qt::Key_NumberSign, Qt::Key_Dollar, Qt::Key_Percent,
                                            Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                            Qt::Key_Asterisk, Qt::Key_ParenLeft};
        s.key = shift ? shiftedKeys[vk - '0'] : vk;
        s.text = QChar(s.key);
    } else if (vk >= VkNumpad0 && vk <= VkNumpad0 + 9) {
        s.key = Qt::Key_0 + (vk - VkNumpad0);
        s.text = QChar(s.key);
    } else {
        struct Plain { int vk; int key; int shiftedKey; };
        // Text is the key's character for the printable ones (Qt's key codes are Latin-1
        // there); the control keys carry the control character a keyboard gives.
        static const Plain table[] = {
            {VkBack, Qt::Key_Backspace, Qt::Key_Backspace},
            {VkTab, Qt::Key_Tab, Qt::Key_Backtab},
            {VkReturn, Qt::Key_Return, Qt::Key_Return},
            {VkShift, Qt::Key_Shift, Qt::Key_Shift},
            {VkControl, Qt::Key_Control, Qt::Key_Control},
            {VkCapital, Qt::Key_CapsLock, Qt::Key_CapsLock},
            {VkAdd, Qt::Key_Plus, Qt::Key_Plus},
            {VkSubtract, Qt::Key_Minus, Qt::Key_Minus},
            {VkDecimal, Qt::Key_Period, Qt::Key_Period},
            {VkOem1, Qt::Key_Semicolon, Qt::Key_Colon},
            {VkOemComma, Qt::Key_Comma, Qt::Key_Less},
            {VkOem2, Qt::Key_Slash, Qt::Key_Question},
            {VkOem5, Qt::Key_Backslash, Qt::Key_Bar},
            {VkOem7, Qt::Key_Apostrophe, Qt::Key_QuoteDbl},
        };
        for (const Plain &p : table) {
            if (p.vk != vk)
                continue;
            s.key = shift && !isKeypad(vk) ? p.shiftedKey : p.key;
            if (vk == VkBack)
                s.text = QChar(0x08);
            else if (vk == VkTab)
                s.text = QChar(0x09);
            else if (vk == VkReturn)
                s.text = QChar(0x0d);
            else if (s.key >= 0x20 && s.key < 0x7f)
                s.text = QChar(s.key);
            break;
        }
    }
    if (s.key == 0)
        return s;
    if (shift)
        s.modifiers |= Qt::ShiftModifier;
    if (control)
        s.modifiers |= Qt::ControlModifier;
    if (isKeypad(vk))
        s.modifiers |= Qt::KeypadModifier;
    return s;
}

namespace {

// QKeyEvent reports a modifier key's own flag flipped (the state after the key, from the
// state before it that window systems deliver); hand it the state before.
KeyInjector::Stroke asDelivered(int vk, KeyInjector::Stroke stroke)
{
    if (vk == KeyInjector::VkShift)
        stroke.modifiers ^= Qt::ShiftModifier;
    else if (vk == KeyInjector::VkControl)
        stroke.modifiers ^= Qt::ControlModifier;
    return stroke;
}

} // namespace

bool KeyInjector::usesXTest()
{
    return XTestKeys::available();
}

void KeyInjector::keyDown(int vk)
{
    State &s = state();
    if (translate(vk, false, false, false).key == 0)
        return;
    if (usesXTest()) {
        if (XTestKeys::send(vk, true))
            s.down.insert(vk, Stroke());
        return;
    }
    if (vk == VkShift)
        s.shift = true;
    else if (vk == VkControl)
        s.control = true;
    else if (vk == VkCapital)
        s.caps = !s.caps;
    const bool autoRepeat = s.down.contains(vk);
    const Stroke stroke = translate(vk, s.shift, s.control, s.caps);
    s.down.insert(vk, stroke);
    enqueue(QEvent::KeyPress, asDelivered(vk, stroke), autoRepeat);
}

void KeyInjector::keyUp(int vk)
{
    State &s = state();
    if (translate(vk, false, false, false).key == 0)
        return;
    if (usesXTest()) {
        s.down.remove(vk);
        XTestKeys::send(vk, false);
        return;
    }
    if (vk == VkShift)
        s.shift = false;
    else if (vk == VkControl)
        s.control = false;
    // The release names the key its press named, whatever was let go in between.
    Stroke stroke = s.down.contains(vk) ? s.down.take(vk) : translate(vk, s.shift, s.control, s.caps);
    stroke.modifiers = heldModifiers(vk);
    enqueue(QEvent::KeyRelease, asDelivered(vk, stroke), false);
}

void KeyInjector::sendVirtualKey(int vk)
{
    keyDown(vk);
    keyUp(vk);
}

void KeyInjector::sendShifted(int vk)
{
    keyDown(VkShift);
    keyDown(vk);
    keyUp(VkShift);
    keyUp(vk);
}

bool KeyInjector::capsLock()
{
    if (usesXTest())
        return XTestKeys::capsLock();
    return state().caps;
}

void KeyInjector::toggleCapsLock()
{
    if (usesXTest()) {
        XTestKeys::send(VkCapital, true);
        XTestKeys::send(VkCapital, false);
        return;
    }
    state().caps = !state().caps;
}
