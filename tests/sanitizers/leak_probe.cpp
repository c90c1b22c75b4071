// Leaks one object of the project's own on purpose. scripts/sanitize.sh runs it under the
// suite's leak suppressions and fails unless the leak check reports that object, and only
// that one: a suppression wide enough to hide the project's own leaks (a line that matches
// every QObject's private part also keeps alive the object it points back to) fails the
// run, and so does a Qt leak the suppressions no longer cover. Built like the tests: an
// application on the offscreen screen with a window shown, so Qt leaks what it leaks in them.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace {

// A parentless QObject subclass of the program's kind, with a private part of Qt's making.
class LeakProbe : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

LeakProbe *volatile lastProbe = nullptr;

__attribute__((noinline)) void leakOneObject()
{
    lastProbe = new LeakProbe;
    lastProbe = nullptr;
}

// Overwrites the stack the leak was made on: a stale copy of the pointer there would count
// as a reference and hide the leak.
__attribute__((noinline)) void clearStack()
{
    volatile char area[16384];
    std::memset(const_cast<char *>(area), 0, sizeof area);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 200);
    window.show();
    // Made in the event loop, as the program's objects are: the allocation's stack runs
    // through Qt's and GLib's dispatching, which the suppressions must not match either.
    QTimer::singleShot(0, &app, [] {
        leakOneObject();
        QCoreApplication::quit();
    });
    app.exec();
    clearStack();
    return 0;
}

#include "leak_probe.moc"
