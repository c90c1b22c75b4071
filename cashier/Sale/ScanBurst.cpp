#include "Sale/ScanBurst.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

ScanBurst::ScanBurst(QObject *parent) : QObject(parent)
{
    holdTimer.setSingleShot(true);
    holdTimer.setInterval(HoldMs);
    connect(&holdTimer, &QTimer::timeout, this, &ScanBurst::deliverHeld);
}

void ScanBurst::watch(QWidget *w)
{
    if (w)
        w->installEventFilter(this);
}

void ScanBurst::watchAll(QWidget *root, const QList<QWidget *> &except)
{
    if (!root)
        return;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->focusPolicy() != Qt::NoFocus && !except.contains(w))
            watch(w);
    }
}

void ScanBurst::deliverHeld()
{
    holdTimer.stop();
    const QVector<Held> keys = held;
    held.clear();
    delivering = true;
    for (const Held &key : keys) {
        if (!key.receiver)
            continue;
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QCoreApplication::sendEvent(key.receiver, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
        QCoreApplication::sendEvent(key.receiver, &release);
    }
    delivering = false;
}

bool ScanBurst::eventFilter(QObject *watched, QEvent *event)
{
    if (delivering || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->timestamp() == 0) {
        if (!held.isEmpty())
            deliverHeld();
        return QObject::eventFilter(watched, event);
    }
    const qint64 now = qint64(key->timestamp());
    const bool inTime = !held.isEmpty() && now - lastTime <= MaxGapMs && held.last().receiver == watched;
    const bool character = !key->text().isEmpty() && key->text().at(0).isPrint()
                           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));

    if (character) {
        if (!held.isEmpty() && !inTime)
            deliverHeld();
        held.append({watched, key->key(), key->modifiers(), key->text()});
        lastTime = now;
        holdTimer.start();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && inTime && held.size() >= MinLength) {
        holdTimer.stop();
        QString code;
        for (const Held &h : qAsConst(held))
            code += h.text;
        held.clear();
        lastReturn = key->timestamp();
        emit scanned(code);
        return true;
    }
    // Any other key ends the hold: what was held comes first.
    if (!held.isEmpty())
        deliverHeld();
    return QObject::eventFilter(watched, event);
}
