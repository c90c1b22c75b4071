#include "FocusKeeper.h"

#include "AppProperty.h"

#include <QApplication>
#include <QChildEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

FocusKeeper *FocusKeeper::install(QWidget *host, const QString &fieldName)
{
    if (!host)
        return nullptr;
    if (auto *keeper = host->findChild<FocusKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        return keeper;
    return new FocusKeeper(host, fieldName);
}

FocusKeeper::FocusKeeper(QWidget *host, const QString &fieldName) : QObject(host), host(host)
{
    setObjectName(QStringLiteral("focusKeeper"));
    // Found now, among the host's own widgets: a window laid over it later may carry a
    // field of the same name.
    scanField = host->findChild<QLineEdit *>(fieldName);
    for (QObject *child : host->children())
        ownChildren.insert(child);
    // Windows already laid over the host when it installs are watched as well.
    for (QObject *child : host->children())
        if (child != this && child->isWidgetType() && static_cast<QWidget *>(child)->isVisible()
            && static_cast<QWidget *>(child)->testAttribute(Qt::WA_DeleteOnClose))
            watch(child);
    host->installEventFilter(this);
}

void FocusKeeper::watch(QObject *child)
{
    ownChildren.remove(child);
    child->installEventFilter(this);
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host) {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && !ownChildren.contains(child))
                watch(child);
        } else if (event->type() == QEvent::ChildRemoved) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (!ownChildren.remove(child)) {
                // A window deleted without hiding first took the keys with it.
                QWidget *focus = QApplication::focusWidget();
                if (!focus || focus == host || focus->window() != host->window())
                    giveBackLater();
            }
        }
        return false;
    }
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto *overlay = static_cast<QWidget *>(watched);
        // Hidden with the keys inside: Qt moves them along the focus chain after this event,
        // to whatever widget comes next; the keeper puts them where the cashier expects.
        if (overlay->parentWidget() == host && holdsFocus(overlay))
            giveBackLater();
    }
    return false;
}

bool FocusKeeper::holdsFocus(QWidget *overlay) const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        focus = overlay->window()->focusWidget();
    return focus && (focus == overlay || overlay->isAncestorOf(focus));
}

QWidget *FocusKeeper::topOverlay() const
{
    const QObjectList children = host->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QObject *child = *it;
        if (!child->isWidgetType() || ownChildren.contains(child) || child == this)
            continue;
        auto *overlay = static_cast<QWidget *>(child);
        // A window laid over the host covers its middle. The shared on-screen keyboard only
        // types into what holds the keys; a passing notice and a corner reminder never take
        // them.
        if (!overlay->isVisible() || overlay == AppProperty::KeyBoard
            || overlay->testAttribute(Qt::WA_ShowWithoutActivating)
            || !overlay->geometry().contains(host->rect().center()))
            continue;
        return overlay;
    }
    return nullptr;
}

void FocusKeeper::giveBackLater()
{
    if (pending)
        return;
    pending = true;
    // After the hide or the deletion has run its course (and Qt has moved the focus).
    QTimer::singleShot(0, this, [this] { giveBack(); });
}

void FocusKeeper::giveBack()
{
    pending = false;
    QWidget *focus = QApplication::focusWidget();
    // A question box or another window of the program has the keys: it gives them back.
    if (focus && focus->window() != host->window())
        return;
    if (QWidget *overlay = topOverlay()) {
        if (!holdsFocus(overlay))
            overlay->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (scanField && scanField->isVisible() && scanField->isEnabled())
        scanField->setFocus(Qt::OtherFocusReason);
}
