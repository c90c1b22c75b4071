// Goods-flow documents waiting for a store (deliveries, purchase returns, transfers in and
// out): the counter's reminder, the list, a document's lines and its confirmation, which
// moves the store's stock once.
#include "BoRoutes.h"
#include "DocumentRules.h"

#include <QDateTime>
#include <QJsonArray>

namespace bo {

namespace {

QJsonObject noticeRecord(const Row &r)
{
    return QJsonObject{{QStringLiteral("BusiId"), r.value(QStringLiteral("busi_id")).toString()},
                       {QStringLiteral("BusiType"), r.value(QStringLiteral("busi_type")).toInt()},
                       {QStringLiteral("BusiNo"), r.value(QStringLiteral("busi_no")).toString()},
                       {QStringLiteral("CSName"), r.value(QStringLiteral("cs_name")).toString()},
                       {QStringLiteral("AuditDate"), r.value(QStringLiteral("audit_date")).toString()},
                       {QStringLiteral("BusiCount"), number(r.value(QStringLiteral("busi_count")))}};
}

// How many documents became pending since the counter's last stamp (all of them without
// one), how many wait in all, and the newest new one. The stamp handed back is the newest
// pending time counted, so a document that comes later is counted next time.
Answer getGoodsNoticeForTip(Context &c)
{
    const QString contactId = c.store();
    const QString lastText = c.text("LastDateTime").trimmed();
    qint64 last = -1;
    if (!lastText.isEmpty() && !wholeNumber(QJsonValue(lastText), &last))
        return Answer::fail(QStringLiteral("时间戳无效"));
    const Row counts = c.db.selectOne(
        QStringLiteral("SELECT COUNT(*) AS total, COALESCE(SUM(CASE WHEN pending_ms > ? THEN 1 ELSE 0 END), 0) AS tip,"
                       " COALESCE(MAX(pending_ms), 0) AS newest FROM goods_notice"
                       " WHERE contact_id = ? AND state = 0"),
        {last, contactId});
    const qint64 tip = counts.value(QStringLiteral("tip")).toLongLong();
    QJsonObject data{{QStringLiteral("TipCount"), double(tip)},
                     {QStringLiteral("TotalNoticeCount"), counts.value(QStringLiteral("total")).toDouble()},
                     {QStringLiteral("LastQueryDateTime"),
                      QString::number(tip > 0 ? counts.value(QStringLiteral("newest")).toLongLong() : qMax<qint64>(last, 0))}};
    if (tip > 0) {
        const Row newest = c.db.selectOne(
            QStringLiteral("SELECT busi_type, busi_no, audit_date FROM goods_notice WHERE contact_id = ? AND state = 0"
                           " AND pending_ms > ? ORDER BY pending_ms DESC, audit_date DESC, busi_id DESC LIMIT 1"),
            {contactId, last});
        data.insert(QStringLiteral("BusiType"), newest.value(QStringLiteral("busi_type")).toInt());
        data.insert(QStringLiteral("BusiNo"), newest.value(QStringLiteral("busi_no")).toString());
        data.insert(QStringLiteral("AuditDate"), newest.value(QStringLiteral("audit_date")).toString());
    }
    return Answer::ok(data);
}

// One page of the store's pending documents, newest first, then {"Count"}.
Answer getGoodsNoticeList(Context &c)
{
    qint64 page = 0;
    qint64 rows = 0;
    const QString badPage = pageOf(c, &page, &rows);
    if (!badPage.isEmpty())
        return Answer::fail(badPage);
    const QString contactId = c.store();
    QJsonArray data;
    for (const Row &r : c.db.select(
             QStringLiteral("SELECT busi_id, busi_type, busi_no, cs_name, audit_date, busi_count FROM goods_notice"
                            " WHERE contact_id = ? AND state = 0 ORDER BY audit_date DESC, busi_id DESC"
                            " LIMIT ? OFFSET ?"),
             {contactId, rows, (page - 1) * rows}))
        data.append(noticeRecord(r));
    const double count = c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM goods_notice WHERE contact_id = ? AND state = 0"),
                                     {contactId}).toDouble();
    data.append(QJsonObject{{QStringLiteral("Count"), count}});
    return Answer::ok(data);
}

Answer getGoodsNoticeDetail(Context &c)
{
    const Row notice = c.db.selectOne(
        QStringLiteral("SELECT busi_id FROM goods_notice WHERE busi_id = ? AND contact_id = ? AND busi_type = ?"),
        {c.text("BusiId"), c.store(), c.text("BusiType").toInt()});
    if (notice.isEmpty())
        return Answer::fail(QStringLiteral("货流单据不存在"));
    QJsonArray data;
    for (const Row &r : c.db.select(QStringLiteral("SELECT bar_code, product_name, unit_name, busi_count"
                                                   " FROM goods_notice_line WHERE busi_id = ? ORDER BY line_no"),
                                    {c.text("BusiId")}))
        data.append(QJsonObject{{QStringLiteral("BarCode"), r.value(QStringLiteral("bar_code")).toString()},
                                {QStringLiteral("ProductName"), r.value(QStringLiteral("product_name")).toString()},
                                {QStringLiteral("UnitName"), r.value(QStringLiteral("unit_name")).toString()},
                                {QStringLiteral("BusiCount"), number(r.value(QStringLiteral("busi_count")))}});
    return Answer::ok(data);
}

// Confirms a pending document of this store and type once: deliveries and transfers in add
// their goods to the stock, purchase returns and transfers out take them off.
Answer confirmGoods(Context &c)
{
    const QString contactId = c.store();
    const QString busiId = c.text("BusiId");
    bool typeOk = false;
    const int type = c.text("BusiType").trimmed().toInt(&typeOk);
    const int sign = typeOk ? DocumentRules::goodsFlowSign(type) : 0;
    if (sign == 0)
        return Answer::fail(QStringLiteral("货流单据类型无效"));
    const int changed = c.db.exec(
        QStringLiteral("UPDATE goods_notice SET state = 1, confirmed_at = ? WHERE busi_id = ? AND contact_id = ?"
                       " AND busi_type = ? AND state = 0"),
        {nowText(), busiId, contactId, type});
    if (changed != 1)
        return Answer::fail(QStringLiteral("货流单据不存在或已确认"));
    for (const Row &line : c.db.select(QStringLiteral("SELECT product_id, busi_count FROM goods_notice_line"
                                                      " WHERE busi_id = ?"),
                                       {busiId}))
        c.db.exec(QStringLiteral("UPDATE product SET cur_store_count = cur_store_count + ?"
                                 " WHERE contact_id = ? AND product_id = ?"),
                  {sign * number(line.value(QStringLiteral("busi_count"))), contactId,
                   line.value(QStringLiteral("product_id"))});
    markDataChanged(c.db, contactId);
    return Answer::ok();
}

// The counter saw the reminder.
Answer editNoticeState(Context &)
{
    return Answer::ok();
}

} // namespace

void addGoodsNoticeRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::GetGoodsNoticeForTip, getGoodsNoticeForTip, false, SuccessForm::Text),
        answer(wire::request::GetGoodsNoticeList, getGoodsNoticeList, false, SuccessForm::Text),
        answer(wire::request::GetGoodsNoticeDetail, getGoodsNoticeDetail, false, SuccessForm::Text),
        answer(wire::request::ConfirmGoods, confirmGoods, true, SuccessForm::Text),
        answer(wire::request::EditNoticeState, editNoticeState, false, SuccessForm::Text)});
}

} // namespace bo
