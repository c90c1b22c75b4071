// Start-up benchmark: how much later than a bare Qt widgets window the login window
// appears, timed from fork to the window being mapped on the X display.
//
//   bench_startup [rounds]        (default 10 rounds)
//
// Each round starts, one after the other:
//   - bench_bare_window, a QApplication with one empty 1024 x 768 QWidget;
//   - the cashier on existing data (its back-office database and login database in place);
//   - the cashier on a first start (no back-office database, empty "assets" folder, the
//     installation's own settings file).
// Kinds alternate within a round, so a machine that gets busier or quieter during the run
// weighs on all three alike. The cashier runs from a copy of the build's program folder in a
// temporary folder, with a single-instance key of its own, so a cashier already running on
// this machine is left alone. Without $DISPLAY an Xvfb of its own is started.
//
// The clock starts just before fork and stops at the MapNotify of a top-level window whose
// _NET_WM_PID is the started process (the root window's substructure events are selected
// before the fork, so nothing is missed). The process is then killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// The pid a window's owner put in _NET_WM_PID, or 0.
long windowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success
        && data && format == 32 && count == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

// Kills the program; returns the processor time (user and system) it had used, in ms.
double stopProcess(pid_t pid)
{
    kill(-pid, SIGKILL);
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3
           + usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

struct Run {
    double wallMs = -1;   // fork to window mapped; negative: no window came
    double cpuMs = -1;    // processor time the program used until then
};

// Time from fork to the first mapped window of the program, and the processor time it
// used meanwhile (which a busy machine inflates far less than the time on the clock).
Run timeToWindow(Display *display, const std::string &program, const std::string &dir)
{
    XSync(display, True);   // drop events of earlier runs
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return Run();
    }
    if (pid == 0) {
        setsid();
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            close(null);
        }
        close(ConnectionNumber(display));
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }

    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            if (windowPid(display, event.xmap.window) == pid) {
                Run run;
                run.wallMs = nowMs() - start;
                run.cpuMs = stopProcess(pid);
                return run;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "%s ended before showing a window (status %d)\n", program.c_str(), status);
            return Run();
        }
        if (nowMs() - start > 30000) {
            fprintf(stderr, "%s showed no window within 30 s\n", program.c_str());
            stopProcess(pid);
            return Run();
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait = {0, 2000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
}

// Starts an Xvfb on a free display; returns its pid and sets DISPLAY.
pid_t startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
               "-nolisten", "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof number) - 1) {
        const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
        if (n <= 0 || memchr(number, '\n', got + n)) {
            got += n > 0 ? n : 0;
            break;
        }
        got += n;
    }
    close(fds[0]);
    if (got <= 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    const std::string display = std::string(":") + std::to_string(atoi(number));
    setenv("DISPLAY", display.c_str(), 1);
    return pid;
}

// The installation's settings as a new installation has them: only the single-instance key
// of this benchmark. A run adds what it writes itself (the default addresses), so a first
// start gets this file back.
void writeInstallSettings(const fs::path &home)
{
    std::ofstream ini(home / "cashier.ini", std::ios::trunc);
    ini << "[App]\nSharedMemoryKey=bench-startup-" << getpid() << "\n";
}

// The program folder of the build, without the tests, the tools and anything a run leaves.
void copyProgram(const fs::path &from, const fs::path &to)
{
    fs::create_directories(to / "assets");
    for (const fs::directory_entry &entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        const bool program = name == "cashier" || name.rfind("lib", 0) == 0
                             || name == "kolva_login_user" || name == "backoffice_seed.db";
        if (!program)
            continue;
        fs::copy(entry.path(), to / name,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    writeInstallSettings(to);
}

// Back to the state of a machine the program has never run on.
void makeFirstStart(const fs::path &home)
{
    for (const char *name : {"backoffice.db", "backoffice.db-wal", "backoffice.db-shm"})
        fs::remove(home / name);
    fs::remove_all(home / "assets");
    fs::create_directories(home / "assets");
    writeInstallSettings(home);
}

struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(const Run &run)
    {
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const fs::path binDir = fs::canonical("/proc/self/exe").parent_path();
    const std::string bare = (binDir / "bench_bare_window").string();
    if (!fs::exists(binDir / "cashier") || !fs::exists(bare)) {
        fprintf(stderr, "cashier and bench_bare_window must be built beside %s\n", argv[0]);
        return 1;
    }

    pid_t xvfb = 0;
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
        xvfb = startXvfb();
        if (xvfb <= 0) {
            fprintf(stderr, "no $DISPLAY and no Xvfb could be started\n");
            return 1;
        }
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "cannot open display %s\n", getenv("DISPLAY"));
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    char pattern[] = "/tmp/bench_startup_XXXXXX";
    const fs::path temp = mkdtemp(pattern);
    const fs::path existing = temp / "existing";
    const fs::path first = temp / "first";
    copyProgram(binDir, existing);
    copyProgram(binDir, first);
    const std::string existingExe = (existing / "cashier").string();
    const std::string firstExe = (first / "cashier").string();

    // Warm-up: the system's caches, and the existing data of the one copy.
    timeToWindow(display, bare, temp.string());
    const bool warm = timeToWindow(display, existingExe, existing.string()).wallMs > 0;

    Figures bareRuns, existingRuns, firstRuns;
    bool failed = !warm;
    for (int r = 0; r < rounds && !failed; ++r) {
        const Run b = timeToWindow(display, bare, temp.string());
        const Run e = timeToWindow(display, existingExe, existing.string());
        makeFirstStart(first);
        const Run f = timeToWindow(display, firstExe, first.string());
        failed = b.wallMs < 0 || e.wallMs < 0 || f.wallMs < 0;
        bareRuns.add(b);
        existingRuns.add(e);
        firstRuns.add(f);
    }

    XCloseDisplay(display);
    fs::remove_all(temp);
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    if (failed) {
        fprintf(stderr, "a run failed; no figures\n");
        return 1;
    }

    // The fastest run shows what a start costs when nothing else gets in the way; the
    // median, what it costs on this machine as it was during the run.
    printf("fork to window mapped, %d rounds, display %s\n\n", rounds, getenv("DISPLAY"));
    printf("%-28s %21s %21s %21s\n", "", "median to window", "fastest to window", "median processor");
    const double baseMedian = median(bareRuns.wall);
    const double baseFastest = fastest(bareRuns.wall);
    const double baseCpu = median(bareRuns.cpu);
    auto line = [=](const char *what, const Figures &f) {
        printf("%-28s %9.1f ms (%5.2fx) %9.1f ms (%5.2fx) %9.1f ms (%5.2fx)\n", what,
               median(f.wall), median(f.wall) / baseMedian, fastest(f.wall),
               fastest(f.wall) / baseFastest, median(f.cpu), median(f.cpu) / baseCpu);
    };
    line("bare Qt widgets window", bareRuns);
    line("login window, existing data", existingRuns);
    line("login window, first start", firstRuns);
    return 0;
}
