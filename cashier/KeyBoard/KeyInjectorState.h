#pragma once

#include "KeyBoard/KeyInjector.h"

#include <QEvent>
#include <QHash>
#include <QVector>

// What KeyInjector keeps between strokes: one set for the program, on the GUI thread.
namespace KeyInjectorState {

// A stroke waiting for the next pass of the event loop (posted delivery only).
struct Pending {
    QEvent::Type type;
    KeyInjector::Stroke stroke;
    bool autoRepeat;
};

struct State {
    bool shift = false;
    bool control = false;
    bool caps = false;
    QHash<int, KeyInjector::Stroke> down;   // by virtual key: what its press delivered
    QVector<Pending> pending;
    bool deliveryScheduled = false;
};

State &state();

} // namespace KeyInjectorState
