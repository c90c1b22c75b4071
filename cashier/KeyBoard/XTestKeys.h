#pragma once

// Key strokes through the X server's XTest extension: the X server takes them for the keys
// of its own keyboard, so an input method (IBus, Fcitx) sees them as typed, and the Caps Lock
// read here is the one a hardware key toggles. Used by KeyInjector while the program runs on
// the X11 platform plugin and the server offers XTest; elsewhere available() is false.
namespace XTestKeys {

// Decided once, on first use, from the platform plugin and the server.
bool available();

// One half of a stroke of the Windows virtual-key code vk, sent at once. False when vk
// names no key of the X keyboard (nothing is sent then).
bool send(int vk, bool down);

// The X keyboard's Caps Lock.
bool capsLock();

} // namespace XTestKeys
