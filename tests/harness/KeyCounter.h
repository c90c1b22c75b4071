#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

// Counts the key events that reach an object (a widget gets them before it handles them):
// presses and releases, or presses only; of one key, or of every key.
class KeyCounter : public QObject
{
public:
    enum Kinds { PressesAndReleases, Presses };

    explicit KeyCounter(QObject *watched, int key = 0, Kinds kinds = PressesAndReleases)
        : m_key(key), m_kinds(kinds)
    {
        watched->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        const bool counted = e->type() == QEvent::KeyPress
                             || (m_kinds == PressesAndReleases && e->type() == QEvent::KeyRelease);
        if (counted && (m_key == 0 || static_cast<QKeyEvent *>(e)->key() == m_key))
            ++count;
        return false;
    }

private:
    int m_key;
    Kinds m_kinds;
};
