#include "AnswerKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Remembers the key held down inside one box.
class HeldKey : public QObject
{
public:
    explicit HeldKey(QObject *box) : QObject(box) { setObjectName(QStringLiteral("AnswerKeyWatch")); }
    int held = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat()) {
                if (event->type() == QEvent::KeyPress)
                    held = key->key();
                else if (key->key() == held)
                    held = 0;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Eats the rest of one keystroke, program-wide, until the key is let go.
class Swallower : public QObject
{
public:
    static Swallower &instance()
    {
        static Swallower *one = new Swallower(qApp);
        return *one;
    }

    void arm(int key)
    {
        if (m_key == 0)
            qApp->installEventFilter(this);
        m_key = key;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key events reach the window first and then its widgets; the widgets decide.
        if (m_key == 0 || !watched->isWidgetType())
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != m_key)
            return false;
        if (type == QEvent::KeyRelease) {
            if (!key->isAutoRepeat())
                disarm();
            return true;
        }
        if (!key->isAutoRepeat()) {
            // Pressed anew: its release got lost (another program had the keyboard).
            disarm();
            return false;
        }
        if (type == QEvent::ShortcutOverride)
            key->accept();   // taken here, so no shortcut beneath fires on it
        return true;
    }

private:
    explicit Swallower(QObject *parent) : QObject(parent) {}

    void disarm()
    {
        m_key = 0;
        qApp->removeEventFilter(this);
    }

    int m_key = 0;
};

} // namespace

namespace AnswerKey {

void watch(QWidget *box)
{
    auto *watch = new HeldKey(box);
    box->installEventFilter(watch);
    for (QWidget *child : box->findChildren<QWidget *>())
        child->installEventFilter(watch);
}

void closing(QWidget *box)
{
    auto *watch = static_cast<HeldKey *>(
        box->findChild<QObject *>(QStringLiteral("AnswerKeyWatch"), Qt::FindDirectChildrenOnly));
    if (!watch || watch->held == 0 || !qApp)
        return;
    Swallower::instance().arm(watch->held);
    watch->held = 0;
}

} // namespace AnswerKey
