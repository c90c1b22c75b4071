#pragma once

#include <QString>
#include <QStringList>

// Parallel receipt printers (/dev/lp* unless cashier.ini names others). A chunk counts as
// printed when any port took all its bytes.
class ParallelPortPrint
{
public:
    ParallelPortPrint();
    void getAllParallelPort();
    bool toParallelPortPrint(const QString &text, int code);
    bool writePrint(const QString &port, const QString &text);

private:
    QStringList portNames;
    int printMode = 1;
};
