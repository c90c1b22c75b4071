#include "StrokeGuard.h"

#include "KeyReceiver.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace {

// Keys that only qualify others: they neither act nor repeat into anything.
bool qualifies(int key)
{
    switch (key) {
    case 0:
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

bool isTextField(const QWidget *w, bool editable)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return !editable || !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return !editable || !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !editable || !plain->isReadOnly();
    return false;
}

} // namespace

void StrokeGuard::install(IsShortcut isShortcut)
{
    static QPointer<StrokeGuard> guard;
    if (guard || !qApp)
        return;
    guard = new StrokeGuard(std::move(isShortcut), qApp);
    qApp->installEventFilter(guard);
}

StrokeGuard::StrokeGuard(IsShortcut isShortcut, QObject *parent) : QObject(parent), isShortcut(std::move(isShortcut))
{
    setObjectName(QStringLiteral("strokeGuard"));
}

quint32 StrokeGuard::elapsed(unsigned long from, unsigned long to)
{
    // The window system's key times are a 32-bit millisecond clock that wraps (every 49.7
    // days): the difference taken in that width stays right across the wrap.
    return quint32(to) - quint32(from);
}

StrokeGuard::Press StrokeGuard::judge(const Hold *hold, bool marked, unsigned long time)
{
    // Still down (or never seen): a marked press repeats it; an unmarked one is a keystroke
    // whose release went to another program.
    if (!hold || !hold->released)
        return marked ? Press::Repeat : Press::Stroke;
    // Let go that soon after its last press: a scanner's stroke, so the press is the next one.
    // A keyboard's repeats are further apart than that, so a repeat misjudged once does not
    // make the next ones look like strokes.
    if (hold->pressedAt != 0 && hold->releasedAt != 0 && elapsed(hold->pressedAt, hold->releasedAt) < ScannerHold)
        return Press::Stroke;
    if (marked)
        return Press::Repeat;
    // An X server's repeat: a release and a press at one time.
    return time != 0 && time == hold->releasedAt ? Press::Repeat : Press::Stroke;
}

bool StrokeGuard::repeatMayAct(const QKeyEvent &key, const QWidget *receiver, const IsShortcut &isShortcut)
{
    if (!receiver || (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) || (isShortcut && isShortcut(key)))
        return false;
    switch (key.key()) {
    case Qt::Key_Backspace:
        return isTextField(receiver, true);
    case Qt::Key_Left:
    case Qt::Key_Right:
        return isTextField(receiver, false) || qobject_cast<const QAbstractItemView *>(receiver);
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // A combo box or a spin box takes them from its line edit as a change of value.
        const QWidget *owner = receiver->parentWidget();
        if (qobject_cast<const QComboBox *>(owner) || qobject_cast<const QAbstractSpinBox *>(owner))
            return false;
        return isTextField(receiver, false) || qobject_cast<const QAbstractItemView *>(receiver);
    }
    default:
        return false;
    }
}

bool StrokeGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (qualifies(key->key()))
        return false;
    const auto sameKey = [key](const Judged &j) {
        return j.event && j.key == key->key() && j.time == key->timestamp() && j.marked == key->isAutoRepeat();
    };
    Judged &last = type == QEvent::KeyPress ? judgedPress : type == QEvent::KeyRelease ? judgedRelease : judgedCheck;
    bool swallow = false;
    if (last.event == event && sameKey(last) && watched->isWidgetType() && (last.fromWindow || watched == last.next)) {
        swallow = last.swallowed;   // the event judged, on its way
    } else {
        if (type == QEvent::ShortcutOverride && sameKey(judgedPress))
            // On its way from the window to the widget a press is offered to the shortcuts
            // once more: it is still the press judged.
            swallow = judgedPress.swallowed;
        else
            swallow = swallows(watched, key);
        last = Judged{event, key->key(), key->timestamp(), key->isAutoRepeat(), swallow};
    }
    last.fromWindow = watched->isWindowType();
    last.next = watched->isWidgetType() ? static_cast<QWidget *>(watched)->parentWidget() : nullptr;
    if (!swallow)
        return false;
    // Taken here: no shortcut fires on it, no widget beneath gets it.
    key->accept();
    return true;
}

bool StrokeGuard::swallows(QObject *watched, QKeyEvent *key)
{
    QWidget *receiver = keyReceiver(watched);
    const auto found = strokes.find(key->key());
    Stroke *stroke = found == strokes.end() ? nullptr : &found.value();
    const bool sameReceiver = stroke && stroke->receiver && stroke->receiver == receiver;

    if (key->type() == QEvent::KeyRelease) {
        Stroke &s = strokes[key->key()];
        s.released = true;
        s.releasedAt = key->timestamp();
        return !sameReceiver;
    }
    const Press press = judge(stroke, key->isAutoRepeat(), key->timestamp());
    // The shortcut check before a press only asks; the press itself is what is kept.
    if (key->type() == QEvent::KeyPress) {
        Stroke &s = strokes[key->key()];
        s.released = false;
        s.pressedAt = key->timestamp();
        if (press == Press::Stroke)
            s.receiver = receiver;
    }
    if (press == Press::Stroke)
        return false;
    return !(sameReceiver && repeatMayAct(*key, receiver, isShortcut));
}
