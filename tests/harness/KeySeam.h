#pragma once

// The tests' hold on the touch keys' typing (see TestSeam.h): each test starts with no key
// held, Caps Lock off and no stroke of an earlier test still on its way.
#include "KeyBoard/KeyInjector.h"
#include "KeyBoard/KeyInjectorState.h"
#include "KeyBoard/XTestKeys.h"
#include "TestSeam.h"

template <>
struct TestSeam<KeyInjector>
{
    // Forgets held keys and Caps Lock and drops strokes not yet delivered; through XTest,
    // releases the keys still held on the X keyboard.
    static void reset()
    {
        KeyInjectorState::State &s = KeyInjectorState::state();
        if (KeyInjector::usesXTest()) {
            for (auto it = s.down.cbegin(); it != s.down.cend(); ++it)
                XTestKeys::send(it.key(), false);
        }
        s.shift = s.control = s.caps = false;
        s.down.clear();
        s.pending.clear();
    }
};
