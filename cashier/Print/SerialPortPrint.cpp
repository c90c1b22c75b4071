#include "SerialPortPrint.h"

#include "EscPos.h"
#include "PrinterPorts.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QtDebug>

namespace {
// The time a port gets to take a chunk: 2400 baud is 240 bytes a second.
int writeBudgetMs(int bytes)
{
    return 2000 + bytes * 5;
}
} // namespace

SerialPortPrint::SerialPortPrint()
{
    getAllSerialPortPrint();
}

SerialPortPrint::~SerialPortPrint()
{
    for (auto &port : ports)
        if (port->isOpen())
            port->close();
}

void SerialPortPrint::getAllSerialPortPrint()
{
    portNames = PrinterPorts::serialPorts();
    qDebug() << "serial ports" << portNames;
}

void SerialPortPrint::initSerialPortPrint()
{
    for (const QString &name : qAsConst(portNames)) {
        if (name.isEmpty())
            continue;
        auto port = std::make_unique<QSerialPort>(name);
        if (!port->open(QIODevice::ReadWrite)) {
            qDebug() << "Can not open serialt" << name << port->errorString();
            continue;
        }
        qDebug() << "Open Serial Port" << name;
        port->setBaudRate(QSerialPort::Baud2400);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        ports.push_back(std::move(port));
    }
}

bool SerialPortPrint::toSerialPortPrint(const QString &text, int code, bool skipCut)
{
    bool result = false;
    try {
        initSerialPortPrint();
        QByteArray bytes;
        if (code == 1) {
            bytes = EscPos::text(text);
            if (text.size() > 30)
                bytes += EscPos::cut();
        } else if (!(code == 3 && skipCut)) {
            bytes = EscPos::reset() + EscPos::payload(text, code);
        }
        for (auto &port : ports) {
            qDebug() << "comprint" << port->portName();
            if (bytes.isEmpty()) {
                result = true;
                continue;
            }
            if (port->write(bytes) != bytes.size()) {
                port->close();
                continue;
            }
            QDeadlineTimer deadline(writeBudgetMs(bytes.size()));
            while (port->bytesToWrite() > 0 && !deadline.hasExpired())
                if (!port->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                    break;
            if (port->bytesToWrite() == 0)
                result = true;
            port->close();
        }
    } catch (const QString &error) {
        qCritical() << "SerialPortPrint Error" << error;
    }
    for (auto &port : ports)
        if (port->isOpen())
            port->close();
    ports.clear();
    qDebug() << "SerialPortPrint end" << result;
    return result;
}
