#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// Where Common's message boxes go. The program uses the on-screen boxes; a test installs
// its own driver to answer alerts and questions and to read every notice.
class DialogDriver
{
public:
    virtual ~DialogDriver() = default;
    virtual void banner(int kind, const QString &text, QWidget *parent) = 0;
    virtual int alert(const QString &text) = 0;
    virtual int confirm(const QString &text, const QString &yesText, const QString &noText) = 0;
    // A question whose second button is the default (Common::confirmBackDefault). A driver
    // that does not tell the two kinds apart answers it as any question.
    virtual int confirmBackDefault(const QString &text, const QString &yesText, const QString &backText)
    {
        return confirm(text, yesText, backText);
    }
    virtual void openWeb(const QUrl &url) = 0;

    // The driver in force (never null). Passing nullptr puts the on-screen driver back.
    static DialogDriver *current();
    static void install(DialogDriver *driver);

    // The window a box belongs to: the active window, or else the program's main window
    // (the selling window, the splash) or its login window, shown ones first. A box with
    // no owner could open behind the till or on another screen.
    static QWidget *boxParent();

    // Called by a box as it shows: it becomes the active window and first takes the keys.
    // A box shown without exec (a non-modal question) is not activated by Qt on X11, and
    // without a window manager nobody else would; the cashier's Return would then go to
    // the window beneath.
    static void takeKeyboard(QWidget *box, QWidget *first);
    // Called by a box as it hides: the window it was opened over takes the keyboard back.
    // A window manager would do that; without one (a till's kiosk X server) no window is
    // active once the box has gone, and the window beneath takes no shortcut and no key
    // until the cashier touches it.
    static void giveKeyboardBack(QWidget *box);
};
