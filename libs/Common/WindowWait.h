#pragma once

#include <QString>
#include <functional>

// How the window's thread waits for an answer of a far office without sleeping on it.
//
// A request a cashier's key starts on the window's thread (a save, a member's account, a
// coupon, a report) is asked on a thread of its own while the window's thread runs its events:
// the windows paint, their timers and the answers of background requests go on, and a monitor
// that asks whether the program is alive is answered. What the cashier does meanwhile:
// - keys are held, in order, and handed on as soon as the answer is in, as typed ahead (the
//   next barcode is scanned then); a press of the key that started the wait, pressed again
//   before any other key, is refused: one keystroke acts once;
// - mouse presses are refused: they were aimed at what the screen showed before the answer;
// - after a moment the pointer shows that the program waits.
// Off the window's thread (a worker, the request pool) the request runs on the caller's thread.
namespace WindowWait {

// Runs request and answers what it answered, on the window's thread as above.
QString run(const std::function<QString()> &request);

// Watches the keys the windows are given (one line of bookkeeping a key), so that a wait knows
// which key started it. Once, before the first window.
void install();

// Whether the window's thread is in such a wait now (a nested request included).
bool waiting();

} // namespace WindowWait
