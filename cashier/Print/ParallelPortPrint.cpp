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
    portNames = PrinterPorts::parallelPorts();
    qDebug() << "parallel ports" << portNames;
}

bool ParallelPortPrint::toParallelPortPrint(const QString &text, int code)
{
    printMode = code;
    bool result = false;
    try {
        for (const QString &port : qAsConst(portNames))
            if (!port.isEmpty() && writePrint(port, text))
                result = true;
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
    return device.write(bytes, PerByteMs, ConstantMs) == bytes.size();
}
