// Shifts and bills.
#include "BoRoutes.h"

namespace bo {

namespace {

// Opens the cashier's login period on this device. A period still open (the program was
// restarted without a handover) goes on: its sales belong to the same handover.
Answer startUserShiftInfo(Context &c)
{
    const QString contactId = c.text("ContactId");
    const QString userId = c.text("UserId");
    const QString deviceId = c.text("DeviceId");
    if (!c.db.scalar(QStringLiteral("SELECT 1 FROM app_user WHERE user_id = ? AND contact_id = ?"),
                     {userId, contactId})
             .isValid())
        return Answer::fail(QStringLiteral("账户不存在"));
    if (!c.db.scalar(QStringLiteral("SELECT 1 FROM device WHERE device_id = ? AND contact_id = ?"),
                     {deviceId, contactId})
             .isValid())
        return Answer::fail(QStringLiteral("设备不存在"));
    const QVariant open = c.db.scalar(
        QStringLiteral("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ?"
                       " AND end_date IS NULL ORDER BY start_date DESC LIMIT 1"),
        {userId, deviceId});
    if (open.isValid())
        return Answer::ok(open.toString());
    const QString shiftId = newId();
    c.db.exec(QStringLiteral("INSERT INTO user_shift(shift_id, contact_id, sob_id, user_id, device_id,"
                             " start_date) VALUES (?, ?, ?, ?, ?, ?)"),
              {shiftId, contactId, c.text("SOBId"), userId, deviceId, nowText()});
    return Answer::ok(shiftId);
}

} // namespace

void addSaleRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {Route{"WSSale", "startUserShiftInfo", startUserShiftInfo, true, SuccessForm::Text}});
}

} // namespace bo
