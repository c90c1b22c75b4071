#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where the receipt printers are. Read for every chunk from "cashier.ini" in the program's
// folder, group [Printer], so a printer plugged in (or a setting changed) counts at once:
//   UsbPrinters    paths or glob patterns, default /dev/usb/lp*
//   ParallelPorts  paths or glob patterns, default /dev/lp*
//   SerialPorts    paths or glob patterns, default every port the system lists
// A key present but empty means none. Patterns expand in numeric order (lp2 before lp10).
// Any existing file may stand in for a printer; a regular file is appended to.
namespace PrinterPorts {

QStringList usbPrinters();
QStringList parallelPorts();
QStringList serialPorts();
QStringList expand(const QStringList &entries);

// A device file opened for writing without blocking (appending when it is a regular file),
// closed by the destructor on every path.
class DeviceFile
{
public:
    explicit DeviceFile(const QString &path);
    ~DeviceFile();
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;
    bool isOpen() const { return m_fd >= 0; }
    // Writes the bytes, waiting for the device as long as perByteMs * size + constantMs
    // allows; returns the number of bytes the device took.
    qint64 write(const QByteArray &bytes, int perByteMs, int constantMs);

private:
    int m_fd = -1;
};

} // namespace PrinterPorts
