#pragma once

#include <QString>
#include <QStringList>

// Parallel receipt printers (the system's ports that report a selected device, unless
// cashier.ini names the ports). A chunk counts as printed when any port took all its bytes.
class ParallelPortPrint
{
public:
    ParallelPortPrint();
    void getAllParallelPort();
    bool toParallelPortPrint(const QString &text, int code);
    bool writePrint(const QString &port, const QString &text);
    // A printer took part of the chunk and then stopped taking bytes.
    bool stalled() const { return m_stalled; }

private:
    QStringList portNames;
    bool portsConfigured = false;
    bool m_stalled = false;
    int printMode = 1;
};
