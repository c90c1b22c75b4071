#include "DriverPrint.h"

#include <mutex>
#include <QtDebug>

#include <type_traits>

#include <cups/cups.h>
#include <dlfcn.h>

namespace {

// The CUPS client library, loaded on first use: linked in, it and the thirty-odd libraries
// it needs (TLS, Kerberos, service discovery) would be loaded at every start of the
// program, before the login window, for the few moments a day something is printed.
struct CupsLibrary {
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob2 = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    // Null when the library or one of its functions is missing (logged once).
    static const CupsLibrary *get()
    {
        static const CupsLibrary *const loaded = load();
        return loaded;
    }

private:
    static const CupsLibrary *load()
    {
        void *handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qCritical() << "CUPS client library not available:" << dlerror();
            return nullptr;
        }
        auto *lib = new CupsLibrary;   // kept for the whole run, as the library is
        bool complete = true;
        auto resolve = [handle, &complete](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (!function) {
                qCritical() << "CUPS client library without" << name;
                complete = false;
            }
        };
        resolve(lib->getDests2, "cupsGetDests2");
        resolve(lib->getNamedDest, "cupsGetNamedDest");
        resolve(lib->freeDests, "cupsFreeDests");
        resolve(lib->addOption, "cupsAddOption");
        resolve(lib->freeOptions, "cupsFreeOptions");
        resolve(lib->createJob, "cupsCreateJob");
        resolve(lib->startDocument, "cupsStartDocument");
        resolve(lib->writeRequestData, "cupsWriteRequestData");
        resolve(lib->finishDocument, "cupsFinishDocument");
        resolve(lib->cancelJob2, "cupsCancelJob2");
        resolve(lib->lastErrorString, "cupsLastErrorString");
        if (!complete) {
            delete lib;
            return nullptr;
        }
        return lib;
    }
};

class CupsSpooler : public Spooler
{
public:
    QStringList printerNames() override
    {
        const CupsLibrary *cups = CupsLibrary::get();
        if (!cups)
            return QStringList();
        cups_dest_t *dests = nullptr;
        const int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
        QStringList names;
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance)
                names << QString::fromUtf8(dests[i].name);
        cups->freeDests(count, dests);
        return names;
    }

    QString defaultPrinterName() override
    {
        const CupsLibrary *cups = CupsLibrary::get();
        if (!cups)
            return QString();
        cups_dest_t *dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return QString();
        const QString name = QString::fromUtf8(dest->name);
        cups->freeDests(1, dest);
        return name;
    }

    bool printRaw(const QString &printer, const QByteArray &data, const QString &title) override
    {
        const CupsLibrary *cups = CupsLibrary::get();
        if (!cups)
            return false;
        const QByteArray name = printer.toUtf8();
        cups_option_t *options = nullptr;
        int optionCount = cups->addOption("raw", "true", 0, &options);
        const int job = cups->createJob(CUPS_HTTP_DEFAULT, name.constData(), title.toUtf8().constData(),
                                        optionCount, options);
        cups->freeOptions(optionCount, options);
        if (job <= 0) {
            qDebug() << "StartDocPrinter" << cups->lastErrorString();
            return false;
        }
        if (cups->startDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "receipt", CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            qDebug() << "StartPagePrinter" << cups->lastErrorString();
            cups->cancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
            return false;
        }
        bool ok = cups->writeRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size()))
                  == HTTP_STATUS_CONTINUE;
        if (!ok)
            qDebug() << "WritePrinter" << cups->lastErrorString();
        // Finishing also closes the job when a write failed, so no job is left open.
        if (cups->finishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
            ok = false;
        return ok;
    }
};

std::mutex spoolerMutex;
std::shared_ptr<Spooler> &spoolerSlot()
{
    static std::shared_ptr<Spooler> slot;
    return slot;
}

} // namespace

Spooler::~Spooler() = default;

std::shared_ptr<Spooler> Spooler::instance()
{
    std::lock_guard<std::mutex> lock(spoolerMutex);
    if (!spoolerSlot())
        spoolerSlot() = std::make_shared<CupsSpooler>();
    return spoolerSlot();
}

void Spooler::setInstance(std::shared_ptr<Spooler> spooler)
{
    std::lock_guard<std::mutex> lock(spoolerMutex);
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
