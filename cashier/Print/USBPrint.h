#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace PrinterPorts { class DeviceFile; }

// USB receipt printers (the printer class devices, /dev/usb/lp* unless cashier.ini names
// others). A chunk counts as printed only when a printer took all its bytes.
class USBPrint
{
public:
    struct DataInfo {
        QByteArray path;
        int baudRate = 9600;
        int dataBits = 8;
        int parity = 0;
        int stopBits = 0;
    };

    USBPrint();
    ~USBPrint();

    bool USBPrinter(const QString &text, int code);
    // Opens the printer and writes the greeting; nonzero when the greeting was taken.
    int InitPort(DataInfo &info);
    bool OnWriteData(const QString &text);
    // A printer took part of the chunk and then stopped taking bytes.
    bool stalled() const { return m_stalled; }

private:
    bool m_stalled = false;
    std::unique_ptr<PrinterPorts::DeviceFile> portHandle;
    int printMode = 1;
};
