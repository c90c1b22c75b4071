#include "WindowWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How long a wait goes before the pointer says so: a round trip to a near office shows nothing.
constexpr int BusyPointerAfterMsecs = 150;

struct HeldKey
{
    QPointer<QObject> receiver;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    quint32 virtualKey;
    quint32 nativeModifiers;
    QString text;
    bool autoRepeat;
    ushort count;
    ulong timestamp;
};

struct LastKey
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};

bool sameKey(const HeldKey &held, const LastKey &key)
{
    return held.key == key.key && held.modifiers == key.modifiers;
}

class KeyWatch : public QObject
{
public:
    LastKey last;   // the last key press a window was given

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            last = {key->key(), key->modifiers()};
        }
        return false;
    }
};

KeyWatch *keyWatch = nullptr;

// While the window's thread waits: keys held, mouse presses refused.
class Holder : public QObject
{
public:
    std::vector<HeldKey> held;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            held.push_back({receiver, key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                            key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                            ushort(key->count()), key->timestamp()});
            return true;
        }
        case QEvent::ShortcutOverride:
            // Taken as a plain key: it is held, and its shortcut found when it is handed on.
            event->accept();
            return true;
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

int depth = 0;
Holder *holder = nullptr;
LastKey startKey;
bool busyPointer = false;

// The keys held during the wait, handed on in order; a press repeating the key that started
// the wait before any other key is dropped with its release.
void handOn(std::vector<HeldKey> held, const LastKey &started)
{
    bool otherPressed = false;
    int dropReleases = 0;
    for (const HeldKey &key : held) {
        if (key.type == QEvent::KeyPress) {
            if (!otherPressed && started.key != 0 && sameKey(key, started)) {
                ++dropReleases;
                QApplication::beep();
                continue;
            }
            otherPressed = true;
        } else if (dropReleases > 0 && sameKey(key, started)) {
            --dropReleases;
            continue;
        }
        QObject *to = key.receiver.data();
        auto *widget = qobject_cast<QWidget *>(to);
        if (!to || (widget && (!widget->isVisible() || !widget->isEnabled())))
            to = QApplication::focusWidget();
        if (!to)
            continue;
        auto *event = new QKeyEvent(key.type, key.key, key.modifiers, key.scanCode, key.virtualKey,
                                    key.nativeModifiers, key.text, key.autoRepeat, key.count);
        event->setTimestamp(key.timestamp);
        QCoreApplication::postEvent(to, event);
    }
}

struct Answer
{
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
    QString text;
    QObject *waker = nullptr;   // the loop to end, while it waits
};

} // namespace

namespace WindowWait {

void install()
{
    if (keyWatch || !qApp)
        return;
    keyWatch = new KeyWatch;
    keyWatch->moveToThread(qApp->thread());
    qApp->installEventFilter(keyWatch);
}

bool waiting()
{
    return depth > 0;
}

QString run(const std::function<QString()> &request)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || QThread::currentThread() != qApp->thread())
        return request();

    const auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    {
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->waker = &loop;
    }
    if (depth++ == 0) {
        startKey = keyWatch ? keyWatch->last : LastKey();
        holder = new Holder;
        qApp->installEventFilter(holder);
    }
    std::thread asking([answer, &request] {
        QString text = request();
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->text = std::move(text);
        answer->ready = true;
        if (answer->waker)
            QMetaObject::invokeMethod(answer->waker, "quit", Qt::QueuedConnection);
        answer->done.notify_all();
    });
    QTimer pointer;
    pointer.setSingleShot(true);
    QObject::connect(&pointer, &QTimer::timeout, [] {
        if (!busyPointer) {
            busyPointer = true;
            QApplication::setOverrideCursor(Qt::BusyCursor);
        }
    });
    pointer.start(BusyPointerAfterMsecs);
    bool ready = false;
    {
        std::lock_guard<std::mutex> lock(answer->mutex);
        ready = answer->ready;
    }
    if (!ready)
        loop.exec();
    {
        // The program may be ending (its loops told to quit): the answer is waited for here.
        std::unique_lock<std::mutex> lock(answer->mutex);
        answer->waker = nullptr;
        answer->done.wait(lock, [&answer] { return answer->ready; });
    }
    asking.join();
    pointer.stop();
    if (--depth == 0) {
        qApp->removeEventFilter(holder);
        std::vector<HeldKey> held = std::move(holder->held);
        delete holder;
        holder = nullptr;
        if (busyPointer) {
            busyPointer = false;
            QApplication::restoreOverrideCursor();
        }
        handOn(std::move(held), startKey);
    }
    return answer->text;
}

} // namespace WindowWait
