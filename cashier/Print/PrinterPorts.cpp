#include "PrinterPorts.h"

#include "AppProperty.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <mutex>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrinterPorts {

namespace {

// nullopt-like: `present` false when the key is missing, so the default applies.
QStringList readList(const char *key, bool *present)
{
    QSettings settings(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")),
                       QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("Printer"));
    *present = settings.contains(QLatin1String(key));
    QStringList entries;
    if (*present)
        for (const QString &entry : settings.value(QLatin1String(key)).toStringList())
            if (!entry.trimmed().isEmpty())
                entries << entry.trimmed();
    return entries;
}

} // namespace

QStringList expand(const QStringList &entries)
{
    QCollator numeric;
    numeric.setNumericMode(true);
    QStringList result;
    for (const QString &entry : entries) {
        if (!entry.contains(QLatin1Char('*')) && !entry.contains(QLatin1Char('?'))
            && !entry.contains(QLatin1Char('['))) {
            result << entry;
            continue;
        }
        const QFileInfo info(entry);
        const QDir dir(info.path());
        QStringList names = dir.entryList(QStringList{info.fileName()},
                                          QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(),
                  [&](const QString &a, const QString &b) { return numeric.compare(a, b) < 0; });
        for (const QString &name : names)
            result << dir.filePath(name);
    }
    return result;
}

QStringList usbPrinters()
{
    bool present = false;
    const QStringList entries = readList("UsbPrinters", &present);
    return expand(present ? entries : QStringList{QStringLiteral("/dev/usb/lp*")});
}

PortList parallelPorts()
{
    PortList list;
    const QStringList entries = readList("ParallelPorts", &list.configured);
    list.ports = list.configured ? expand(entries) : SystemPorts::current()->parallelPorts();
    return list;
}

PortList serialPorts()
{
    PortList list;
    const QStringList entries = readList("SerialPorts", &list.configured);
    list.ports = list.configured ? expand(entries) : SystemPorts::current()->serialPorts();
    return list;
}

QByteArray statusRequest()
{
    return QByteArray("\x10\x04\x01", 3);
}

bool isPrinterStatus(char byte)
{
    return (static_cast<unsigned char>(byte) & 0x93) == 0x12;
}

namespace {
std::mutex systemPortsMutex;
std::shared_ptr<SystemPorts> &systemPortsSlot()
{
    static std::shared_ptr<SystemPorts> slot;
    return slot;
}
} // namespace

SystemPorts::~SystemPorts() = default;

QStringList SystemPorts::serialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    return ports;
}

QStringList SystemPorts::parallelPorts()
{
    return expand(QStringList{QStringLiteral("/dev/lp*")});
}

int SystemPorts::parallelStatus(const QString &port)
{
    const int fd = ::open(QFile::encodeName(port).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int status = 0;
    const int result = ::ioctl(fd, LPGETSTATUS, &status);
    ::close(fd);
    return result == 0 ? status : -1;
}

std::shared_ptr<SystemPorts> SystemPorts::current()
{
    std::lock_guard<std::mutex> lock(systemPortsMutex);
    if (!systemPortsSlot())
        systemPortsSlot() = std::make_shared<SystemPorts>();
    return systemPortsSlot();
}

void SystemPorts::install(std::shared_ptr<SystemPorts> ports)
{
    std::lock_guard<std::mutex> lock(systemPortsMutex);
    systemPortsSlot() = std::move(ports);
}

DeviceFile::DeviceFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return;
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (S_ISREG(st.st_mode))
        flags |= O_APPEND;
    m_fd = ::open(native.constData(), flags);
}

DeviceFile::~DeviceFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 DeviceFile::write(const QByteArray &bytes, int perByteMs, int constantMs)
{
    if (m_fd < 0)
        return 0;
    // The per-byte allowance of a long chunk adds up to minutes; a printer that takes
    // nothing for a while has stopped, and the thread may be asked to end (quitting).
    const qint64 budget = qMin<qint64>(qint64(perByteMs) * bytes.size() + constantMs, ChunkBoundMs);
    QDeadlineTimer deadline(budget);
    QDeadlineTimer stall(StallMs);
    QThread *self = QThread::currentThread();
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            stall.setRemainingTime(StallMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        const qint64 left = qMin(deadline.remainingTime(), stall.remainingTime());
        if (left == 0 || self->isInterruptionRequested())
            break;
        pollfd pfd{m_fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, int(qMin<qint64>(left, 100)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
            break;
    }
    return done;
}

} // namespace PrinterPorts
