#pragma once

#include <QRect>
#include <QVector>

#include "TestSeam.h"

class QScreen;

// The counter's monitors as the program sees them: 0 is the cashier's, 1 the customer's.
// Every window that asks how many monitors there are, or where one lies, asks here. Tests
// give it monitors of their own (the offscreen platform has one small screen).
class CounterScreens
{
public:
    static int count();
    // The whole area of a monitor, and the part of it left to windows (task bar
    // excluded); empty rectangles for a monitor that is not there.
    static QRect geometry(int index);
    static QRect availableGeometry(int index);
    // The platform's screen behind a monitor, for placing a window on it before giving it
    // a geometry (two X screens both start at (0, 0)); nullptr when there is none.
    static QScreen *screen(int index);
    // Whether a test's monitors stand in for the platform's.
    static bool standingIn();

private:
    struct Monitor {
        QRect geometry;
        QRect available;
        QScreen *screen = nullptr;
    };
    // The monitors that stand in for the platform's while a test has set any.
    static QVector<Monitor> &standIns();

    template <typename>
    friend struct ::TestSeam;
};
