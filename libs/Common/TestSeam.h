#pragma once

#include <QDateTime>
#include <functional>

// How a test looks at a class's private state: the class befriends TestSeam and the
// tests specialise it (tests/harness/Seams.h, tests/harness/PrintSeam.h). The program
// specialises nothing, so the class's interface carries no member that exists only for
// tests. A specialisation may derive from the class to run its private steps, or reach a
// private replacement point (a platform call a test answers instead).
template <typename T>
struct TestSeam;

// The counter's clock for the times it writes into what it books (when a bill was
// settled). Always the system clock in the program; a test turns it through its
// TestSeam specialisation to settle at a chosen time without waiting for it.
class CounterClock
{
public:
    static QDateTime now()
    {
        const std::function<QDateTime()> &turned = source();
        return turned ? turned() : QDateTime::currentDateTime();
    }

private:
    static std::function<QDateTime()> &source()
    {
        static std::function<QDateTime()> turned;
        return turned;
    }

    template <typename>
    friend struct TestSeam;
};
