#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSerialPort;

// Serial receipt printers (2400 baud, 8N1, no flow control). The ports are made on the
// calling (print) thread, opened for one chunk and closed again.
class SerialPortPrint
{
public:
    // Which listed ports answered the status request, kept by the print thread for one
    // job so each port is asked once per job, not per chunk.
    using Answers = QHash<QString, bool>;

    explicit SerialPortPrint(Answers *answers = nullptr);
    ~SerialPortPrint();
    void getAllSerialPortPrint();
    void initSerialPortPrint();
    // Text: its bytes, then a cut when it is longer than 30 characters. Pictures, cuts and
    // the drawer kick: the bytes a USB printer gets. skipCut: the cut already went out
    // with the text before it, so a cut chunk only counts the printers as reached.
    bool toSerialPortPrint(const QString &text, int code = 1, bool skipCut = false);
    // A printer took part of the chunk and then stopped taking bytes.
    bool stalled() const { return m_stalled; }

private:
    bool answersStatus(QSerialPort &port);

    std::vector<std::unique_ptr<QSerialPort>> ports;
    QStringList portNames;
    bool portsConfigured = false;
    Answers *m_answers = nullptr;
    bool m_stalled = false;
};
