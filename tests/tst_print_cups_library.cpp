// The CUPS client library is loaded when the spooler is first asked, not with the program:
// it would otherwise be loaded, with the libraries it needs, at every start.
#include "Print/DriverPrint.h"
#include "PrintSeam.h"

#include <QFile>
#include <QtTest>

namespace {

bool cupsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libcups.so");
}

} // namespace

class TestPrintCupsLibrary : public QObject
{
    Q_OBJECT

private slots:
    void loadedOnFirstUse();
};

void TestPrintCupsLibrary::loadedOnFirstUse()
{
    QVERIFY(!cupsLoaded());
    PrintProbe::setSpooler(nullptr);
    const std::shared_ptr<Spooler> spooler = Spooler::instance();
    QVERIFY(!cupsLoaded());
    // Without a print server running the answers are empty; with one, they name printers.
    const QStringList printers = spooler->printerNames();
    const QString defaultPrinter = spooler->defaultPrinterName();
    QVERIFY(cupsLoaded());
    QVERIFY(defaultPrinter.isEmpty() || printers.contains(defaultPrinter));
}

QTEST_GUILESS_MAIN(TestPrintCupsLibrary)
#include "tst_print_cups_library.moc"
