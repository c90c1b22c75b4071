#include "RememberedPayWay.h"

#include "SysDataDBHelper.h"

namespace RememberedPayWay {

namespace {
const QString Name = QStringLiteral("isrememberonlinepaytype");
}

QString read(const QString &userId)
{
    SysDataDBHelper db;
    const QList<SysDataDBHelper::Row> rows =
        db.query(QStringLiteral("select value from z_ProductState where id=? and name=?"), {userId, Name});
    if (rows.isEmpty()) {
        db.exeSQL(QStringLiteral("insert into z_ProductState values(?,?,0,'')"), {userId, Name});
        return QStringLiteral("0");
    }
    return rows.first().value(QStringLiteral("value"));
}

void remember(const QString &userId, int payWay)
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("update z_ProductState set value=? where id is ? and name is ?"),
              {payWay, userId, Name});
}

} // namespace RememberedPayWay
