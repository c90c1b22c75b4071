#include "ParallelPortPrint.h"

#include "EscPos.h"
#include "PrinterPorts.h"

#include <QtDebug>

namespace {
constexpr int PerByteMs = 50;
constexpr int ConstantMs = 2000;
} // namespace

ParallelPortPrint::ParallelPortPrint()
{
    getAllParallelPort();
}

void ParallelPortPrint::getAllParallelPort()
{
    const PrinterPorts::PortList list = PrinterPorts::parallelPorts();
    portNames = list.ports;
    portsConfigured = list.configured;
    qDebug() << "parallel ports" << portNames << (portsConfigured ? "as configured" : "as listed");
}

bool ParallelPortPrint::toParallelPortPrint(const QString &text, int code)
{
    printMode = code;
    m_stalled = false;
    bool result = false;
    try {
        for (const QString &port : qAsConst(portNames)) {
            if (port.isEmpty())
                continue;
            if (!portsConfigured) {
                const int status = PrinterPorts::SystemPorts::current()->parallelStatus(port);
                if (status < 0 || !(status & PrinterPorts::ParallelSelected)) {
                    qDebug() << "parallel port" << port << "has no selected device" << status;
                    continue;
                }
            }
            if (writePrint(port, text))
                result = true;
        }
    } catch (const QString &error) {
        qCritical() << "ParallelPrint Error" << error;
    }
    return result;
}

bool ParallelPortPrint::writePrint(const QString &port, const QString &text)
{
    PrinterPorts::DeviceFile device(port);
    if (!device.isOpen()) {
        qDebug() << "open port:" << port << "faild";
        return false;
    }
    if (device.write(EscPos::reset(), PerByteMs, ConstantMs) <= 0) {
        qDebug() << "WARING: CAN'T FIND PRINTER";
        return false;
    }
    if (printMode == 2)
        qDebug() << "pppp begin";
    const QByteArray bytes = EscPos::payload(text, printMode);
    const qint64 taken = device.write(bytes, PerByteMs, ConstantMs);
    if (taken > 0 && taken < bytes.size())
        m_stalled = true;
    return taken == bytes.size();
}
