#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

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
// millisecond ("000" in a code) and Qt may mark that as a repeat too: a scanner lets its key
// go a few milliseconds after pressing it, a keyboard repeating a held key sends its release
// a whole repeat interval after the press before, so a press after so short a hold of its
// key is a keystroke of its own. Times are the window system's 32-bit millisecond clock,
// compared across its wrap.
//
// The guard knows nothing of the application: what it must know, which keys are the
// application's commands (their repeats never act), it is given when installed.
class StrokeGuard : public QObject
{
public:
    // Whether a key press is one of the application's command keys.
    using IsShortcut = std::function<bool(const QKeyEvent &)>;

    // Installs the guard on the application (once; later calls do nothing). Without
    // isShortcut no key counts as a command key.
    static void install(IsShortcut isShortcut = {});

    // What is known of one key.
    struct Hold {
        unsigned long pressedAt = 0;    // its last press (a keystroke's or a repeat's); 0 unknown
        unsigned long releasedAt = 0;   // its last release; 0 unknown
        bool released = false;          // let go since its last press
    };
    enum class Press { Stroke, Repeat };
    // How long a scanner holds a key down, at the most (milliseconds): under the interval of
    // a keyboard's repeats (33 ms and more).
    static constexpr quint32 ScannerHold = 20;

    // Milliseconds from one key time to a later one, on the window system's 32-bit clock.
    static quint32 elapsed(unsigned long from, unsigned long to);

    // Whether a press of a key is a keystroke or a repeat: hold is what is known of the key
    // (nullptr: nothing), marked the press's repeat mark, time its time (0 unknown).
    static Press judge(const Hold *hold, bool marked, unsigned long time);
    // Whether a repeat of key may act in receiver (the widget its press went to): a cursor
    // key in a text field or a list, Backspace in an editable text field, and none of the
    // command keys isShortcut names.
    static bool repeatMayAct(const QKeyEvent &key, const QWidget *receiver, const IsShortcut &isShortcut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StrokeGuard(IsShortcut isShortcut, QObject *parent);
    bool swallows(QObject *watched, QKeyEvent *key);

    const IsShortcut isShortcut;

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
