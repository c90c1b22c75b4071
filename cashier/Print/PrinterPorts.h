#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "TestSeam.h"

class Print;

// Where the receipt printers are. Read for every chunk from "cashier.ini" in the program's
// folder, group [Printer], so a printer plugged in (or a setting changed) counts at once:
//   UsbPrinters    paths or glob patterns, default /dev/usb/lp*
//   ParallelPorts  paths or glob patterns, default the parallel ports the system has
//   SerialPorts    paths or glob patterns, default every port the system lists
// A key present but empty means none. Patterns expand in numeric order (lp2 before lp10).
// Any existing file may stand in for a printer; a regular file is appended to.
//
// Ports the store names are used as given. A port only the system lists may be anything
// (a scale's USB-serial adapter, a modem, an empty socket), so it counts as a receipt
// printer only when it says so: a serial port answers the printer's status request, a
// parallel port reports a selected device.
namespace PrinterPorts {

// No byte taken for this long: the printer has stopped, its chunk is given up.
constexpr int StallMs = 3000;
// The longest any one chunk may take to reach a printer, however slowly it trickles.
constexpr int ChunkBoundMs = 60000;
// How long a listed serial port gets to answer the status request.
constexpr int StatusAnswerMs = 500;

// The ports of one kind and whether the store named them.
struct PortList {
    QStringList ports;
    bool configured = false;
};

QStringList usbPrinters();
PortList parallelPorts();
PortList serialPorts();
QStringList expand(const QStringList &entries);

// The parallel-port status bit of a selected (on-line) device.
constexpr int ParallelSelected = 0x10;
// The real-time status request (DLE EOT 1) and whether a reply byte is a printer's status:
// bits 1 and 4 set, 0 and 7 clear (an echo of the request is not).
QByteArray statusRequest();
bool isPrinterStatus(char byte);

// What the system says about its ports.
class SystemPorts
{
public:
    virtual ~SystemPorts();
    virtual QStringList serialPorts();
    virtual QStringList parallelPorts();
    // The port's status byte (LPGETSTATUS), or -1 when it cannot be read.
    virtual int parallelStatus(const QString &port);

    static std::shared_ptr<SystemPorts> current();

private:
    friend struct ::TestSeam<Print>;
    static void install(std::shared_ptr<SystemPorts> ports);
};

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
    // allows (at most ChunkBoundMs, and never longer than StallMs without progress, and not
    // once the calling thread is asked to stop); returns the number of bytes taken.
    qint64 write(const QByteArray &bytes, int perByteMs, int constantMs);

private:
    int m_fd = -1;
};

} // namespace PrinterPorts
