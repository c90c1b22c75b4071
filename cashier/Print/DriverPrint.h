#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "TestSeam.h"

class Print;

// The print spooler as printing needs it: the printers it knows, its default printer and
// raw jobs. The program talks to CUPS; tests put a fake in its place.
class Spooler
{
public:
    virtual ~Spooler();
    // Local printers and connected ones, in a stable order, as UTF-8 names.
    virtual QStringList printerNames() = 0;
    // Empty when there is none.
    virtual QString defaultPrinterName() = 0;
    // One raw job of the whole byte array (zero bytes included); true when it was accepted.
    virtual bool printRaw(const QString &printer, const QByteArray &data, const QString &title) = 0;

    static std::shared_ptr<Spooler> instance();

private:
    friend struct ::TestSeam<Print>;
    // Replaces the spooler for the whole program (nullptr: back to CUPS).
    static void setInstance(std::shared_ptr<Spooler> spooler);
};

// The default printer's name, or empty.
QString defaultPrinterName();

// Raw jobs to a spooler printer.
class DriverPrint
{
public:
    bool toDriverPrint(const QString &printerName, const QByteArray &data);
    bool Print(const QString &printer, const QByteArray &data);
};
