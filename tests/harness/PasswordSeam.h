#pragma once

// Password hashes made at few rounds while a test runs. A login hashes the password twice
// over (the office checks it, the counter keeps a hash of it for an offline login), and at
// the program's rounds that was most of a window test's processor time, ten times more under
// the sanitizers. What is checked is unchanged: a stored hash names its own rounds, and the
// program's rounds are asserted where a hash is made outside these (tst_module_db,
// tst_backoffice_seed).
#include "BoPassword.h"
#include "PasswordHash.h"
#include "TestSeam.h"

#include <QMutex>

template <>
struct TestSeam<PasswordHash>
{
    static std::atomic<int> &rounds() { return PasswordHash::rounds(); }
};

template <>
struct TestSeam<bo::password::Rounds>
{
    static std::atomic<int> &rounds() { return bo::password::Rounds::forNewDigests(); }
};

// The counter's new hashes (FewPasswordRounds<PasswordHash>) or the office's
// (FewPasswordRounds<bo::password::Rounds>) at few rounds from hold() until as many
// release(), or while an object lives.
template <class Hasher>
class FewPasswordRounds
{
public:
    static constexpr int Rounds = 64;
    FewPasswordRounds() { hold(); }
    ~FewPasswordRounds() { release(); }
    FewPasswordRounds(const FewPasswordRounds &) = delete;
    FewPasswordRounds &operator=(const FewPasswordRounds &) = delete;

    static void hold()
    {
        QMutexLocker lock(&state().mutex);
        if (state().holders++ == 0)
            state().before = TestSeam<Hasher>::rounds().exchange(Rounds);
    }
    static void release()
    {
        QMutexLocker lock(&state().mutex);
        if (--state().holders == 0)
            TestSeam<Hasher>::rounds() = state().before;
    }

private:
    struct State
    {
        QMutex mutex;
        int holders = 0;
        int before = 0;
    };
    static State &state()
    {
        static State s;
        return s;
    }
};
