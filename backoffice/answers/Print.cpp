// Print settings per user and the store's receipt templates.
#include "BoRoutes.h"

namespace bo {

QJsonObject printSetting(Connection &db, const QString &contactId, const QString &userId, int clientType)
{
    const Row row = db.selectOne(QStringLiteral("SELECT * FROM print_setting WHERE contact_id = ?"
                                                " AND user_id = ? AND client_type = ?"),
                                 {contactId, userId, clientType});
    if (row.isEmpty())
        return QJsonObject();
    return QJsonObject{{QStringLiteral("NowPrint"), row.value(QStringLiteral("now_print")).toInt()},
                       {QStringLiteral("PrintName"), row.value(QStringLiteral("print_name")).toString()},
                       {QStringLiteral("PrintIP"), row.value(QStringLiteral("print_ip")).toString()},
                       {QStringLiteral("WidthType"), row.value(QStringLiteral("width_type")).toInt()},
                       {QStringLiteral("TopTitle"), row.value(QStringLiteral("top_title")).toString()},
                       {QStringLiteral("BottomTitle"), row.value(QStringLiteral("bottom_title")).toString()}};
}

namespace {

int clientTypeOf(Context &c)
{
    bool ok = false;
    const int type = c.text("ClientType").toInt(&ok);
    return ok ? type : 1;
}

Answer getSettingByUserIdAndType(Context &c)
{
    const QJsonObject setting = printSetting(c.db, c.store(), c.text("UserId"), clientTypeOf(c));
    return Answer::ok(QJsonObject{{QStringLiteral("HasData"), !setting.isEmpty()},
                                  {QStringLiteral("SettingData"), setting}});
}

// The counter sends only what it changed (the settings page leaves the titles out, the
// first default record leaves out the printer choice); what it leaves out stays as it was.
Answer savePrintSetting(Context &c)
{
    const QString contactId = c.store();
    const QString userId = c.text("UserId");
    const int clientType = clientTypeOf(c);
    if (!c.db.scalar(QStringLiteral("SELECT 1 FROM app_user WHERE user_id = ? AND contact_id = ?"),
                     {userId, contactId})
             .isValid())
        return Answer::fail(QStringLiteral("账户不存在"));

    QJsonObject setting = printSetting(c.db, contactId, userId, clientType);
    if (setting.isEmpty())
        setting = QJsonObject{{QStringLiteral("NowPrint"), 1}, {QStringLiteral("PrintName"), QString()},
                              {QStringLiteral("PrintIP"), QString()}, {QStringLiteral("WidthType"), 1},
                              {QStringLiteral("TopTitle"), QString()}, {QStringLiteral("BottomTitle"), QString()}};
    for (const char *key : {"NowPrint", "WidthType"}) {
        if (!c.has(key))
            continue;
        bool ok = false;
        const int value = c.text(key).toInt(&ok);
        if (!ok || (value != 1 && value != 2))
            return Answer::fail(QStringLiteral("打印设置无效"));
        setting.insert(QLatin1String(key), value);
    }
    for (const char *key : {"PrintName", "PrintIP", "TopTitle", "BottomTitle"})
        if (c.has(key))
            setting.insert(QLatin1String(key), c.text(key));

    c.db.exec(QStringLiteral("INSERT INTO print_setting(contact_id, user_id, client_type,"
                             " now_print, print_name, print_ip, width_type, top_title, bottom_title)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(contact_id, user_id, client_type) DO UPDATE SET"
                             " now_print = excluded.now_print, print_name = excluded.print_name,"
                             " print_ip = excluded.print_ip, width_type = excluded.width_type,"
                             " top_title = excluded.top_title, bottom_title = excluded.bottom_title"),
              {contactId, userId, clientType, setting.value(QStringLiteral("NowPrint")).toInt(),
               setting.value(QStringLiteral("PrintName")).toString(),
               setting.value(QStringLiteral("PrintIP")).toString(),
               setting.value(QStringLiteral("WidthType")).toInt(),
               setting.value(QStringLiteral("TopTitle")).toString(),
               setting.value(QStringLiteral("BottomTitle")).toString()});
    return Answer::ok();
}

// Asked from the print threads. A store without its own template for the receipt and
// paper answers "HasData" false and the counter prints its built-in one.
Answer getPrintTemplate(Context &c)
{
    bool busiOk = false;
    bool widthOk = false;
    const int busiType = c.text("BusiType").toInt(&busiOk);
    const int widthType = c.text("WidthType").toInt(&widthOk);
    Row row;
    if (busiOk && widthOk)
        row = c.db.selectOne(QStringLiteral("SELECT * FROM print_template WHERE contact_id = ?"
                                            " AND busi_type = ? AND width_type = ?"),
                             {c.store(), busiType, widthType});
    if (row.isEmpty())
        return Answer::ok(QJsonObject{{QStringLiteral("HasData"), false},
                                      {QStringLiteral("PrintData"), QJsonObject()}});
    const QJsonObject data{{QStringLiteral("TempContent"), row.value(QStringLiteral("temp_content")).toString()},
                           {QStringLiteral("TopTitle"), row.value(QStringLiteral("top_title")).toString()},
                           {QStringLiteral("BottomTitle"), row.value(QStringLiteral("bottom_title")).toString()}};
    return Answer::ok(QJsonObject{{QStringLiteral("HasData"), true}, {QStringLiteral("PrintData"), data}});
}

} // namespace

void addPrintRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::GetSettingByUserIdAndType, getSettingByUserIdAndType, false, SuccessForm::Text),
        answer(wire::request::SavePrintSetting, savePrintSetting, true, SuccessForm::Text),
        answer(wire::request::GetPrintTemplate, getPrintTemplate, false, SuccessForm::Boolean)});
}

} // namespace bo
