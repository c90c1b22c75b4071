#include "PrinterPorts.h"

#include "AppProperty.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

QStringList parallelPorts()
{
    bool present = false;
    const QStringList entries = readList("ParallelPorts", &present);
    return expand(present ? entries : QStringList{QStringLiteral("/dev/lp*")});
}

QStringList serialPorts()
{
    bool present = false;
    const QStringList entries = readList("SerialPorts", &present);
    if (present)
        return expand(entries);
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    return ports;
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
    const qint64 budget = qint64(perByteMs) * bytes.size() + constantMs;
    QDeadlineTimer deadline(budget);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        pollfd pfd{m_fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, int(qMin<qint64>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
            break;
    }
    return done;
}

} // namespace PrinterPorts
