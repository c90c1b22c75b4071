#pragma once

class QObject;
class QWidget;

// The widget a key event goes to. to is where the event is sent: a widget gets it itself; a
// window the window system hands a key to gives it to the widget grabbing the keyboard, to
// an open popup's focus widget, or else to its own focus widget. With no target (nullptr),
// the widget a key of the keyboard would reach now: the same, with the window that has the
// keys. nullptr when nothing here would get it.
QWidget *keyReceiver(QObject *to = nullptr);
