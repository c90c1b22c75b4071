// The store's configuration read at start (advertisement source, the 22 shortcut keys)
// and the check that the store's no-code product exists.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Common.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "LogicDataDBHelper.h"
#include "LoginMark.h"
#include "ProcessControl.h"
#include "Sale/SaleRules.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QFile>

void Sale::config()
{
    const QString contactId = AppProperty::userLoginInfo->ContactId;
    const QList<SysDataDBHelper::Row> adRows = sysDb.query(
        QStringLiteral("select value,content from z_ProductState where id=? and name='adpath'"), {contactId});
    if (adRows.isEmpty()) {
        const QString folder = AppProperty::HomeDir + QStringLiteral("/AD/pic");
        sysDb.exeSQL(QStringLiteral("insert into z_ProductState values(?,'adpath',1,?)"), {contactId, folder});
        AppProperty::ADtype = 1;
        AppProperty::QStr_picURL = folder;
    } else {
        const SysDataDBHelper::Row &row = adRows.first();
        if (row.value(QStringLiteral("value")) == QLatin1String("1")) {
            AppProperty::ADtype = 1;
            AppProperty::QStr_picURL = row.value(QStringLiteral("content"));
        } else {
            AppProperty::ADtype = 2;
            AppProperty::QStr_movURL = row.value(QStringLiteral("content"));
        }
    }
    qDebug() << "广告文件路径：" << AppProperty::ADtype << AppProperty::QStr_picURL << AppProperty::QStr_movURL;

    // Exactly 22 stored rows are taken; any other count puts the defaults back.
    if (!ShortCutKeyTable::applyRows(
            sysDb.query(QStringLiteral("select value,content from z_ProductState where id=? and name='CustomKey'"),
                        {contactId})))
        initDefaultKeys();
    slot_checkoutKeyChange();
}

void Sale::initDefaultKeys()
{
    ShortCutKeyTable::resetToDefaults(sysDb);
}

void Sale::slot_checkoutKeyChange()
{
    QLabel *caption = ui->checkoutKey;
    caption->setText(SaleRules::checkoutKeyCaption(AppProperty::mykey.value(ShortCutKeyTable::CheckoutEntry).name));
    caption->adjustSize();
    caption->setAlignment(Qt::AlignCenter);
    caption->move(SaleRules::checkoutKeyX(caption->width()), caption->y());
    // The mark of a bill waiting to be sent again names the key that sends it.
    if (billFixed())
        ui->fixedBillMark->setText(SaleRules::fixedBillMarkText(
            SaleRules::paidByPhone(fixedPayment), AppProperty::mykey.value(ShortCutKeyTable::CheckoutEntry).name));
}

void Sale::slot_FunCheckNocash()
{
    const QJsonObject product = Common::queryNoCodeProduct();
    if (product.isEmpty()) {
        NoCashProductFailed();
        return;
    }
    noCodeProductId = product.value(QStringLiteral("ProductId")).toString();
}

void Sale::NoCashProductFailed()
{
    clearLastLoginMark();
    SysDataDBHelper::cleanDB();

    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const QString path = LogicDataDBHelper::accountSetDbPath();
    qDebug() << path;
    if (QFile::exists(path)) {
        const QList<SysDataDBHelper::Row> rows = sysDb.query(
            QStringLiteral("select value from ruv_CacheTag where contactid=? and name='ISCLEARLOCALDATA'"),
            {user->ContactId});
        if (rows.isEmpty()) {
            sysDb.exeSQL(QStringLiteral("insert into ruv_CacheTag (contactid,name,value,remark) "
                                        "values(?,'ISCLEARLOCALDATA','1',?)"),
                         {user->ContactId, path});
        } else if (rows.first().value(QStringLiteral("value")).toInt() == 0) {
            sysDb.exeSQL(QStringLiteral("update ruv_CacheTag set value=1,remark=? "
                                        "where contactid=? and name='ISCLEARLOCALDATA'"),
                         {path, user->ContactId});
        }
    } else {
        qDebug() << "disexist";
    }
    qDebug() << "注销登录";
    ProcessControl::restartApplication();
}
