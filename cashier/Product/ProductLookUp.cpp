#include "Product/ProductLookUp.h"

#include "ReplyNumber.h"
#include "StringUtil.h"

#include <QDebug>
#include <QJsonArray>

namespace ProductLookUp {

QString unreadableNotice()
{
    return QStringLiteral("商品数据异常");
}

QString readRow(QJsonObject *row)
{
    return ReplyNumber::readFigures(*row,
                                    {{"ProductSalePrice", true, ReplyNumber::NotNegative},
                                     // Stock goes below 0 where the store sells without stock.
                                     {"CurStoreCount", true, ReplyNumber::AnySign},
                                     // 0 and missing mean the same: no ratio to the main unit.
                                     {"UnitRatio", false, ReplyNumber::NotNegative}},
                                    row);
}

Reply read(const QJsonObject &reply)
{
    Reply out;
    out.reply = reply;
    const QJsonValue data = reply.value(QStringLiteral("Data"));
    if (!ServerReply::isSuccess(reply) || !data.isArray())
        return out;
    QJsonArray rows = data.toArray();
    for (int i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        const QString bad = readRow(&row);
        if (!bad.isEmpty()) {
            qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "queryProductByBarCode: unreadable" << bad
                       << "of product" << row.value(QStringLiteral("ProductId")).toString() << ":"
                       << row.value(bad);
            out.readable = false;
            out.field = bad;
            return out;
        }
        rows.replace(i, row);
    }
    out.reply.insert(QStringLiteral("Data"), rows);
    return out;
}

} // namespace ProductLookUp
