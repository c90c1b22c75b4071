#include "USBPrint.h"

#include "EscPos.h"
#include "PrinterPorts.h"

#include <QFile>
#include <QtDebug>

namespace {
// Write time-outs of a USB printer: per byte and on top.
constexpr int PerByteMs = 100;
constexpr int ConstantMs = 100;
} // namespace

USBPrint::USBPrint() = default;
USBPrint::~USBPrint() = default;

bool USBPrint::USBPrinter(const QString &text, int code)
{
    printMode = code;
    m_stalled = false;
    bool result = false;
    qDebug() << "USBPrint begin";
    try {
        for (const QString &path : PrinterPorts::usbPrinters()) {
            DataInfo info;
            info.path = QFile::encodeName(path);
            if (InitPort(info) == 0) {
                qDebug() << "USBPrint: cannot open" << path;
                portHandle.reset();
                continue;
            }
            qDebug() << "begin print" << path;
            if (OnWriteData(text))
                result = true;
            portHandle.reset();
        }
    } catch (const QString &error) {
        qCritical() << "USBPrint Error" << error;
        portHandle.reset();
    }
    qDebug() << "USBPrint end" << result;
    return result;
}

int USBPrint::InitPort(DataInfo &info)
{
    // The line settings of DataInfo belong to serial-style devices; a USB printer class
    // device has none, so they are kept for the log only.
    portHandle = std::make_unique<PrinterPorts::DeviceFile>(QFile::decodeName(info.path));
    if (!portHandle->isOpen())
        return 0;
    const QByteArray hello = EscPos::greeting();
    return portHandle->write(hello, PerByteMs, ConstantMs) == hello.size() ? 1 : 0;
}

bool USBPrint::OnWriteData(const QString &text)
{
    if (!portHandle || !portHandle->isOpen())
        return false;
    if (portHandle->write(EscPos::reset(), PerByteMs, ConstantMs) <= 0) {
        qDebug() << "WARING: CAN'T FIND PRINTER";
        return false;
    }
    if (printMode == 3)
        qDebug() << "Cut paper";
    const QByteArray bytes = EscPos::payload(text, printMode);
    const qint64 taken = portHandle->write(bytes, PerByteMs, ConstantMs);
    if (taken > 0 && taken < bytes.size())
        m_stalled = true;
    const bool whole = taken == bytes.size();
    qDebug() << "print return" << whole;
    return whole;
}
