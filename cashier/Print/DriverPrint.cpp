#include "DriverPrint.h"

#include <QMutex>
#include <QtDebug>

#include <cups/cups.h>

namespace {

class CupsSpooler : public Spooler
{
public:
    QStringList printerNames() override
    {
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        QStringList names;
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance)
                names << QString::fromUtf8(dests[i].name);
        cupsFreeDests(count, dests);
        return names;
    }

    QString defaultPrinterName() override
    {
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return QString();
        const QString name = QString::fromUtf8(dest->name);
        cupsFreeDests(1, dest);
        return name;
    }

    bool printRaw(const QString &printer, const QByteArray &data, const QString &title) override
    {
        const QByteArray name = printer.toUtf8();
        cups_option_t *options = nullptr;
        int optionCount = cupsAddOption("raw", "true", 0, &options);
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.toUtf8().constData(),
                                      optionCount, options);
        cupsFreeOptions(optionCount, options);
        if (job <= 0) {
            qDebug() << "StartDocPrinter" << cupsLastErrorString();
            return false;
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "receipt", CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            qDebug() << "StartPagePrinter" << cupsLastErrorString();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
            return false;
        }
        bool ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size()))
                  == HTTP_STATUS_CONTINUE;
        if (!ok)
            qDebug() << "WritePrinter" << cupsLastErrorString();
        // Finishing also closes the job when a write failed, so no job is left open.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
            ok = false;
        return ok;
    }
};

QMutex spoolerMutex;
std::shared_ptr<Spooler> &spoolerSlot()
{
    static std::shared_ptr<Spooler> slot;
    return slot;
}

} // namespace

Spooler::~Spooler() = default;

std::shared_ptr<Spooler> Spooler::instance()
{
    QMutexLocker lock(&spoolerMutex);
    if (!spoolerSlot())
        spoolerSlot() = std::make_shared<CupsSpooler>();
    return spoolerSlot();
}

void Spooler::setInstance(std::shared_ptr<Spooler> spooler)
{
    QMutexLocker lock(&spoolerMutex);
    spoolerSlot() = std::move(spooler);
}

QString defaultPrinterName()
{
    return Spooler::instance()->defaultPrinterName();
}

bool DriverPrint::toDriverPrint(const QString &printerName, const QByteArray &data)
{
    return Print(printerName, data);
}

bool DriverPrint::Print(const QString &printer, const QByteArray &data)
{
    return Spooler::instance()->printRaw(printer, data, QStringLiteral("My PrintJob"));
}
