#pragma once

// The tests' view of private window state (see TestSeam.h).
#include "LoginForm.h"
#include "TestSeam.h"
#include "loaddataform.h"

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
