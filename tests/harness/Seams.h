#pragma once

// The tests' view of private window state (see TestSeam.h).
#include "LoginForm.h"
#include "AuxiliaryScreen/CounterScreens.h"
#include "Sale/SaleTimers.h"
#include "TestSeam.h"
#include "loaddataform.h"

#include <QGuiApplication>
#include <QRect>
#include <QVector>

template <>
struct TestSeam<LoginForm>
{
    static int currentLoginType(const LoginForm &f) { return f.loginType; }
    static bool isLoginBusy(const LoginForm &f) { return f.loginBusy; }
    static QString rememberedContactId(const LoginForm &f) { return f.lastContactId; }
    static QString rememberedLoginName(const LoginForm &f) { return f.lastLoginName; }
    static QString rememberedContactName(const LoginForm &f) { return f.lastContactName; }
};

template <>
struct TestSeam<LoadDataForm>
{
    static int currentPicture(const LoadDataForm &f) { return f.pictureIndex; }
    static SynchronousData *synchronisation(const LoadDataForm &f) { return f.syncThread; }
};

// Turns the counter's clock: what it settles from now on carries that time (an empty
// function puts the system clock back).
template <>
struct TestSeam<CounterClock>
{
    static void set(std::function<QDateTime()> clock) { CounterClock::source() = std::move(clock); }
};

// Monitors that stand in for the platform's: the offscreen platform has one small screen.
// Each stands on the platform's primary screen, so a window placed on any of them is shown.
template <>
struct TestSeam<CounterScreens>
{
    static void set(const QVector<QRect> &geometries)
    {
        QVector<CounterScreens::Monitor> monitors;
        for (const QRect &geometry : geometries)
            monitors.append({geometry, geometry, QGuiApplication::primaryScreen()});
        CounterScreens::standIns() = monitors;
    }
    // The customer display's test counter: two 1024 x 768 monitors side by side.
    static void setTwo() { set({QRect(0, 0, 1024, 768), QRect(1024, 0, 1024, 768)}); }
    static void reset() { CounterScreens::standIns().clear(); }
};

// The selling window's timers as steps: an interval of a test's own, or a kind's single
// shots held until the test runs them.
template <>
struct TestSeam<SaleTimers>
{
    static void setInterval(SaleTimers::Kind kind, int ms) { SaleTimers::changedIntervals().insert(kind, ms); }
    // From now on the kind's single shots wait for step() instead of their time.
    static void hold(SaleTimers::Kind kind) { SaleTimers::heldKinds().insert(kind); }
    // Single shots started from now on run at their time again (those held still wait).
    static void release(SaleTimers::Kind kind) { SaleTimers::heldKinds().remove(kind); }
    static int pending(SaleTimers::Kind kind)
    {
        int count = 0;
        for (const SaleTimers::Held &shot : SaleTimers::held())
            count += shot.kind == kind ? 1 : 0;
        return count;
    }
    // Runs the kind's held shots as their time would have (one whose window is gone does
    // nothing); how many ran.
    static int step(SaleTimers::Kind kind)
    {
        QVector<SaleTimers::Held> due;
        QVector<SaleTimers::Held> &held = SaleTimers::held();
        for (int i = 0; i < held.size();) {
            if (held.at(i).kind == kind)
                due.append(held.takeAt(i));
            else
                ++i;
        }
        int ran = 0;
        for (const SaleTimers::Held &shot : due) {
            if (!shot.context)
                continue;
            shot.slot();
            ++ran;
        }
        return ran;
    }
    static void reset()
    {
        SaleTimers::changedIntervals().clear();
        SaleTimers::heldKinds().clear();
        SaleTimers::held().clear();
    }
};
