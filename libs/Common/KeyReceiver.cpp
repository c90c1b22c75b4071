#include "KeyReceiver.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

QWidget *keyReceiver(QObject *to)
{
    if (to && to->isWidgetType())
        return static_cast<QWidget *>(to);
    if (to && !to->isWindowType())
        return nullptr;
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (to)
        return qobject_cast<QWidget *>(static_cast<QWindow *>(to)->focusObject());
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *window = QApplication::activeWindow())
        return window->focusWidget() ? window->focusWidget() : window;
    return nullptr;
}
