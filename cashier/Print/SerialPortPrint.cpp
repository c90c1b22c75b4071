#include "SerialPortPrint.h"

#include "EscPos.h"
#include "PrinterPorts.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>
#include <QtDebug>

namespace {
// The time a port gets to take a chunk: 2400 baud is 240 bytes a second.
int writeBudgetMs(int bytes)
{
    return qMin(2000 + bytes * 5, PrinterPorts::ChunkBoundMs);
}
} // namespace

SerialPortPrint::SerialPortPrint(Answers *answers) : m_answers(answers)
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
    const PrinterPorts::PortList list = PrinterPorts::serialPorts();
    portNames = list.ports;
    portsConfigured = list.configured;
    qDebug() << "serial ports" << portNames << (portsConfigured ? "as configured" : "as listed");
}

void SerialPortPrint::initSerialPortPrint()
{
    for (const QString &name : qAsConst(portNames)) {
        if (name.isEmpty())
            continue;
        // A listed port that did not answer earlier in this job is not opened again.
        if (!portsConfigured && m_answers && !m_answers->value(name, true))
            continue;
        auto port = std::make_unique<QSerialPort>(name);
        if (!port->open(QIODevice::ReadWrite)) {
            qDebug() << "Can not open serialt" << name << port->errorString();
            if (!portsConfigured && m_answers)
                m_answers->insert(name, false);
            continue;
        }
        qDebug() << "Open Serial Port" << name;
        port->setBaudRate(QSerialPort::Baud2400);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        if (!portsConfigured) {
            bool answered = false;
            if (m_answers && m_answers->contains(name)) {
                answered = m_answers->value(name);
            } else {
                answered = answersStatus(*port);
                if (m_answers)
                    m_answers->insert(name, answered);
                qDebug() << "serial port" << name << (answered ? "answers as a printer" : "does not answer");
            }
            if (!answered) {
                port->close();
                continue;
            }
        }
        ports.push_back(std::move(port));
    }
}

bool SerialPortPrint::answersStatus(QSerialPort &port)
{
    port.clear(QSerialPort::AllDirections);
    const QByteArray request = PrinterPorts::statusRequest();
    if (port.write(request) != request.size())
        return false;
    QDeadlineTimer deadline(PrinterPorts::StatusAnswerMs);
    while (port.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!port.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    if (port.bytesAvailable() > 0 || port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        char byte = 0;
        if (port.getChar(&byte))
            return PrinterPorts::isPrinterStatus(byte);
    }
    return false;
}

bool SerialPortPrint::toSerialPortPrint(const QString &text, int code, bool skipCut)
{
    bool result = false;
    m_stalled = false;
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
        QThread *self = QThread::currentThread();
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
            // Bounded as a whole, and given up when the port stops taking bytes.
            QDeadlineTimer deadline(writeBudgetMs(bytes.size()));
            QDeadlineTimer stall(PrinterPorts::StallMs);
            qint64 left = port->bytesToWrite();
            while (left > 0 && !deadline.hasExpired() && !stall.hasExpired()
                   && !self->isInterruptionRequested()) {
                port->clearError();
                if (!port->waitForBytesWritten(100) && port->error() != QSerialPort::TimeoutError
                    && port->error() != QSerialPort::NoError)
                    break;
                const qint64 now = port->bytesToWrite();
                if (now < left)
                    stall.setRemainingTime(PrinterPorts::StallMs);
                left = now;
            }
            if (left == 0)
                result = true;
            else if (left < bytes.size())
                m_stalled = true;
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
