#include "CrashHook.h"

#include "AppProperty.h"
#include "GetLocalHostInfo.h"
#include "ProcessControl.h"
#include "UsageLog.h"
#include "UserLoginInfo.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace {

// The reporter learns what it needs from its environment: the program takes no
// arguments, and the environment is the one thing a handler can hand over safely.
const char dumpVariable[] = "CASHIER_CRASH_DUMP";
const char contactVariable[] = "CASHIER_CRASH_CONTACT";
const char sobVariable[] = "CASHIER_CRASH_SOB";
const char userVariable[] = "CASHIER_CRASH_USER";
const char variablePrefix[] = "CASHIER_CRASH_";

constexpr int pathCapacity = 4096;
constexpr int envCapacity = 1024;
constexpr int idCapacity = 160;
const int fatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

char executablePath[pathCapacity];
char dumpDirectory[pathCapacity];
char dumpPath[pathCapacity];
char dumpEntry[96];
char contactEntry[idCapacity];
char sobEntry[idCapacity];
char userEntry[idCapacity];
char *childEnvironment[envCapacity];
std::atomic<long> utcOffsetSeconds{0};
volatile sig_atomic_t crashing = 0;
char alternateStack[64 * 1024];

// ---- async-signal-safe text helpers: fixed buffers, no allocation ----

struct Buffer {
    char *data;
    int capacity;
    int length;
    void add(const char *text)
    {
        while (*text && length < capacity - 1)
            data[length++] = *text++;
        data[length] = '\0';
    }
    void addChar(char c)
    {
        if (length < capacity - 1)
            data[length++] = c;
        data[length] = '\0';
    }
    void addDigits(long value, int width)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && n < 20);
        while (n < width)
            digits[n++] = '0';
        while (n > 0)
            addChar(digits[--n]);
    }
    // ASCII letters, digits and '-' of a text held by the program (ids are GUIDs).
    void addId(const QString &text)
    {
        const QChar *chars = text.constData();
        const int size = text.size();
        for (int i = 0; i < size && i < 100; ++i) {
            const ushort u = chars[i].unicode();
            if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-')
                addChar(static_cast<char>(u));
        }
    }
};

// yyyyMMddHHmmss of the local time, from the clock and the offset kept by the GUI thread
// (localtime is not async-signal-safe).
void localStamp(Buffer &out)
{
    const long long seconds = static_cast<long long>(time(nullptr)) + utcOffsetSeconds.load();
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out.addDigits(static_cast<long>(year), 4);
    out.addDigits(static_cast<long>(month), 2);
    out.addDigits(static_cast<long>(day), 2);
    out.addDigits(static_cast<long>(rest / 3600), 2);
    out.addDigits(static_cast<long>(rest % 3600 / 60), 2);
    out.addDigits(static_cast<long>(rest % 60), 2);
}

void writeText(int fd, const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void refreshUtcOffset()
{
    utcOffsetSeconds.store(QDateTime::currentDateTime().offsetFromUtc());
}

void copyPath(char *target, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const int n = qMin(bytes.size(), pathCapacity - 1);
    memcpy(target, bytes.constData(), static_cast<size_t>(n));
    target[n] = '\0';
}

void startReporter()
{
    Buffer contact{contactEntry, idCapacity, 0};
    Buffer sob{sobEntry, idCapacity, 0};
    Buffer user{userEntry, idCapacity, 0};
    contact.add(contactVariable);
    contact.addChar('=');
    sob.add(sobVariable);
    sob.addChar('=');
    user.add(userVariable);
    user.addChar('=');
    if (const UserLoginInfo *info = AppProperty::userLoginInfo) {
        contact.addId(info->ContactId);
        sob.addId(info->SOBId);
        user.addId(info->UserId);
    }

    int n = 0;
    const size_t prefixLength = strlen(variablePrefix);
    for (char **entry = environ; entry && *entry && n < envCapacity - 5; ++entry) {
        if (strncmp(*entry, variablePrefix, prefixLength) != 0)
            childEnvironment[n++] = *entry;
    }
    childEnvironment[n++] = dumpEntry;
    childEnvironment[n++] = contactEntry;
    childEnvironment[n++] = sobEntry;
    childEnvironment[n++] = userEntry;
    childEnvironment[n] = nullptr;

    char *arguments[] = {executablePath, nullptr};
    // _Fork: unlike fork it runs no at-fork handlers, which could wait on a lock the
    // failing thread holds, and it may be called from a handler. Not vfork: a sanitizer's
    // vfork clears its records of the caller's stack from the thread's stack base up to
    // the stack pointer, and on the signal stack that pointer lies elsewhere, so the
    // dying process would write gigabytes before it goes.
    const pid_t child = _Fork();
    if (child == 0) {
        // The handler's signal is blocked while it runs and a new program keeps the mask:
        // the reporter, and every copy it restarts, would be killed by that signal's next
        // fault without a dump.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(executablePath, arguments, childEnvironment);
        _exit(127);
    }
}

} // namespace

