#pragma once

#include "BaseLogic.h"

#include <QCoreApplication>

// Lets every request the code under test has already asked for run to its answer: the
// queued hand-over of each BaseLogic::later, the worker, and the queued delivery, again for
// what a delivery asks in turn (three rounds). A condition, not a time: it returns as soon as
// nothing is left, false only when the workers did not finish within timeoutMs, a bound for
// a worker that hangs (a sanitized build on a loaded machine reads a 10,000-row answer for
// many seconds).
inline bool settleRequests(int timeoutMs = 60000)
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();   // later() hands its work over by a queued call
        if (!BaseLogic::waitForRequests(timeoutMs))
            return false;
    }
    QCoreApplication::sendPostedEvents();       // the last answers, delivered on this thread
    return true;
}
