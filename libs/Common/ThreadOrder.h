#pragma once

// What one thread hands to another through Qt (a thread pool's queue, a queued call, a
// blocking queued call) is ordered by Qt's own locks. Debian's Qt is not built for
// ThreadSanitizer, so in a thread-checked build those locks are invisible and every such
// hand-over reads as a race, burying the real ones. At the project's own hand-overs these
// tell the checker the order Qt makes; in every other build they are nothing.

#include <atomic>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

namespace ThreadOrder {

// Everything this thread did so far is done before a takeOver of the same token.
inline void handOver(const void *token)
{
    __tsan_release(const_cast<void *>(token));
}

inline void takeOver(const void *token)
{
    __tsan_acquire(const_cast<void *>(token));
}

// A callable for another thread: what the caller did before handing it over (to a pool
// or a queued call) is done before it runs there. Each copy or move, the last of which
// puts it into Qt's queue, hands over again once it is complete.
template <typename Function>
class HandedOver
{
public:
    explicit HandedOver(Function function) : m_owner(std::make_shared<char>()), m_function(std::move(function))
    {
        publish();
    }
    HandedOver(const HandedOver &other) : m_owner(other.m_owner), m_function(other.m_function) { publish(); }
    HandedOver(HandedOver &&other) : m_owner(other.m_owner), m_function(std::move(other.m_function)) { publish(); }
    HandedOver &operator=(const HandedOver &) = delete;
    HandedOver &operator=(HandedOver &&) = delete;

    auto operator()()
    {
        takeOver(m_token.load(std::memory_order_relaxed));
        return m_function();
    }

private:
    // The token's address is read before the order is taken over, so it is read atomically.
    void publish()
    {
        m_token.store(m_owner.get(), std::memory_order_relaxed);
        handOver(m_owner.get());
    }

    std::shared_ptr<char> m_owner;
    std::atomic<char *> m_token;
    Function m_function;
};

template <typename Function>
HandedOver<Function> handedOver(Function function)
{
    return HandedOver<Function>(std::move(function));
}

} // namespace ThreadOrder

#else

namespace ThreadOrder {

inline void handOver(const void *) {}
inline void takeOver(const void *) {}

template <typename Function>
Function handedOver(Function function)
{
    return function;
}

} // namespace ThreadOrder

#endif
