// Every thread of the program gets a signal stack of its own.
//
// The crash hook runs on an alternate signal stack (SA_ONSTACK): after a stack overflow the
// thread's own stack has no room left for a handler, and without another stack the kernel
// kills the process silently, leaving no dump. An alternate stack belongs to one thread, so
// each thread needs its own: the synchronisation and download threads, the request workers
// and Qt's own threads alike. Threads are started in many places, most of them inside Qt,
// so the one place that sees them all is pthread_create itself. This definition, in the
// executable, comes before the C library's in symbol lookup (also for calls from the
// shared libraries); it starts each thread through a wrapper that sets up the stack and
// hands on to the real function. The stack is freed when the thread ends, however it ends.
//
// Only the program's executables carry this file; the main thread's stack is set by
// CrashHook::install.
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Room for the handler: formatting, backtrace() and starting the reporter.
constexpr size_t StackBytes = 64 * 1024;

using CreateFunction = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

struct Launch {
    void *(*start)(void *);
    void *argument;
};

struct SignalStack {
    void *mapping = nullptr;
    size_t size = 0;
};

pthread_key_t stackKey;
pthread_once_t stackKeyOnce = PTHREAD_ONCE_INIT;

// Runs in the ending thread: leave the stack first, then give the memory back.
void releaseStack(void *value)
{
    auto *stack = static_cast<SignalStack *>(value);
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(stack->mapping, stack->size);
    delete stack;
}

void makeStackKey()
{
    pthread_key_create(&stackKey, releaseStack);
}

// A guard page below the stack turns an overflow of the handler itself into a plain fault
// instead of a write into whatever lies below.
void installSignalStack()
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = StackBytes + page;
    void *mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                         -1, 0);
    if (mapping == MAP_FAILED)
        return;
    mprotect(mapping, page, PROT_NONE);
    stack_t stack = {};
    stack.ss_sp = static_cast<char *>(mapping) + page;
    stack.ss_size = StackBytes;
    auto *owned = new (std::nothrow) SignalStack{mapping, size};
    if (!owned || sigaltstack(&stack, nullptr) != 0) {
        delete owned;
        munmap(mapping, size);
        return;
    }
    pthread_once(&stackKeyOnce, makeStackKey);
    pthread_setspecific(stackKey, owned);
}

void *startWithSignalStack(void *value)
{
    const Launch launch = *static_cast<Launch *>(value);
    delete static_cast<Launch *>(value);
    installSignalStack();
    return launch.start(launch.argument);
}

CreateFunction realCreate()
{
    static const CreateFunction real =
        reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return real;
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument)
{
    const CreateFunction real = realCreate();
    if (!real)
        return EAGAIN;
    auto *launch = new (std::nothrow) Launch{start, argument};
    if (!launch)
        return real(thread, attributes, start, argument);
    const int result = real(thread, attributes, startWithSignalStack, launch);
    if (result != 0)
        delete launch;
    return result;
}
