#pragma once

#include <memory>
// Shared by the receipt tests: a logged-in cashier, the sample receipts of the golden
// files, golden-file comparison and a spooler that records its jobs.

#include "AppProperty.h"
#include "Print/DriverPrint.h"
#include "Print/Print.h"
#include "PrintSeam.h"
#include "ScriptedBackOffice.h"
#include "SourceTree.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <mutex>
#include <QSettings>
#include <QtTest>

namespace PrintFixture {

inline void logIn()
{
    UserLoginInfo *user = AppProperty::userLoginInfo;
    user->ContactId = QStringLiteral("c-001");
    user->ContactName = QStringLiteral("示例便利店");
    user->SOBId = QStringLiteral("sob-001");
    user->UserId = QStringLiteral("u-1001");
    user->DeviceId = QStringLiteral("d-01");
    user->UserName = QStringLiteral("张三");
    user->UserLoginName = QStringLiteral("store001:1001");
    AppProperty::PriceDecimalDigits = 2;
    AppProperty::IsManyStores = QStringLiteral("0");
}

// The store has no templates of its own: every receipt prints the built-in one.
inline void noStoreTemplates(ScriptedBackOffice &office)
{
    office.on(wire::request::GetPrintTemplate.method,
              QJsonObject{{wire::SuccessKey, true},
                          {wire::DataKey, QJsonObject{{QStringLiteral("HasData"), false}}}});
}

inline QJsonObject printSet(int widthType, const QString &printName = QString())
{
    return QJsonObject{{QStringLiteral("NowPrint"), 1},
                       {QStringLiteral("PrintName"), printName},
                       {QStringLiteral("PrintIP"), QString()},
                       {QStringLiteral("WidthType"), widthType},
                       {QStringLiteral("TopTitle"), QStringLiteral("示例便利店")},
                       {QStringLiteral("BottomTitle"), QStringLiteral("多谢惠顾  欢迎下次再次光临")}};
}

inline QJsonObject line(const QString &name, const QString &unit, double price, double count,
                        const QString &remark = QString())
{
    return QJsonObject{{QStringLiteral("ProductName"), name},
                       {QStringLiteral("UnitName1"), unit},
                       {QStringLiteral("SaleRemark"), remark},
                       {QStringLiteral("BarCode"), QStringLiteral("6901234567892")},
                       {QStringLiteral("SalePrice"), price},
                       {QStringLiteral("DiscountRate"), 100},
                       {QStringLiteral("SaleCount"), count},
                       {QStringLiteral("SaleAmt"), price * count},
                       {QStringLiteral("DiscountPrice"), price}};
}

// A member sale with a whole-bill reduction, odd change, cash with change plus stored value
// and bank card, a gift line and a long name with a unit.
inline QJsonObject saleBill(int widthType)
{
    QJsonArray lines{line(QStringLiteral("可乐"), QString(), 3, 2),
                     line(QStringLiteral("茶"), QStringLiteral("杯"), 0, 1, QStringLiteral("【赠品】")),
                     line(QStringLiteral("农夫山泉天然饮用水"), QStringLiteral("瓶"), 2.5, 4),
                     line(QStringLiteral("散装大米"), QStringLiteral("kg"), 4.6, 2.5)};
    return QJsonObject{{QStringLiteral("BillType"), 1},
                       {QStringLiteral("PrintSet"), printSet(widthType)},
                       {QStringLiteral("SaleNo"), QStringLiteral("XSD201603010001")},
                       {QStringLiteral("CreateDate"), QStringLiteral("2016-03-01T10:31:05")},
                       {QStringLiteral("ClientCode"), QStringLiteral("VIP0007")},
                       {QStringLiteral("ClientName"), QStringLiteral("李四")},
                       {QStringLiteral("TotalPoints"), 27},
                       {QStringLiteral("AllIntegral"), 1027},
                       {QStringLiteral("ClientArrears"), 0},
                       {QStringLiteral("ClientBalance"), 80},
                       {QStringLiteral("ProductCount"), 9.5},
                       {QStringLiteral("SaleAmt"), 27.5},
                       {QStringLiteral("FullReduAmt"), 0},
                       {QStringLiteral("FavAmt"), QStringLiteral("2.00")},
                       {QStringLiteral("DiscountRate"), 100},
                       {QStringLiteral("IsFraction"), 1},
                       {QStringLiteral("FractionAmt"), 0.5},
                       {QStringLiteral("FAReceAmt"), 25},
                       {QStringLiteral("GivechangeAmt"), 3.5},
                       {QStringLiteral("payType"), QStringLiteral("123")},
                       {QStringLiteral("CashAmt"), 5},
                       {QStringLiteral("BankAmt"), 10},
                       {QStringLiteral("PreAmt"), 10},
                       {QStringLiteral("ProductList"), lines}};
}

inline QJsonObject returnBill(int widthType)
{
    QJsonObject l{{QStringLiteral("ProductName"), QStringLiteral("可乐")},
                  {QStringLiteral("UnitName1"), QString()},
                  {QStringLiteral("ReturnPrice"), 3},
                  {QStringLiteral("DiscountRate"), 100},
                  {QStringLiteral("ReturnCount"), 1},
                  {QStringLiteral("ReturnAmt"), 3},
                  {QStringLiteral("DiscountPrice"), 3}};
    return QJsonObject{{QStringLiteral("BillType"), 2},
                       {QStringLiteral("PrintSet"), printSet(widthType)},
                       {QStringLiteral("ReturnNo"), QStringLiteral("XSTH201603010002")},
                       {QStringLiteral("CreateDate"), QStringLiteral("2016-03-01 11:02:00")},
                       {QStringLiteral("ClientCode"), QStringLiteral("VIP0007")},
                       {QStringLiteral("ClientName"), QStringLiteral("李四")},
                       {QStringLiteral("TotalPoints"), 20},
                       {QStringLiteral("AllIntegral"), 120},
                       {QStringLiteral("ClientBalance"), 83},
                       {QStringLiteral("ProductCount"), 1},
                       {QStringLiteral("ReturnAmt"), 3},
                       {QStringLiteral("DiscountRate"), 100},
                       {QStringLiteral("IsFraction"), 1},
                       {QStringLiteral("FractionAmt"), 0},
                       {QStringLiteral("FAReceAmt"), 3},
                       {QStringLiteral("GivechangeAmt"), 0},
                       {QStringLiteral("payType"), QStringLiteral("1")},
                       {QStringLiteral("CashAmt"), 3},
                       {QStringLiteral("ProductList"), QJsonArray{l}}};
}

inline QJsonObject topUpBill(int widthType)
{
    return QJsonObject{{QStringLiteral("BillType"), 3},
                       {QStringLiteral("PrintSet"), printSet(widthType)},
                       {QStringLiteral("ReceiveNo"), QStringLiteral("CZ201603010003")},
                       {QStringLiteral("CreateDate"), QStringLiteral("2016-03-01T12:00:00")},
                       {QStringLiteral("ClientCode"), QStringLiteral("VIP0007")},
                       {QStringLiteral("ClientName"), QStringLiteral("李四")},
                       {QStringLiteral("AmtCurReceive"), 100},
                       {QStringLiteral("FavAmt"), 0},
                       {QStringLiteral("AccountName"), QStringLiteral("现金")},
                       {QStringLiteral("RemainAmt"), 150},
                       {QStringLiteral("RemainArrears"), 0}};
}

inline QJsonObject couponBill(int widthType, const QString &code = QStringLiteral("QJ20160301"))
{
    return QJsonObject{{QStringLiteral("BillType"), 4},
                       {QStringLiteral("PrintSet"), printSet(widthType)},
                       {QStringLiteral("ActivityName"), QStringLiteral("春季满减")},
                       {QStringLiteral("BeginDate"), QStringLiteral("2016-03-01")},
                       {QStringLiteral("EndDate"), QStringLiteral("2016-03-31")},
                       {QStringLiteral("CouponCode"), code},
                       {QStringLiteral("CouponDesc"), QStringLiteral("满100减10")}};
}

// An 80 mm shift of a member store with Alipay on and WeChat Pay off: some half-lines
// stand alone.
inline QJsonObject shiftBill(int widthType)
{
    return QJsonObject{{QStringLiteral("BillType"), 5},
                       {QStringLiteral("PrintSet"), printSet(widthType)},
                       {QStringLiteral("Begin"), QStringLiteral("2016-03-01T08:00:00")},
                       {QStringLiteral("End"), QStringLiteral("2016-03-01T17:30:00")},
                       {QStringLiteral("TotalAmt"), QStringLiteral("1250.00")},
                       {QStringLiteral("Cash"), QStringLiteral("800.00")},
                       {QStringLiteral("Bank"), QStringLiteral("300.00")},
                       {QStringLiteral("Value"), QStringLiteral("100.00")},
                       {QStringLiteral("Alipay"), QStringLiteral("50.00")},
                       {QStringLiteral("Wechat"), QString()},
                       {QStringLiteral("Save"), QStringLiteral("200.00")},
                       {QStringLiteral("Gift"), QStringLiteral("20.00")},
                       {QStringLiteral("CashSave"), QStringLiteral("150.00")},
                       {QStringLiteral("BankSave"), QStringLiteral("50.00")},
                       {QStringLiteral("AlipaySave"), QString()},
                       {QStringLiteral("WechatSave"), QString()},
                       {QStringLiteral("TotalCash"), QStringLiteral("950.00")}};
}

inline QString goldenPath(const QString &name)
{
    return SourceTree::path(QStringLiteral("tests/golden/print/")) + name;
}

// Compares with the golden file; PRINT_GOLDEN_UPDATE=1 writes it instead (to be read by a
// person before it is committed).
inline bool matchesGolden(const QByteArray &actual, const QString &name)
{
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIsSet("PRINT_GOLDEN_UPDATE")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(actual) == actual.size();
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        qWarning() << "missing golden file" << path;
        return false;
    }
    const QByteArray expected = in.readAll();
    if (expected != actual) {
        QFile out(QDir::temp().filePath(QStringLiteral("actual_") + name));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
        qWarning() << "differs from" << path << "; actual written to" << out.fileName();
        return false;
    }
    return true;
}

