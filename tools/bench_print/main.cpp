// How long the print thread takes to turn a sale of 100 product lines into printer bytes:
// template (through the request broker), fill, mark-up, layout and ESC/POS encoding, as
// Print::printBills does for one receipt; then the same receipt sent through the USB
// transport to a file standing in for the printer. Printed beside the time the paper
// itself takes at 150 mm/s.
#include "AppProperty.h"
#include "MainControl.h"
#include "Print/EscPos.h"
#include "Print/Print.h"
#include "PrintSeam.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

QJsonObject longSale(int lines)
{
    QJsonArray products;
    for (int i = 0; i < lines; ++i) {
        const double price = 1.5 + i % 17;
        const double count = 1 + i % 3;
        products.append(QJsonObject{{"ProductName", i % 5 == 0 ? QStringLiteral("进口特级初榨橄榄油礼盒装")
                                                                : QStringLiteral("商品%1").arg(i)},
                                    {"UnitName1", i % 4 == 0 ? QStringLiteral("瓶") : QString()},
                                    {"SaleRemark", i % 10 == 9 ? QStringLiteral("【赠品】") : QString()},
                                    {"BarCode", QStringLiteral("69012345%1").arg(i, 5, 10, QLatin1Char('0'))},
                                    {"SalePrice", price},
                                    {"DiscountRate", 100},
                                    {"SaleCount", count},
                                    {"SaleAmt", price * count},
                                    {"DiscountPrice", price}});
    }
    return QJsonObject{{"BillType", 1},
                       {"PrintSet", QJsonObject{{"WidthType", 2}, {"TopTitle", "示例便利店"},
                                                {"BottomTitle", "多谢惠顾  欢迎下次再次光临"}}},
                       {"SaleNo", "XSD201603010001"},
                       {"CreateDate", "2016-03-01T10:31:05"},
                       {"ClientCode", "VIP0007"},
                       {"ClientName", "李四"},
                       {"TotalPoints", 1000},
                       {"AllIntegral", 5000},
                       {"ClientBalance", 80},
                       {"ProductCount", 200},
                       {"SaleAmt", 1234.5},
                       {"FAReceAmt", 1234.5},
                       {"DiscountRate", 100},
                       {"payType", "1"},
                       {"CashAmt", 1234.5},
                       {"ProductList", products}};
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(p * double(v.size()))));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    QTemporaryDir home;
    AppProperty::HomeDir = home.path();
    AppProperty::userLoginInfo->UserName = QStringLiteral("张三");
    AppProperty::userLoginInfo->UserLoginName = QStringLiteral("store001:1001");
    // The store has no template of its own: the broker answers at once, as the embedded
    // back office does for a store without one.
    const QString noTemplate = StringUtil::QJsonToQString(
        {{"IsSuccess", true}, {"Data", QJsonObject{{"HasData", false}}}});
    MainControl::setChannel([&](const QString &, const QString &, const QString &, const QString &) {
        return noTemplate;
    });

    const QJsonObject bill = longSale(100);
    PrintProbe print;
    std::vector<double> build;
    int bytes = 0;
    int paperLines = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        print.prepareReceipt(bill);
        QByteArray out;
        for (const auto &chunk : print.receiptChunks())
            out += EscPos::reset() + EscPos::payload(chunk.first, chunk.second);
        build.push_back(t.nsecsElapsed() / 1e6);
        bytes = out.size();
        paperLines = print.content.count(QLatin1Char('\n'));
    }

    // The same receipt through the USB transport into a file printer.
    const QString file = home.filePath(QStringLiteral("usb-lp0"));
    // Only an existing file stands in for a printer.
    QFile(file).open(QIODevice::WriteOnly);
    QSettings ini(home.filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Printer/UsbPrinters"), file);
    ini.setValue(QStringLiteral("Printer/ParallelPorts"), QString());
    ini.setValue(QStringLiteral("Printer/SerialPorts"), QString());
    ini.sync();
    std::vector<double> sent;
    for (int i = 0; i < runs / 4 + 1; ++i) {
        QElapsedTimer t;
        t.start();
        print.prepareReceipt(bill);
        for (const auto &chunk : print.receiptChunks())
            print.beginPrint(chunk.first, chunk.second);
        sent.push_back(t.nsecsElapsed() / 1e6);
    }

    const double paperMs = paperLines * 4.23 / 150.0 * 1000.0;
    QTextStream(stdout) << "sale receipt, 100 product lines, 80 mm: " << bytes << " bytes, " << paperLines
                        << " printed lines\n"
                        << "bytes made (" << build.size() << " runs): median " << percentile(build, 0.5)
                        << " ms, p99 " << percentile(build, 0.99) << " ms, max " << percentile(build, 1.0)
                        << " ms\n"
                        << "sent to a file printer (" << sent.size() << " runs): median " << percentile(sent, 0.5)
                        << " ms, p99 " << percentile(sent, 0.99) << " ms\n"
                        << "paper at 150 mm/s (" << paperLines << " lines x 4.23 mm): " << paperMs << " ms\n";
    MainControl::setChannel({});
    return 0;
}
