#include "Sale/ProductLookUp.h"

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
    const struct {
        const char *key;
        bool required;
        ReplyNumber::Sign sign;
    } figures[] = {
        {"ProductSalePrice", true, ReplyNumber::NotNegative},
        // Stock goes below 0 where the store sells without stock.
        {"CurStoreCount", true, ReplyNumber::AnySign},
        // 0 and missing mean the same: no ratio to the main unit.
        {"UnitRatio", false, ReplyNumber::NotNegative},
    };
    for (const auto &figure : figures) {
        const QString key = QLatin1String(figure.key);
        const std::optional<double> value = figure.required
                                                ? ReplyNumber::field(*row, key, figure.sign)
                                                : ReplyNumber::optionalField(*row, key, 0.0, figure.sign);
        if (!value)
            return key;
        row->insert(key, *value);
    }
    return QString();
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
