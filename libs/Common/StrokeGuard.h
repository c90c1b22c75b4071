#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// One keystroke acts once, in the window where it was pressed. A key held down repeats
// itself; a key that answers a box or closes a window is still down, and then let go, while
// the window beneath already has the keys. Without a guard the repeats scan a code again,
// confirm, walk along the focus chain and edit whatever they reach, and the rest of a
// keystroke that closed one window closes the next one or starts a command of the selling
// window (Esc there is the shift handover).
//
// So, program-wide: a repeated press never acts, but for the few that only move the text
// cursor or take back a character of the text field the key went down in (a held
// Backspace still empties a field); the repeats and the release of a key go only to the
// widget its press went to, and a release whose press went elsewhere (another window,
// another program) goes nowhere. The next keystroke of that key is the cashier's again.
//
// What a repeat is: a press marked as repeated (Windows marks every one), or, from an X
// server, a release and a press of the key at one time, which it sends for each repeat and
// Qt marks only now and then. A scanner also strokes one key twice within the same
// millisecond ("000" in a code) and Qt may mark that as a repeat too: a keyboard starts
// repeating a held key no sooner than its delay after the press, so a press that soon after
// the last one of its key is a keystroke of its own.
class StrokeGuard : public QObject
{
public:
    // Installs the guard on the application (once; later calls do nothing).
    static void install();

    // What is known of one key.
    struct Hold {
        unsigned long pressedAt = 0;    // the press that began the keystroke; 0 unknown
        unsigned long releasedAt = 0;   // the last release
        bool released = false;          // let go since its last press
    };
    enum class Press { Stroke, Repeat };
    // How soon after its press a keyboard repeats a held key, at the earliest (milliseconds).
    static constexpr unsigned long RepeatDelay = 100;

    // Whether a press of a key is a keystroke or a repeat: hold is what is known of the key
    // (nullptr: nothing), marked the press's repeat mark, time its time (0 unknown).
    static Press judge(const Hold *hold, bool marked, unsigned long time);
    // Whether a repeat of key may act in receiver (the widget its press went to): a cursor
    // key in a text field or a list, Backspace in an editable text field, and none of the
    // store's shortcut keys.
    static bool repeatMayAct(const QKeyEvent &key, const QWidget *receiver);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit StrokeGuard(QObject *parent);
    bool swallows(QObject *watched, QKeyEvent *key);

    struct Stroke : Hold {
        QPointer<QWidget> receiver;   // where the keystroke's press went; null: nowhere here
    };
    QHash<int, Stroke> strokes;   // by key

    // The event judged last, of each kind: one event reaches the window, then the widget with
    // the keys and that widget's parents, and is judged once, where it first arrives.
    struct Judged {
        const QEvent *event = nullptr;
        int key = 0;
        unsigned long time = 0;
        bool marked = false;
        bool swallowed = false;
        bool fromWindow = false;         // where it goes on to: the widget the window hands it to,
        const QObject *next = nullptr;   // or the parent of the widget it was at
    };
    Judged judgedPress;
    Judged judgedRelease;
    Judged judgedCheck;   // the shortcut check before a press
};