void myUnhandledExceptionFilter(int signalNumber)
{
    if (crashing) {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    crashing = 1;

    mkdir(dumpDirectory, 0755);
    char stampText[20];
    Buffer stamp{stampText, sizeof stampText, 0};
    localStamp(stamp);

    Buffer path{dumpPath, pathCapacity, 0};
    path.add(dumpDirectory);
    path.addChar('/');
    path.add(stampText);
    path.add(".dmp");

    Buffer entry{dumpEntry, sizeof dumpEntry, 0};
    entry.add(dumpVariable);
    entry.addChar('=');
    entry.add(stampText);
    entry.add(".dmp");

    // A dump of the same second already there stays as it is.
    const int fd = open(dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char lineText[64];
        Buffer line{lineText, sizeof lineText, 0};
        line.add("signal ");
        line.addDigits(signalNumber, 1);
        line.addChar('\n');
        writeText(fd, lineText);
        void *frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        close(fd);
    }

    if (executablePath[0])
        startReporter();

    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

namespace CrashHook {

QString dumpFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Dump"));
}

void install()
{
    copyPath(executablePath, QCoreApplication::applicationFilePath());
    copyPath(dumpDirectory, dumpFolder());
    refreshUtcOffset();
    // The offset changes with daylight saving; keep it current for the handler.
    QTimer *offsetTimer = new QTimer(QCoreApplication::instance());
    QObject::connect(offsetTimer, &QTimer::timeout, refreshUtcOffset);
    offsetTimer->start(10 * 60 * 1000);

    // The first backtrace loads what it needs; do that now, not inside the handler.
    void *frames[4];
    backtrace(frames, 4);

    // A stack overflow leaves no stack for the handler: give it its own.
    stack_t stack;
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = myUnhandledExceptionFilter;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (int sig : fatalSignals)
        sigaction(sig, &action, nullptr);
}

QString reportedDumpName()
{
    return qEnvironmentVariable(dumpVariable);
}

int runReport(const QString &dumpName)
{
    UserLoginInfo *user = AppProperty::userLoginInfo;
    user->ContactId = qEnvironmentVariable(contactVariable);
    user->SOBId = qEnvironmentVariable(sobVariable);
    user->UserId = qEnvironmentVariable(userVariable);
    // The row describes the machine like every other usage row does; the failed process
    // cannot hand that over, so it is looked up here.
    GetLocalHostInfo hostInfo;
    hostInfo.getIpAdress();
    hostInfo.getUserName();
    qDebug() << "crash!" << dumpName;
    insertDataStatisticsLog(3, dumpName);

    // The copy a restart starts must be an ordinary start.
    for (const char *name : {dumpVariable, contactVariable, sobVariable, userVariable})
        qunsetenv(name);

    QMessageBox box(QMessageBox::Information, AppProperty::AppTitle,
                    QStringLiteral("程序运行出现问题，确认后马上重启!"),
                    QMessageBox::Ok | QMessageBox::Cancel, nullptr);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确 定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取 消"));
    if (box.exec() == QMessageBox::Ok)
        ProcessControl::restartApplication();
    else
        QCoreApplication::quit();
    return 0;
}

} // namespace CrashHook
