#include "KeyBoard/XTestKeys.h"

#include "KeyBoard/KeyInjector.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QtDebug>

#ifdef CASHIER_HAVE_XTEST

// After every Qt header: Xlib defines macros (None, KeyPress, Bool, ...) that Qt's names clash with.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A connection of our own: Qt's is not ours to write to. The server delivers the strokes
// to the window with the input focus, which the touch keys never take.
Display *display()
{
    static Display *const connection = []() -> Display * {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        Display *d = XOpenDisplay(nullptr);
        if (!d)
            return nullptr;
        int eventBase, errorBase, major, minor;
        if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
            qWarning() << "X server without XTest: the on-screen keyboard posts key events";
            XCloseDisplay(d);
            return nullptr;
        }
        qAddPostRoutine([] {
            if (Display *open = display())
                XCloseDisplay(open);
        });
        return d;
    }();
    return connection;
}

bool isKeypadDigit(int vk)
{
    return (vk >= KeyInjector::VkNumpad0 && vk <= KeyInjector::VkNumpad0 + 9)
           || vk == KeyInjector::VkDecimal;
}

KeySym keySymOf(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');   // the server applies Shift and Caps Lock itself
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= KeyInjector::VkNumpad0 && vk <= KeyInjector::VkNumpad0 + 9)
        return XK_KP_0 + (vk - KeyInjector::VkNumpad0);
    switch (vk) {
    case KeyInjector::VkBack: return XK_BackSpace;
    case KeyInjector::VkTab: return XK_Tab;
    case KeyInjector::VkReturn: return XK_Return;
    case KeyInjector::VkShift: return XK_Shift_L;
    case KeyInjector::VkControl: return XK_Control_L;
    case KeyInjector::VkCapital: return XK_Caps_Lock;
    case KeyInjector::VkAdd: return XK_KP_Add;
    case KeyInjector::VkSubtract: return XK_KP_Subtract;
    case KeyInjector::VkDecimal: return XK_KP_Decimal;
    case KeyInjector::VkOem1: return XK_semicolon;
    case KeyInjector::VkOemComma: return XK_comma;
    case KeyInjector::VkOem2: return XK_slash;
    case KeyInjector::VkOem5: return XK_backslash;
    case KeyInjector::VkOem7: return XK_apostrophe;
    default: return NoSymbol;
    }
}

unsigned int lockedModifiers(Display *d)
{
    XkbStateRec state;
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success)
        return 0;
    return state.locked_mods;
}

void fake(Display *d, KeySym sym, bool down)
{
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code != 0)
        XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
}

// Keypad digits that were pressed with Num Lock switched on for them, so their release
// switches it off again.
QHash<int, bool> &numLockLent()
{
    static QHash<int, bool> lent;
    return lent;
}

} // namespace

namespace XTestKeys {

bool available()
{
    return display() != nullptr;
}

bool send(int vk, bool down)
{
    Display *d = display();
    const KeySym sym = keySymOf(vk);
    if (!d || sym == NoSymbol || XKeysymToKeycode(d, sym) == 0)
        return false;
    // A keypad digit types its digit only under Num Lock (else it is a cursor key); a
    // Windows keypad code types the digit either way, so Num Lock is lent for the stroke.
    if (isKeypadDigit(vk)) {
        if (down) {
            const unsigned int numLock = XkbKeysymToModifiers(d, XK_Num_Lock);
            const bool lend = numLock != 0 && !(lockedModifiers(d) & numLock);
            numLockLent().insert(vk, lend);
            if (lend) {
                fake(d, XK_Num_Lock, true);
                fake(d, XK_Num_Lock, false);
            }
            fake(d, sym, true);
        } else {
            fake(d, sym, false);
            if (numLockLent().take(vk)) {
                fake(d, XK_Num_Lock, true);
                fake(d, XK_Num_Lock, false);
            }
        }
    } else {
        fake(d, sym, down);
    }
    XFlush(d);
    return true;
}

bool capsLock()
{
    Display *d = display();
    return d && (lockedModifiers(d) & LockMask);
}

} // namespace XTestKeys

#else

namespace XTestKeys {

bool available()
{
    return false;
}

bool send(int, bool)
{
    return false;
}

bool capsLock()
{
    return false;
}

} // namespace XTestKeys

#endif
