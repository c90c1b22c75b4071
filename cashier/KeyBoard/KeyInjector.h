#pragma once

#include <QString>
#include <Qt>

// Types on behalf of the touch keys: a key given by its Windows virtual-key code (the codes
// the on-screen keys carry in "keyboardCode") is delivered, press and release, to the
// widget that has the keyboard focus, as a hardware keyboard with a US layout would deliver
// it: Qt key, modifiers and text. A QLineEdit with a validator therefore reacts exactly as
// to typing.
//
// On X11 the strokes go to the X server through XTest (see XTestKeys): they come back as
// the keyboard's own, so an input method sees them, Shift, Ctrl and Caps Lock are the X
// keyboard's state, and a hardware Caps Lock shows in capsLock(). Elsewhere (offscreen,
// other platforms) they are posted as Qt key events: the held Shift and Ctrl keys and Caps
// Lock are then the program's own state, the strokes take effect on it at once and reach
// the focused widget at the next pass of the event loop, after the touch key's own handler
// has returned; the receiver is looked up at that moment.
class KeyInjector
{
public:
    enum VirtualKey {
        VkBack = 0x08,
        VkTab = 0x09,
        VkReturn = 0x0D,
        VkShift = 0x10,
        VkControl = 0x11,
        VkCapital = 0x14,
        VkNumpad0 = 0x60,   // .. 0x69 VkNumpad9
        VkAdd = 0x6B,
        VkSubtract = 0x6D,
        VkDecimal = 0x6E,
        VkOem1 = 0xBA,      // ; :
        VkOemComma = 0xBC,  // , <
        VkOem2 = 0xBF,      // / ?
        VkOem5 = 0xDC,      // \ |
        VkOem7 = 0xDE,      // ' "
    };

    // What one key press amounts to in Qt terms.
    struct Stroke {
        int key = 0;                // Qt::Key, 0 when the code names no key
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    // Key down, then key up.
    static void sendVirtualKey(int vk);
    // Shift down, vk down, Shift up, vk up: the shifted character of vk.
    static void sendShifted(int vk);
    // One half of a stroke. Codes that name no key change nothing.
    static void keyDown(int vk);
    static void keyUp(int vk);

    // Whether the strokes go through the X server (XTest) rather than as posted events.
    static bool usesXTest();

    static bool capsLock();
    static void toggleCapsLock();

    // The Qt key, modifiers and text of a press of vk with the given state (modifiers
    // besides those of the state itself: the keypad flag and the pressed modifier key).
    static Stroke translate(int vk, bool shift, bool control, bool capsLock);
};
