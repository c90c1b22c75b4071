#pragma once

#include "AppProperty.h"
#include "LoginCounter.h"
#include "Sale/Sale.h"
#include "Seams.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include "KeyBoard/ShortCutKeyTable.h"
#include "LogicDataDBHelper.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QJsonObject>
#include <QMap>
#include <QRect>

// A counter right after an employee login, as the selling window finds it: the login
// record filled, the login database in place, the store's data as the synchronisation
// left it (settings from a table the test may change, then writeStoreData), and a
// scripted back office that answers every request the window sends at start. The desktop
// is 1920 x 1080 whatever the platform's own screen is.
struct SaleCounter : LoginCounter {
    QMap<QString, QString> settings{{QStringLiteral("PointRule"), QStringLiteral("10")},
                                    {QStringLiteral("IsAllowMemberFold"), QStringLiteral("1")},
                                    {QStringLiteral("PriceDecimalDigits"), QStringLiteral("2")},
                                    {wire::OpenKeyboardSetting, QStringLiteral("0")},
                                    {QStringLiteral("IsAllowNegativeInventory"), QStringLiteral("0")},
                                    {QStringLiteral("IsAlipay"), QStringLiteral("1")},
                                    {QStringLiteral("IsWXpay"), QStringLiteral("1")},
                                    {QStringLiteral("AlipayType"), QStringLiteral("1")},
                                    {QStringLiteral("IsMemberStore"), QStringLiteral("1")}};

    explicit SaleCounter(const QString &isManyStores = QStringLiteral("0"), const QString &sobState = QStringLiteral("1"))
    {
        AppProperty::IsManyStores = isManyStores;
        AppProperty::AppTitle = QStringLiteral("收银台");
        AppProperty::isLoginType = 2;
        AppProperty::sobVersion = 3;
        UserLoginInfo *user = AppProperty::userLoginInfo;
        user->ContactId = QStringLiteral("c-1");
        user->ContactName = QStringLiteral("一号店");
        user->UserId = QStringLiteral("u-1");
        user->DeviceId = QStringLiteral("d-1");
        user->SOBId = QStringLiteral("s-1");
        user->SOBState = sobState;
        TestSeam<CounterScreens>::set({QRect(0, 0, 1920, 1080)});

        seedStoreRows();
        writeStoreData();
        office.onSuccess(wire::request::StartUserShiftInfo.method, QStringLiteral("shift-1"));
        office.onSuccess(StandIn::InsertLogo.method, QJsonValue());
        office.onSuccess(wire::request::GetLastDownloadTime.method,
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:00:00"));
        setSobState(1, 3);
        office.onSuccess(StandIn::ScaleConfig.method, QJsonObject());
        office.on(StandIn::CheckUpdate.method,
                  QJsonObject{{wire::SuccessKey, false}, {wire::MessageKey, QString()}});
    }
    ~SaleCounter()
    {
        TestSeam<CounterScreens>::reset();
        TestSeam<SaleTimers>::reset();
    }

    QJsonObject noCodeProduct{{QStringLiteral("ProductId"), QStringLiteral("p-nocode")}};

    // The synchronised store data in the account-set database: settings and the no-code
    // product.
    void writeStoreData()
    {
        QJsonObject settingValues;
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            settingValues.insert(it.key(), it.value());
        QString error;
        LogicDataDBHelper::writeSnapshot(LogicDataDBHelper::accountSetDbPath(),
                                         {{QStringLiteral("Settings"), settingValues},
                                          {QStringLiteral("NoCodeProduct"), noCodeProduct}},
                                         &error);
    }
    void setNoCodeProduct(const QJsonObject &product)
    {
        noCodeProduct = product;
        writeStoreData();
    }

    // The store's rows as a second login finds them (the 22 default keys and the picture
    // folder), written in one transaction: a first login writes them one by one.
    void seedStoreRows()
    {
        const QString name = QStringLiteral("sale-counter-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(loginDb);
            if (db.open()) {
                db.transaction();
                QSqlQuery insert(db);
                insert.prepare(QStringLiteral("insert into z_ProductState values(?,?,?,?)"));
                const QVector<AppProperty::ShortCutKey> keys = ShortCutKeyTable::defaults();
                for (int index = 0; index < keys.size(); ++index) {
                    insert.addBindValue(QStringLiteral("c-1"));
                    insert.addBindValue(QStringLiteral("CustomKey"));
                    insert.addBindValue(index);
                    insert.addBindValue(ShortCutKeyTable::rowText(keys[index]));
                    insert.exec();
                }
                insert.addBindValue(QStringLiteral("c-1"));
                insert.addBindValue(QStringLiteral("adpath"));
                insert.addBindValue(1);
                insert.addBindValue(AppProperty::HomeDir + QStringLiteral("/AD/pic"));
                insert.exec();
                db.commit();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Opens the selling window as the login opens it: the program's main window, shown and
    // active. False where it did not become active.
    static bool openSale(std::unique_ptr<Sale> &sale)
    {
        sale.reset(new Sale);
        AppProperty::MainWin = sale.get();
        sale->show();
        QApplication::setActiveWindow(sale.get());
        return QTest::qWaitForWindowActive(sale.get());
    }

    // A scanner's read into the barcode field: the whole code at once, then Return. The
    // field is emptied first, as it is between two reads (a Return on a code the field still
    // shows unchanged is no new scan).
    static void scan(Sale *sale, const QString &code)
    {
        auto *field = sale->findChild<QLineEdit *>(QStringLiteral("scanBarcode"));
        field->setFocus();
        field->clear();
        field->setText(code);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // A product's price rule without favour (type 2: the plain sale price), discounts
    // allowed or not.
    static QJsonObject plainRule(int type = 2, bool allowDiscount = true)
    {
        return QJsonObject{{"Type", type},          {"DiscountRate", 100},   {"ProductPrice", 0},
                           {"IsAllowDiscount", allowDiscount}, {"ActivityId", ""}, {"isBindCoupon", false},
                           {"isHaveClientPrice", 0}, {"ClientPrice", 0},     {"ActivityIsEffect", 1},
                           {"ProductType", 0},      {"DisType", 0},          {"FullAmt", 0},
                           {"DisAmt", 0},           {"IsDouble", 0}};
    }

    // The look-up row of a product in one unit, 100 in stock, earning points, at its sale
    // price without favour.
    static QJsonObject plainProduct(const QString &id, const QString &barCode, double price, bool allowDiscount = true)
    {
        return QJsonObject{{"ProductId", id},           {"UnitId", id + "-u"},  {"BarCode", barCode},
                           {"ProductName", "商品" + id}, {"UnitName", "个"},     {"MainUnitName", ""},
                           {"MainUnitId", id + "-u"},   {"UnitRatio", 0},       {"ProductSalePrice", price},
                           {"CurStoreCount", 100},      {"CanPoint", true},     {"IsAllowDiscount", allowDiscount},
                           {"DiscountRate", 100},       {"DiscountObj", plainRule(2, allowDiscount)}};
    }

    void setSobState(int state, int version)
    {
        office.onSuccess(wire::request::GetSobStateAndVersion.method,
                         QJsonObject{{QStringLiteral("SOBState"), state}, {QStringLiteral("Ext1"), version}});
    }
};
