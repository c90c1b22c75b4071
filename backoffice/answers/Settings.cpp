// Store settings and the scale layout.
#include "BoRoutes.h"

namespace bo {

QJsonObject settingValues(Connection &db, const QString &contactId)
{
    QJsonObject values;
    for (const Row &row : db.select(QStringLiteral("SELECT code, value FROM sys_config WHERE contact_id = ?"),
                                    {contactId}))
        values.insert(row.value(QStringLiteral("code")).toString(), row.value(QStringLiteral("value")).toString());
    return values;
}

QJsonObject settingIds(Connection &db, const QString &contactId)
{
    QJsonObject ids;
    for (const Row &row : db.select(QStringLiteral("SELECT code, id FROM sys_config WHERE contact_id = ?"),
                                    {contactId}))
        ids.insert(row.value(QStringLiteral("code")).toString(), row.value(QStringLiteral("id")).toString());
    return ids;
}

QJsonObject scaleConfig(Connection &db, const QString &contactId)
{
    const Row row = db.selectOne(QStringLiteral("SELECT * FROM scale_config WHERE contact_id = ?"), {contactId});
    if (row.isEmpty())
        return QJsonObject();
    return QJsonObject{{QStringLiteral("ScaleNO"), row.value(QStringLiteral("scale_no")).toString()},
                       {QStringLiteral("RuleCode"), row.value(QStringLiteral("rule_code")).toString()},
                       {QStringLiteral("AmtPlace"), row.value(QStringLiteral("amt_place")).toInt()},
                       {QStringLiteral("CountPlace"), row.value(QStringLiteral("count_place")).toInt()},
                       {QStringLiteral("IsOpenScale"), row.value(QStringLiteral("is_open_scale")).toInt() == 1}};
}

namespace {

Answer getSysConfig(Context &c)
{
    const QVariant value = c.db.scalar(
        QStringLiteral("SELECT value FROM sys_config WHERE contact_id = ? AND code = ?"),
        {c.store(), c.text("Code")});
    if (!value.isValid())
        return Answer::fail(QStringLiteral("未找到该设置"));
    return Answer::ok(value.toString());
}

Answer saveSysConfig(Context &c)
{
    const Row row = c.db.selectOne(QStringLiteral("SELECT * FROM sys_config WHERE id = ? AND ") + ofStore("contact_id"),
                                   {c.text("Id"), c.store(), c.store()});
    if (row.isEmpty())
        return Answer::fail(QStringLiteral("未找到该设置"));
    const QString contactId = row.value(QStringLiteral("contact_id")).toString();
    const QString code = row.value(QStringLiteral("code")).toString();
    if (c.text("ConfigCode") != code)
        return Answer::fail(QStringLiteral("设置编码与设置项不符"));
    if (code != QLatin1String(wire::OpenKeyboardSetting))
        return Answer::fail(QStringLiteral("该设置不能在前台修改"));
    bool ok = false;
    const int value = c.text("ConfigValue").toInt(&ok);
    if (!ok || (value != 0 && value != 1))
        return Answer::fail(QStringLiteral("设置值无效"));
    c.db.exec(QStringLiteral("UPDATE sys_config SET value = ? WHERE id = ? AND contact_id = ?"),
              {QString::number(value), c.text("Id"), contactId});
    markDataChanged(c.db, contactId);
    return Answer::ok();
}

Answer getScaleConfig(Context &c)
{
    const QJsonObject scale = scaleConfig(c.db, c.store());
    if (scale.isEmpty())
        return Answer::fail(QStringLiteral("未找到电子秤设置"));
    return Answer::ok(scale);
}

} // namespace

void addSettingRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(StandIn::SysConfig, getSysConfig, false, SuccessForm::Text),
        answer(StandIn::ScaleConfig, getScaleConfig, false, SuccessForm::Text),
        answer(wire::request::SaveSysConfig, saveSysConfig, true, SuccessForm::Text)});
}

} // namespace bo
