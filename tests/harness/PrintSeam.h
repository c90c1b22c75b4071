#pragma once

// The tests' and the benchmark's view of the print thread (see TestSeam.h): a Print whose
// receipt steps and receipt state can be run and read without a thread, and the places a
// test puts its own spooler, its own system ports and a shorter picture pause.
#include "Print/DriverPrint.h"
#include "Print/Print.h"
#include "Print/PrinterPorts.h"
#include "TestSeam.h"

#include <functional>
#include <memory>

template <>
struct TestSeam<Print> : Print
{
    using Print::printType;
    using Print::bills;
    using Print::currentBill;
    using Print::billType;
    using Print::content;
    using Print::imageLines;
    using Print::conditionalBlocks;
    using Print::centerBlocks;
    using Print::printSet;
    using Print::barcodeFiles;

    using Print::printBills;
    using Print::fillTemplate;
    using Print::prepareReceipt;
    using Print::receiptChunks;
    using Print::getPrintTemplateContent;
    using Print::localTemplatePath;
    using Print::replaceField;
    using Print::resolveIfNotNull;
    using Print::regexCaptureAll;
    using Print::textWidth;
    using Print::spacesFor;
    using Print::padAmount;
    using Print::padTo;
    using Print::centerLine;
    using Print::formatMoney;
    using Print::formatCount;
    using Print::formatPercent;
    using Print::fillSaleTemplate;
    using Print::fillSaleReturnTemplate;
    using Print::fillClientPayTemplate;
    using Print::fillCouponTemplate;
    using Print::fillShiftTemplate;
    using Print::convertStyleTags;
    using Print::alignCenterTags;
    using Print::BeautifyTempcontent;
    using Print::beginPrint;

    // What quitting the program does to the object (the handler of aboutToQuit).
    void finishAtQuit() { finishWithin(QuitWaitMs, "at quit"); }

    static void setPictureSettleMs(int ms) { s_pictureSettleMs = ms; }
    // nullptr: back to CUPS.
    static void setSpooler(std::shared_ptr<Spooler> spooler) { Spooler::setInstance(std::move(spooler)); }
    // nullptr: back to the system's own.
    static void setSystemPorts(std::shared_ptr<PrinterPorts::SystemPorts> ports)
    {
        PrinterPorts::SystemPorts::install(std::move(ports));
    }
};

using PrintProbe = TestSeam<Print>;
