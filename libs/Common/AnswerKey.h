#pragma once

class QWidget;

// The keystroke that answers a question or message box ends with the box. A box is
// answered on the key's press (Return, Enter, Escape); the key's release, and the presses
// the keyboard repeats while it is held, would otherwise reach the window beneath, whose
// own Return or Escape then acts a second time (settles again, asks again, leaves).
namespace AnswerKey {

// Watches the keys pressed in box and in its children (call once its buttons exist).
void watch(QWidget *box);
// Called as box closes: a key still held down in it is swallowed, its repeats and its
// release, until it is let go. A fresh press of that key is a new keystroke and passes.
void closing(QWidget *box);

} // namespace AnswerKey
