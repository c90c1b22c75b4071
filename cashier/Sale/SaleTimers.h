#pragma once

#include "TestSeam.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <functional>

class QObject;

// The selling window's timers by what they wait for, and the intervals it runs them at.
// The window asks here instead of writing its intervals down where it starts them, so that
// tests change an interval or hold a kind's single shots and run them as a step.
class SaleTimers
{
public:
    enum Kind {
        NoCodeCheck,        // the store's no-code product, once, a second after start
        ScanFieldClear,     // the barcode field empties a moment after a code was taken
        DataSync,           // the store's data
        UpdateCheck,        // newer data waiting on the back office
        SobStateCheck,      // the account set's state and version
        ResetCheck,         // a reset of the account set on the back office
        OtherScreenCheck,   // the customer's monitor came or went
        OfficeWatch,        // the back office out of reach or back (read from the broker)
        KeptRetry,          // kept bills a round could not send, tried again
        GoodsNoticeCheck,   // new goods notices for the store
        FirstLoginHelp,     // the shortcut help and the wizard, once, after a first login
    };

    static int interval(Kind kind);
    // Runs slot once, the kind's interval from now, on context's thread; nothing when
    // context is gone by then.
    static void singleShot(Kind kind, QObject *context, std::function<void()> slot);

private:
    struct Held {
        Kind kind;
        QPointer<QObject> context;
        std::function<void()> slot;
    };
    static QHash<int, int> &changedIntervals();
    static QSet<int> &heldKinds();
    static QVector<Held> &held();

    template <typename>
    friend struct TestSeam;
};
