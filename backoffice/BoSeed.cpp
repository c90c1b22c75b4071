// The demo stores a new back office starts with. Every value comes from the compiled-in
// seed file; ids of catalogue entries are derived from the store id and the entry's key,
// so both demo stores share one catalogue description and still get ids of their own.
#include "BoPassword.h"
#include "BoMoney.h"
#include "BoSchema.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace bo {

namespace {

constexpr char ZeroId[] = "00000000-0000-0000-0000-000000000000";
constexpr char FarPast[] = "2020-01-01 00:00:00";
constexpr char FarFuture[] = "2099-12-31 23:59:59";

QString derivedId(const QString &contactId, const QString &name)
{
    return QUuid::createUuidV5(QUuid(contactId), name).toString(QUuid::WithoutBraces);
}

QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

double num(const QJsonObject &o, const char *key, double fallback = 0)
{
    return o.value(QLatin1String(key)).toDouble(fallback);
}

QString textOr(const QJsonObject &o, const char *key, const char *fallback)
{
    const QString value = str(o, key);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

int flag(const QJsonObject &o, const char *key, bool fallback = false)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isDouble())
        return v.toInt() != 0 ? 1 : 0;
    return fallback ? 1 : 0;
}

QString compact(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

struct StoreSeed
{
    Connection &db;
    const QJsonObject &seed;
    QString contactId;
    QString contactName;
    QHash<QString, QString> unitByBarCode;      // bar code -> unit id
    QHash<QString, QString> productByBarCode;   // bar code -> product id
    QHash<QString, QString> activityByKey;
    QHash<QString, QString> rankByName;

    void classes(const QJsonArray &list, const QVariant &parentId)
    {
        int sort = 0;
        for (const QJsonValue &v : list) {
            const QJsonObject c = v.toObject();
            const QString id = derivedId(contactId, QStringLiteral("class/") + str(c, "Key"));
            db.exec(QStringLiteral("INSERT INTO product_class(class_id, contact_id, parent_id, class_name,"
                                   " sort_no) VALUES (?, ?, ?, ?, ?)"),
                    {id, contactId, parentId, str(c, "ClassName"), ++sort});
            classes(c.value(QLatin1String("Children")).toArray(), id);
        }
    }

    void products()
    {
        const QJsonObject noCode = seed.value(QLatin1String("NoCodeProduct")).toObject();
        db.exec(QStringLiteral("INSERT INTO product(contact_id, product_id, class_id, product_name,"
                               " product_state, is_allow_discount, can_point, is_weighed, is_no_code,"
                               " cur_store_count) VALUES (?, ?, NULL, ?, 1, 1, 1, 0, 1, 0)"),
                {contactId, QString::fromLatin1(ZeroId), str(noCode, "ProductName")});
        db.exec(QStringLiteral("INSERT INTO product_unit(contact_id, unit_id, product_id, unit_name,"
                               " bar_code, sale_price_cents, client_price_cents, unit_ratio, is_main, sort_no)"
                               " VALUES (?, ?, ?, ?, '', 0, NULL, 0, 1, 0)"),
                {contactId, QString::fromLatin1(ZeroId), QString::fromLatin1(ZeroId),
                 str(noCode, "UnitName")});

        for (const QJsonValue &v : seed.value(QLatin1String("Products")).toArray()) {
            const QJsonObject p = v.toObject();
            const QString key = str(p, "Key");
            const QString productId = seededProductId(contactId, key);
            const QString classId = derivedId(contactId, QStringLiteral("class/") + str(p, "Class"));
            db.exec(QStringLiteral("INSERT INTO product(contact_id, product_id, class_id, product_name,"
                                   " product_state, is_allow_discount, can_point, is_weighed, is_no_code,"
                                   " cur_store_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                    {contactId, productId, classId, str(p, "ProductName"),
                     flag(p, "Disabled") ? 0 : 1, flag(p, "IsAllowDiscount", true),
                     flag(p, "CanPoint", true), flag(p, "Weighed"), num(p, "Stock")});
            const QJsonArray units = p.value(QLatin1String("Units")).toArray();
            for (int i = 0; i < units.size(); ++i) {
                const QJsonObject u = units.at(i).toObject();
                const QString unitId =
                    derivedId(contactId, QStringLiteral("unit/%1/%2").arg(key).arg(i));
                // A single-unit product counts its stock in its own unit (ratio 0); the main
                // unit of a two-unit product is one main unit.
                const double ratio = i == 0 ? (units.size() > 1 ? 1.0 : 0.0) : num(u, "Ratio", 1);
                const QJsonValue memberPrice = u.value(QLatin1String("MemberPrice"));
                db.exec(QStringLiteral("INSERT INTO product_unit(contact_id, unit_id, product_id,"
                                       " unit_name, bar_code, sale_price_cents, client_price_cents, unit_ratio,"
                                       " is_main, sort_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {contactId, unitId, productId, str(u, "UnitName"), str(u, "BarCode"),
                         cents(num(u, "Price")),
                         memberPrice.isDouble() ? QVariant(cents(memberPrice.toDouble())) : QVariant(),
                         ratio, i == 0 ? 1 : 0, i});
                unitByBarCode.insert(str(u, "BarCode"), unitId);
                productByBarCode.insert(str(u, "BarCode"), productId);
            }
        }
    }

    void activityItem(const QString &activityId, const QJsonObject &item, const QString &group)
    {
        const QString barCode = str(item, "BarCode");
        if (!productByBarCode.contains(barCode)) {
            qWarning() << "seed activity names an unknown bar code" << barCode;
            return;
        }
        const QJsonValue price = item.value(QLatin1String("Price"));
        db.exec(QStringLiteral("INSERT INTO activity_item(activity_id, contact_id, product_id, unit_id,"
                               " group_id, sale_count, product_type, special_price_cents)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {activityId, contactId, productByBarCode.value(barCode), unitByBarCode.value(barCode),
                 group, num(item, "SaleCount"), int(num(item, "ProductType")),
                 price.isDouble() ? QVariant(cents(price.toDouble())) : QVariant()});
    }

    void activities()
    {
        int sort = 0;
        for (const QJsonValue &v : seed.value(QLatin1String("Activities")).toArray()) {
            const QJsonObject a = v.toObject();
            const QString id = derivedId(contactId, QStringLiteral("activity/") + str(a, "Key"));
            activityByKey.insert(str(a, "Key"), id);
            db.exec(QStringLiteral("INSERT INTO activity(activity_id, contact_id, activity_name,"
                                   " activity_type, discount_rate, full_amt_cents, dis_amt_cents, is_double, dis_type,"
                                   " is_bind_coupon, coupon_desc, start_date, end_date, sort_no)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, contactId, str(a, "ActivityName"), int(num(a, "Type")),
                     num(a, "DiscountRate", 100), cents(num(a, "FullAmt")), cents(num(a, "DisAmt")),
                     int(num(a, "IsDouble")), int(num(a, "DisType")), flag(a, "IsBindCoupon"),
                     str(a, "CouponDesc"), textOr(a, "StartDate", FarPast),
                     textOr(a, "EndDate", FarFuture), ++sort});
            for (const QJsonValue &item : a.value(QLatin1String("Items")).toArray())
                activityItem(id, item.toObject(), QString());
            for (const QJsonValue &g : a.value(QLatin1String("Groups")).toArray()) {
                const QJsonObject group = g.toObject();
                for (const QJsonValue &item : group.value(QLatin1String("Items")).toArray())
                    activityItem(id, item.toObject(), str(group, "GroupId"));
            }
        }
    }

    void ranks()
    {
        for (const QJsonValue &v : seed.value(QLatin1String("MemberRanks")).toArray()) {
            const QJsonObject r = v.toObject();
            const QString id = derivedId(contactId, QStringLiteral("rank/") + str(r, "RankName"));
            rankByName.insert(str(r, "RankName"), id);
            db.exec(QStringLiteral("INSERT INTO member_rank(rank_id, contact_id, rank_name, discount_rate,"
                                   " is_default) VALUES (?, ?, ?, ?, ?)"),
                    {id, contactId, str(r, "RankName"), num(r, "DiscountRate", 100),
                     flag(r, "IsDefault")});
        }
    }

    void members(const QJsonArray &list, const QString &createUserId)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject m = v.toObject();
            const QString rankName = str(m, "Rank");
            const Row rank = db.selectOne(
                QStringLiteral("SELECT rank_id, discount_rate FROM member_rank WHERE rank_id = ?"),
                {rankByName.value(rankName)});
            db.exec(QStringLiteral("INSERT INTO client(client_id, contact_id, client_code, client_name,"
                                   " client_tel, rank_id, discount_rate, client_remark, client_birth,"
                                   " birth_type, is_open_micro, client_state, total_points, pre_amt_cents,"
                                   " rece_amt_cents, create_date, create_user_id)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {str(m, "ClientId"), contactId, str(m, "ClientCode"), str(m, "ClientName"),
                     str(m, "ClientTel"), rank.value(QStringLiteral("rank_id")),
                     rank.value(QStringLiteral("discount_rate"), 100),
                     str(m, "ClientRemark"), str(m, "ClientBirth"), int(num(m, "BirthType")),
                     int(num(m, "IsOpenMicro")), int(num(m, "ClientState", 1)),
                     num(m, "TotalPoints"), cents(num(m, "PreAmt")), cents(num(m, "ReceAmt")),
                     QString::fromLatin1(FarPast), createUserId});
            if (m.value(QLatin1String("BirthdayToday")).toBool())
                db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES (?, ?)"),
                        {QStringLiteral("birthday_today/") + str(m, "ClientId"), str(m, "ClientId")});
        }
    }

    void coupons(const QJsonArray &list)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject c = v.toObject();
            db.exec(QStringLiteral("INSERT INTO coupon(coupon_id, contact_id, coupon_code, activity_id,"
                                   " client_id, coupon_state, start_date, end_date)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {str(c, "CouponId"), contactId, str(c, "CouponCode"),
                     // A coupon whose activity the back office deleted has none.
                     activityByKey.contains(str(c, "Activity")) ? QVariant(activityByKey.value(str(c, "Activity")))
                                                                : QVariant(QVariant::String),
                     str(c, "ClientId"), int(num(c, "State")), textOr(c, "StartDate", FarPast),
                     textOr(c, "EndDate", FarFuture)});
        }
    }

    void printSetting(const QString &userId)
    {
        const QJsonObject p = seed.value(QLatin1String("PrintSetting")).toObject();
        db.exec(QStringLiteral("INSERT INTO print_setting(contact_id, user_id, client_type, now_print,"
                               " print_name, print_ip, width_type, top_title, bottom_title)"
                               " VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?)"),
                {contactId, userId, int(num(p, "NowPrint", 1)), str(p, "PrintName"),
                 str(p, "PrintIP"), int(num(p, "WidthType", 1)), contactName,
                 str(p, "BottomTitle")});
    }

    void user(const QString &userId, int kind, const QString &loginName, const QString &userName,
              const QString &passwordText, bool isAdmin, const QJsonArray &perms, bool firstLogin)
    {
        db.exec(QStringLiteral("INSERT INTO app_user(user_id, contact_id, kind, login_name, user_name,"
                               " pwd_hash, is_admin, perms, first_login) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {userId, contactId, kind, loginName, userName, password::hash(passwordText),
                 isAdmin ? 1 : 0, compact(perms), firstLogin ? 1 : 0});
        printSetting(userId);
    }

    // Goods-flow documents waiting for the store: every kind, and more than a page of them in
    // the first store, each with a few of the store's goods.
    void goodsNotices(int count)
    {
        static const int types[] = {1, 2, 71, 72, 1, 71, 1, 2, 72, 1};
        static const char *const suppliers[] = {"可口饮料供应商", "日用百货批发", "总店仓库", "东区门店"};
        static const char *const codes[] = {"6901234567892", "6902345678903", "6903456789014",
                                            "6904567890125", "6905678901236", "6906789012347"};
        const qint64 pendingMs = QDateTime::currentMSecsSinceEpoch();
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        for (int i = 0; i < count; ++i) {
            const int type = types[i % 10];
            const QString busiId = derivedId(contactId, QStringLiteral("notice/%1").arg(i));
            const QString prefix = type == 1 ? QStringLiteral("JH") : type == 2 ? QStringLiteral("JT")
                                 : type == 71 ? QStringLiteral("DR") : QStringLiteral("DC");
            const int lines = 2 + i % 2;
            double total = 0;
            for (int l = 0; l < lines; ++l)
                total += 6 * (l + 1) + i;
            db.exec(QStringLiteral("INSERT INTO goods_notice(busi_id, contact_id, busi_type, busi_no, cs_name,"
                                   " audit_date, busi_count, state, pending_ms) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                    {busiId, contactId, type, QStringLiteral("%1%2%3").arg(prefix, day).arg(i + 1, 4, 10, QLatin1Char('0')),
                     QString::fromUtf8(suppliers[i % 4]),
                     QDateTime::currentDateTime().addSecs(-600 * (count - i)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     total, pendingMs});
            for (int l = 0; l < lines; ++l) {
                const QString code = QString::fromLatin1(codes[(i + l) % 6]);
                const Row unit = db.selectOne(QStringLiteral("SELECT p.product_name, u.unit_name FROM product_unit u"
                                                             " JOIN product p ON p.product_id = u.product_id"
                                                             " AND p.contact_id = u.contact_id"
                                                             " WHERE u.contact_id = ? AND u.unit_id = ?"),
                                              {contactId, unitByBarCode.value(code)});
                db.exec(QStringLiteral("INSERT INTO goods_notice_line(busi_id, line_no, product_id, bar_code,"
                                       " product_name, unit_name, busi_count) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {busiId, l + 1, productByBarCode.value(code), code,
                         unit.value(QStringLiteral("product_name")), unit.value(QStringLiteral("unit_name")),
                         double(6 * (l + 1) + i)});
            }
        }
    }

    void merchant(const QJsonObject &m)
    {
        const QJsonObject store = m.value(QLatin1String("Store")).toObject();
        contactId = str(store, "ContactId");
        contactName = str(store, "ContactName");
        const QString stamp = nowStampText();
        db.exec(QStringLiteral("INSERT INTO store(contact_id, contact_name, contact_logo, pay_pic_url,"
                               " consultant_name, consultant_tel, is_many_stores, is_open_micro,"
                               " merchant_login) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {contactId, contactName, str(store, "ContactLogo"), str(store, "PayPicUrl"),
                 str(store, "ConsultantName"), str(store, "ConsultantTel"), str(m, "Edition"),
                 flag(store, "IsOpenMicro"), str(m, "LoginName")});
        const QJsonObject sob = m.value(QLatin1String("AccountSet")).toObject();
        db.exec(QStringLiteral("INSERT INTO account_set(sob_id, contact_id, sob_state, sob_version,"
                               " data_changed_at) VALUES (?, ?, ?, ?, ?)"),
                {str(sob, "SOBId"), contactId, int(num(sob, "SOBState", 1)),
                 int(num(sob, "Version", 1)), stamp});
        db.exec(QStringLiteral("INSERT INTO device(device_id, contact_id) VALUES (?, ?)"),
                {str(m, "DeviceId"), contactId});

        // The store's own settings over the ones all demo stores share.
        QJsonObject settings = seed.value(QLatin1String("Settings")).toObject();
        const QJsonObject own = m.value(QLatin1String("Settings")).toObject();
        for (auto it = own.begin(); it != own.end(); ++it)
            settings.insert(it.key(), it.value());
        for (auto it = settings.begin(); it != settings.end(); ++it)
            db.exec(QStringLiteral("INSERT INTO sys_config(id, contact_id, code, value) VALUES (?, ?, ?, ?)"),
                    {derivedId(contactId, QStringLiteral("config/") + it.key()), contactId, it.key(),
                     it.value().toString()});
        const QJsonObject scale = m.value(QLatin1String("Scale")).toObject();
        db.exec(QStringLiteral("INSERT INTO scale_config(contact_id, scale_no, rule_code, amt_place,"
                               " count_place, is_open_scale) VALUES (?, ?, ?, ?, ?, ?)"),
                {contactId, str(scale, "ScaleNO"), str(scale, "RuleCode"),
                 int(num(scale, "AmtPlace")), int(num(scale, "CountPlace")),
                 flag(scale, "IsOpenScale")});

        const QJsonArray allPerms = QJsonArray{QStringLiteral("Sale"), QStringLiteral("SaleReturn"),
                                               QStringLiteral("QuerySale"), QStringLiteral("QueryProduct"),
                                               QStringLiteral("GoodsConfirm"), QStringLiteral("AddClient"),
                                               QStringLiteral("BillDiscount"),
                                               QStringLiteral("ModProductPrice")};
        const QString merchantUserId = str(m, "UserId");
        user(merchantUserId, 1, str(m, "LoginName"), str(m, "UserName"), str(m, "Password"), true,
             allPerms, false);
        for (const QJsonValue &v : m.value(QLatin1String("Employees")).toArray()) {
            const QJsonObject e = v.toObject();
            user(str(e, "UserId"), 2, str(e, "WorkNo"), str(e, "UserName"), str(e, "Password"),
                 e.value(QLatin1String("IsAdmin")).toBool(),
                 e.value(QLatin1String("UserPerm")).toArray(), true);
        }

        classes(seed.value(QLatin1String("ProductClasses")).toArray(), QVariant());
        products();
        activities();
        ranks();
        members(m.value(QLatin1String("Members")).toArray(), merchantUserId);
        coupons(m.value(QLatin1String("Coupons")).toArray());
        goodsNotices(str(m, "Edition") == QLatin1String("1") ? 4 : 10);
    }
};

} // namespace

QString seededProductId(const QString &contactId, const QString &key)
{
    return derivedId(contactId, QStringLiteral("product/") + key);
}

QString noCodeProductId()
{
    return QString::fromLatin1(ZeroId);
}

bool seedDemoStores(Connection &db)
{
    if (db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'seeded_at'")).isValid())
        return true;
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "demo seed missing from the resources";
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        qCritical() << "demo seed unreadable" << error.errorString();
        return false;
    }
    const QJsonObject seed = doc.object();
    for (const QJsonValue &m : seed.value(QLatin1String("Merchants")).toArray()) {
        StoreSeed store{db, seed, {}, {}, {}, {}, {}, {}};
        store.merchant(m.toObject());
    }
    const QJsonObject office = seed.value(QLatin1String("OfficeSettings")).toObject();
    for (auto it = office.begin(); it != office.end(); ++it)
        db.exec(QStringLiteral("INSERT INTO office_setting(key, value) VALUES (?, ?)"
                               " ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                {it.key(), it.value().toString()});
    db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES ('seeded_at', ?)"), {nowText()});
    return true;
}

} // namespace bo