// Printer places for the transports: each list is written as given (empty = none).
inline void setPrinters(const QStringList &usb, const QStringList &parallel, const QStringList &serial)
{
    QSettings ini(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Printer/UsbPrinters"), usb.isEmpty() ? QVariant(QString()) : QVariant(usb));
    ini.setValue(QStringLiteral("Printer/ParallelPorts"),
                 parallel.isEmpty() ? QVariant(QString()) : QVariant(parallel));
    ini.setValue(QStringLiteral("Printer/SerialPorts"), serial.isEmpty() ? QVariant(QString()) : QVariant(serial));
}

class FakeSpooler : public Spooler
{
public:
    QStringList printers;
    QString defaultName;
    bool accept = true;
    struct Job {
        QString printer;
        QByteArray data;
        QString title;
    };

    QStringList printerNames() override { return printers; }
    QString defaultPrinterName() override { return defaultName; }
    bool printRaw(const QString &printer, const QByteArray &data, const QString &title) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.append(Job{printer, data, title});
        return accept;
    }
    QList<Job> jobs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs;
    }
    // Every byte printed so far, job after job.
    QByteArray printed() const
    {
        QByteArray all;
        for (const Job &job : jobs())
            all += job.data;
        return all;
    }

private:
    mutable std::mutex m_mutex;
    QList<Job> m_jobs;
};

// A counter whose receipts all go to a stand-in spooler's default printer "小票机": no
// printer ports, no pause after a picture. The spooler keeps every job.
inline std::shared_ptr<FakeSpooler> installReceiptSpooler()
{
    auto spooler = std::make_shared<FakeSpooler>();
    spooler->defaultName = QStringLiteral("小票机");
    PrintProbe::setSpooler(spooler);
    PrintProbe::setPictureSettleMs(0);
    setPrinters({}, {}, {});
    return spooler;
}

// The text the bill's template fills to, as the printing code fills it for the printer.
inline QString filledTemplate(const QJsonObject &bill)
{
    PrintProbe print;
    print.currentBill = bill;
    print.billType = bill.value("BillType").toInt();
    print.fillTemplate();
    return print.content;
}

} // namespace PrintFixture
