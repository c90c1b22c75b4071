// Every answer of the office over the network keeps to the token's store and user: walked over
// every request the office answers (the catalogue, not a chosen few), a till of store001 that
// names branch001's member, coupon, bill, return, setting, product, class, activity, notice,
// payment order, parked bill, device, account set or user reads nothing of the branch and
// changes nothing in its books; one that names another user of its own store is refused.
#include "BoCatalogue.h"
#include "BoDatabase.h"
#include "BoSessions.h"
#include "EmbeddedBackOffice.h"
#include "ShiftOffice.h"
#include "TestBooks.h"
#include "Wire.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

using ShiftOffice::Branch;
using ShiftOffice::Store;

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The branch's ids a foreign request names, under the keys the requests carry them in.
struct Foreign
{
    QString sob, device, user, cashier, shift;
    QString member, memberCode, memberTel, coupon, couponCode, setting, settingValue, classId, activity;
    QString sale, saleNo, saleLine, returnId, notice, noticeType, order, orderCode, hang;
};

} // namespace

class TestBackOfficeScope : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyRouteKeepsToTheTokensStore();
    void everyRouteRefusesAnotherUser();
    void aRetiredTillsLoginDeliversAndAsksNothingElse();
    void aLogoutEndsTheUsersTokensOnItsTill();
    void aNewPasswordEndsTheUsersOtherTokens();

private:
    EmbeddedBackOffice::Served serve(const QString &service, const QString &method, const QString &route,
                                     const QJsonObject &params, const QString &token);
    EmbeddedBackOffice::Served serve(const wire::KnownRequest &request, const QJsonObject &params, const QString &token)
    {
        return serve(QLatin1String(request.service), QLatin1String(request.method), QLatin1String(request.route), params,
                     token);
    }
    struct Login
    {
        QString token, userId, deviceId, sobId;
    };
    // told: what else the till says at its login.
    Login logIn(const QString &boss, const QString &workNo, const QString &contactId, const QString &deviceKey,
                const QString &password = QStringLiteral("583027"), const QJsonObject &told = QJsonObject());
    // A store's rows of every table, each table's rows as sorted texts (its logins' rows left
    // out: each request marks its own); the branch's.
    QMap<QString, QStringList> booksOf(const QString &contactId);
    QMap<QString, QStringList> branchBooks() { return booksOf(Branch); }
    // Texts only the branch's rows hold (names, numbers of its documents, its ids): none may
    // be in a reply to store001.
    QStringList branchSecrets();
    // Rows of other stores that name one of the branch's members.
    int boundToBranchMembers();
    QJsonObject foreignParams(const Login &till, bool bill);
    // Every request of the catalogue the office answers (one it does not know is refused
    // before any answer reads the books).
    std::vector<bo::KnownRequest> answered();
    QJsonObject unknownParams(const Login &till, bool bill);

    QTemporaryDir m_dir;
    std::unique_ptr<EmbeddedBackOffice> m_office;
    Foreign m_foreign;
    QString m_tillKey = newKey();
    QString m_boss;
};

EmbeddedBackOffice::Served TestBackOfficeScope::serve(const QString &service, const QString &method,
                                                      const QString &route, const QJsonObject &params,
                                                      const QString &token)
{
    return m_office->serve(service, method, QJsonDocument(params).toJson(QJsonDocument::Compact), route, token);
}

TestBackOfficeScope::Login TestBackOfficeScope::logIn(const QString &boss, const QString &workNo,
                                                      const QString &contactId, const QString &deviceKey,
                                                      const QString &password, const QJsonObject &told)
{
    QJsonObject params = told;
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, QJsonValue>>{
             {"UserName", workNo}, {"Password", password}, {"LoginType", 2}, {"ContactId", contactId},
             {"BossLoginName", boss}, {wire::DeviceKeyKey, deviceKey}})
        params.insert(QLatin1String(key), value);
    const QJsonObject reply = parsed(serve(wire::requestOf(StandIn::Login), params, QString()).body);
    const QJsonObject d = reply.value(wire::DataKey).toObject();
    return Login{wire::tokenOf(reply), d.value("UserId").toString(), d.value("DeviceId").toString(),
                 d.value("SOBId").toString()};
}

void TestBackOfficeScope::initTestCase()
{
    if (TestBooks::onPostgres()) {
        if (!TestBooks::postgresMissing().isEmpty())
            QSKIP(qPrintable(TestBooks::postgresMissing()));
        m_office.reset(new EmbeddedBackOffice(
            EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(TestBooks::freshPostgres()), m_dir.path()}));
    } else {
        m_office.reset(new EmbeddedBackOffice(EmbeddedBackOffice::BooksFile{QDir(m_dir.path()).filePath("books.db")}));
    }
    QVERIFY2(m_office->unreachableReason().isEmpty(), qPrintable(m_office->unreachableReason()));

    // The branch's till works a little first: a period, a parked bill.
    const Login branch = logIn("branch001", "1001", Branch, newKey());
    QVERIFY(!branch.token.isEmpty());
    QCOMPARE(serve(wire::request::StartUserShiftInfo,
                   {{"ContactId", Branch}, {"SOBId", branch.sobId}, {"UserId", branch.userId},
                    {"DeviceId", branch.deviceId}},
                   branch.token)
                 .status,
             200);

    bo::Connection db(QStringLiteral("scope-setup"), m_office->databasePath());
    // A member's bill of two waters in cash, one of them given back, at the branch's till.
    const QString member =
        db.scalar("SELECT client_id FROM client WHERE contact_id = ? ORDER BY client_id LIMIT 1", {Branch}).toString();
    const bo::Row unit = db.selectOne("SELECT u.product_id, u.unit_id, u.sale_price_cents / 100.0 AS sale_price, p.product_name FROM product_unit u"
                                      " JOIN product p ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
                                      " WHERE u.contact_id = ? AND u.bar_code = '6902345678903'",
                                      {Branch});
    QVERIFY(!unit.isEmpty());
    const double price = unit.value("sale_price").toDouble();
    QJsonObject line{{"ProductId", unit.value("product_id").toString()}, {"UnitId", unit.value("unit_id").toString()},
                     {"ProductName", unit.value("product_name").toString()}, {"BarCode", "6902345678903"},
                     {"SalePrice", price}, {"DiscountPrice", price}, {"SaleCount", 2}, {"SaleAmt", price * 2},
                     {"AfterAmt", price * 2}, {"AfterPrice", price}, {"DiscountRate", 100.0}, {"PointRule", 10.0},
                     {"FavType", "0"}};
    const QJsonObject counter{{"ContactId", Branch}, {"SOBId", branch.sobId}, {"UserId", branch.userId},
                              {"DeviceId", branch.deviceId}};
    QJsonObject bill = counter;
    for (const auto &kv : QJsonObject{{"SaleAmt", price * 2}, {wire::SaleDocument.amountKey, price * 2}, {"ReceAmt", price * 2},
                                      {"CashAmt", price * 2}, {"BankAmt", 0.0}, {"PreAmt", 0.0}, {"AlipayAmt", 0.0},
                                      {"WeChatAmt", 0.0}, {"GivechangeAmt", 0.0}, {"FractionAmt", 0.0},
                                      {"DisAmt", 0.0}, {"DiscountRate", 100.0}, {"TotalPoints", 0.0},
                                      {"ClientId", member}, {"payType", "1"}, {wire::BillKey, newKey()},
                                      {"ProductList", QJsonArray{line}}}
                                .toVariantMap()
                                .toStdMap())
        bill.insert(QString(kv.first), QJsonValue::fromVariant(kv.second));
    const QJsonObject sold = parsed(serve(wire::requestOf(wire::SaleDocument), bill, branch.token).body);
    QVERIFY2(ServerReply::isSuccess(sold), qPrintable(sold.value(wire::MessageKey).toString()));
    const QString saleId = sold.value(wire::DataKey).toObject().value(wire::SaleDocument.idKey).toString();
    const QString saleLine = db.scalar("SELECT line_id FROM sale_line WHERE sale_id = ?", {saleId}).toString();
    QJsonObject back{{"Id", saleLine}, {"ProductId", line.value("ProductId")}, {"UnitId", line.value("UnitId")},
                     {"ProductName", line.value("ProductName")}, {"BarCode", "6902345678903"}, {"PointRule", 10.0},
                     {"DiscountPrice", price}, {"ReturnCount", 1}, {"ReturnPrice", price}, {"ReturnAmt", price},
                     {"AfterAmt", price}};
    QJsonObject doc = counter;
    for (const auto &kv : QJsonObject{{"ReturnAmt", price}, {wire::ReturnDocument.amountKey, price}, {"ReceAmt", price},
                                      {"CashAmt", price}, {"BankAmt", 0.0}, {"PreAmt", 0.0}, {"FractionAmt", 0.0},
                                      {"DiscountRate", 100.0}, {"TotalPoints", 0.0}, {"SaleId", saleId},
                                      {"ClientId", member}, {"payType", "1"}, {wire::BillKey, newKey()},
                                      {"ProductList", QJsonArray{back}}}
                                .toVariantMap()
                                .toStdMap())
        doc.insert(QString(kv.first), QJsonValue::fromVariant(kv.second));
    const QJsonObject returned = parsed(serve(wire::requestOf(wire::ReturnDocument), doc, branch.token).body);
    QVERIFY2(ServerReply::isSuccess(returned), qPrintable(returned.value(wire::MessageKey).toString()));
    // A payment by code the branch's till took.
    db.begin();
    db.exec("INSERT INTO pay_order(order_id, contact_id, user_id, device_id, pay_type, pay_way, amount_cents,"
            " dynamic_id, outcome, created_ms) VALUES (?, ?, ?, ?, 1, 2, 700, '281234567890123456', 1, ?)",
            {QStringLiteral("PO-branch-") + newKey(), Branch, branch.userId, branch.deviceId,
             QDateTime::currentMSecsSinceEpoch()});
    db.commit();
    const auto one = [&](const char *sql) {
        const QVariant v = db.scalar(QString::fromLatin1(sql), {Branch});
        if (!v.isValid() || v.toString().isEmpty())
            qWarning() << "the branch has none of:" << sql;
        return v.toString();
    };
    Foreign &f = m_foreign;
    f.sob = branch.sobId;
    f.device = branch.deviceId;
    f.cashier = branch.userId;
    f.user = one("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 1");
    f.shift = one("SELECT shift_id FROM user_shift WHERE contact_id = ? ORDER BY shift_id LIMIT 1");
    f.member = one("SELECT client_id FROM client WHERE contact_id = ? ORDER BY client_id LIMIT 1");
    f.memberCode = db.scalar("SELECT client_code FROM client WHERE client_id = ?", {f.member}).toString();
    f.memberTel = db.scalar("SELECT client_tel FROM client WHERE client_id = ?", {f.member}).toString();
    f.coupon = one("SELECT coupon_id FROM coupon WHERE contact_id = ? ORDER BY coupon_id LIMIT 1");
    f.couponCode = db.scalar("SELECT coupon_code FROM coupon WHERE coupon_id = ?", {f.coupon}).toString();
    f.setting = one("SELECT id FROM sys_config WHERE contact_id = ? AND code = 'OpenKeyboard'");
    f.settingValue = db.scalar("SELECT value FROM sys_config WHERE id = ?", {f.setting}).toString() == "1" ? "0" : "1";
    f.classId = one("SELECT class_id FROM product_class WHERE contact_id = ? ORDER BY class_id LIMIT 1");
    f.activity = one("SELECT activity_id FROM activity WHERE contact_id = ? ORDER BY activity_id LIMIT 1");
    f.sale = one("SELECT sale_id FROM sale_bill WHERE contact_id = ? AND client_id <> '' ORDER BY sale_id LIMIT 1");
    f.saleNo = db.scalar("SELECT sale_no FROM sale_bill WHERE sale_id = ?", {f.sale}).toString();
    f.saleLine = db.scalar("SELECT line_id FROM sale_line WHERE sale_id = ?", {f.sale}).toString();
    f.returnId = one("SELECT return_id FROM sale_return WHERE contact_id = ? ORDER BY return_id LIMIT 1");
    f.notice = one("SELECT busi_id FROM goods_notice WHERE contact_id = ? AND state = 0 ORDER BY busi_id LIMIT 1");
    f.noticeType = db.scalar("SELECT busi_type FROM goods_notice WHERE busi_id = ?", {f.notice}).toString();
    f.order = one("SELECT order_id FROM pay_order WHERE contact_id = ? ORDER BY order_id LIMIT 1");
    f.orderCode = db.scalar("SELECT dynamic_id FROM pay_order WHERE order_id = ?", {f.order}).toString();
    f.hang = newKey();
    db.begin();
    db.exec("INSERT INTO hang_bill(hang_id, contact_id, user_id, device_id, create_date, bill_json)"
            " VALUES (?, ?, ?, ?, ?, ?)",
            {f.hang, Branch, branch.userId, branch.deviceId, bo::nowText(),
             QStringLiteral("{\"ClientName\":\"陈静挂单\",\"ProductList\":[]}")});
    db.commit();
    m_boss = db.scalar("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 1", {Store}).toString();
    db.release();
    for (const QString &id : {f.user, f.shift, f.member, f.coupon, f.setting, f.classId, f.activity, f.sale,
                              f.saleLine, f.returnId, f.notice, f.order, m_boss})
        QVERIFY(!id.isEmpty());
}

void TestBackOfficeScope::cleanupTestCase()
{
    m_office.reset();
}

QMap<QString, QStringList> TestBackOfficeScope::booksOf(const QString &contactId)
{
    bo::Connection db(QStringLiteral("scope-peek"), m_office->databasePath());
    const QStringList tables = [&] {
        QStringList names;
        const bo::Rows rows = db.onPostgres()
            ? db.select("SELECT table_name AS name FROM information_schema.tables WHERE table_schema = current_schema()")
            : db.select("SELECT name FROM sqlite_master WHERE type = 'table'");
        for (const bo::Row &row : rows)
            names << row.value("name").toString();
        names.sort();
        return names;
    }();
    // Tables without a store of their own are the branch's through the document they belong to.
    const QList<QPair<QString, QString>> parents{
        {"sale_id", "SELECT sale_id FROM sale_bill WHERE contact_id = ?"},
        {"return_id", "SELECT return_id FROM sale_return WHERE contact_id = ?"},
        {"busi_id", "SELECT busi_id FROM goods_notice WHERE contact_id = ?"},
        {"shift_id", "SELECT shift_id FROM user_shift WHERE contact_id = ?"},
        {"client_id", "SELECT client_id FROM client WHERE contact_id = ?"},
        {"activity_id", "SELECT activity_id FROM activity WHERE contact_id = ?"},
    };
    QMap<QString, QStringList> books;
    for (const QString &table : tables) {
        const QStringList columns = db.columnsOf(table);
        QString where;
        if (columns.contains("contact_id")) {
            where = "contact_id = ?";
        } else {
            for (const auto &parent : parents)
                if (columns.contains(parent.first)) {
                    where = QStringLiteral("%1 IN (%2)").arg(parent.first, parent.second);
                    break;
                }
        }
        if (where.isEmpty() || table == QLatin1String("till_session"))
            continue;   // the office's own counters and settings, no store's
        QStringList rows;
        for (const bo::Row &row : db.select(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where), {contactId})) {
            QStringList values;
            for (auto it = row.begin(); it != row.end(); ++it)
                values << it.key() + '=' + it.value().toString();
            rows << values.join('|');
        }
        rows.sort();
        books.insert(table, rows);
    }
    db.release();
    return books;
}

QStringList TestBackOfficeScope::branchSecrets()
{
    const QMap<QString, QStringList> branch = branchBooks();
    QSet<QString> secrets;
    static const QRegularExpression wanted(QStringLiteral("[A-Za-z\\x{4e00}-\\x{9fff}]|^\\d{9,}$"));
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    for (auto it = branch.begin(); it != branch.end(); ++it)
        for (const QString &row : it.value())
            for (const QString &field : row.split('|')) {
                const QString value = field.section('=', 1);
                if (value.size() >= 3 && value.size() <= 64 && wanted.match(value).hasMatch()
                    && !date.match(value).hasMatch() && !value.startsWith('{') && !value.startsWith('['))
                    secrets << value;
            }
    // What store001's own rows hold too is no secret of the branch (the chain's common goods).
    bo::Connection db(QStringLiteral("scope-own"), m_office->databasePath());
    QStringList own;
    for (const QString &table : branch.keys()) {
        if (!db.columnsOf(table).contains("contact_id"))
            continue;
        for (const bo::Row &row : db.select(QStringLiteral("SELECT * FROM %1 WHERE contact_id <> ?").arg(table), {Branch}))
            for (const QVariant &v : row)
                secrets.remove(v.toString());
    }
    db.release();
    for (const QString &common : {QString::fromLatin1(wire::OpenKeyboardSetting), QStringLiteral("unnamed")})
        secrets.remove(common);
    return secrets.values();
}

int TestBackOfficeScope::boundToBranchMembers()
{
    bo::Connection db(QStringLiteral("scope-bound"), m_office->databasePath());
    const bo::Rows rows = db.onPostgres()
        ? db.select("SELECT table_name AS name FROM information_schema.tables WHERE table_schema = current_schema()")
        : db.select("SELECT name FROM sqlite_master WHERE type = 'table'");
    int bound = 0;
    for (const bo::Row &row : rows) {
        const QString table = row.value("name").toString();
        const QStringList columns = db.columnsOf(table);
        if (table == QLatin1String("client") || !columns.contains("contact_id") || !columns.contains("client_id"))
            continue;
        bound += db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE contact_id <> ? AND client_id IN"
                                          " (SELECT client_id FROM client WHERE contact_id = ?)")
                               .arg(table),
                           {Branch, Branch})
                     .toInt();
    }
    db.release();
    return bound;
}

std::vector<bo::KnownRequest> TestBackOfficeScope::answered()
{
    std::vector<bo::KnownRequest> known;
    for (const bo::KnownRequest &request : bo::catalogue()) {
        const EmbeddedBackOffice::Served served =
            serve(QLatin1String(request.service), QLatin1String(request.method), QLatin1String(request.route), {},
                  QString());
        if (served.status != 400)
            known.push_back(request);
        else
            qInfo() << "not answered by the office:" << request.method << served.body;
    }
    return known;
}

// A request of store001's till with its own store, account set, user and device, naming the
// branch's rows in every other field, nested ones too.
QJsonObject TestBackOfficeScope::foreignParams(const Login &till, bool bill)
{
    const Foreign &f = m_foreign;
    return QJsonObject{
        {"ContactId", Store}, {"SOBId", till.sobId}, {"UserId", till.userId}, {"DeviceId", till.deviceId},
        {"CreateUserId", till.userId},
        {"ClientId", f.member}, {"ClientKey", bill ? f.memberCode : f.memberTel}, {"ClientCode", f.memberCode},
        {"ClientName", "x"}, {"ClientTel", f.memberTel}, {"Rate", 1}, {"InitPoints", 0}, {"DiscountRate", 100},
        {"CouponNo", f.couponCode}, {"CouponIdList", QJsonArray{QJsonObject{{"CouponId", f.coupon}}}},
        {"Id", f.setting}, {"ConfigCode", wire::OpenKeyboardSetting}, {"ConfigValue", f.settingValue}, {"Code", wire::OpenKeyboardSetting},
        {"ClassId", f.classId}, {"ActivityIdList", QJsonArray{QJsonObject{{"ActivityId", f.activity}}}},
        {"SaleId", bill ? f.sale : f.hang}, {"ReturnId", f.returnId}, {"SearchKey", bill ? f.saleNo : f.member},
        {"BusiId", f.notice}, {"BusiType", f.noticeType}, {"orderid", f.order}, {"dynamic_id", f.orderCode},
        {"TranName", bill ? "alipayGetOrderDetails" : "alipayCancel"}, {"money", 1}, {"Type", "2"}, {"Page", 1}, {"rp", 10},
        {"Action", "x"}, {"Data", QJsonObject{{"ClientId", f.member}, {"Type", 1}}},
        {"Rows", QJsonArray{QJsonObject{{"ID", newKey()}, {"ContactId", Branch}}}},
        {"ProductList", QJsonArray{QJsonObject{{"Id", f.saleLine}, {"ProductId", "x"}, {"ReturnCount", 1}}}},
        {wire::BillKey, newKey()}, {wire::ReceiveKey, newKey()}, {wire::TopUpDocument.amountKey, 1}, {"FavAmt", 0},
        {"TopUpType", 1}, {"UserPassword", "wrong-one"}, {"NewUserPassword", "abcdefg"},
        {"Headers", QJsonObject{{bo::TokenHeader, till.token}}}};
}

// The same request naming rows no store has, in the same forms.
QJsonObject TestBackOfficeScope::unknownParams(const Login &till, bool bill)
{
    QJsonObject params = foreignParams(till, bill);
    const Foreign &f = m_foreign;
    QHash<QString, QString> swapped;
    for (const QString &id : {f.member, f.coupon, f.setting, f.classId, f.activity, f.sale, f.saleLine, f.returnId,
                              f.notice, f.order, f.hang})
        swapped.insert(id, newKey());
    swapped.insert(f.memberCode, "9999991");
    swapped.insert(f.memberTel, "13999999991");
    swapped.insert(f.couponCode, "39999999991");
    swapped.insert(f.saleNo, "XS2099010199999");
    swapped.insert(f.orderCode, "289999999999999999");
    std::function<QJsonValue(const QJsonValue &)> swap = [&](const QJsonValue &v) -> QJsonValue {
        if (v.isString())
            return swapped.value(v.toString(), v.toString());
        if (v.isArray()) {
            QJsonArray a;
            for (const QJsonValue &e : v.toArray())
                a.append(swap(e));
            return a;
        }
        if (v.isObject()) {
            QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                it.value() = swap(it.value());
            if (o.value("ContactId") == QJsonValue(Branch))
                o.insert("ContactId", newKey());
            return o;
        }
        return v;
    };
    return swap(params).toObject();
}

// Each request of the catalogue, as a till of store001 sends it naming the branch's rows,
// answers as the same request naming rows that do not exist (before it or after it, so a
// period handed over in between does not count) and leaves the branch's books as they were.
void TestBackOfficeScope::everyRouteKeepsToTheTokensStore()
{
    const QMap<QString, QStringList> before = branchBooks();
    const QStringList secrets = branchSecrets();
    QVERIFY(secrets.contains(m_foreign.memberTel));
    QStringList faults;
    int walked = 0;
    int boundBefore = boundToBranchMembers();
    for (const bo::KnownRequest &known : answered()) {
        const QString service = QLatin1String(known.service);
        const QString method = QLatin1String(known.method);
        const QString route = QLatin1String(known.route);
        for (const bool bill : {true, false}) {
            // A login of its own for each: a logout among the requests ends the one it is sent with.
            const Login till = logIn("store001", "1001", Store, m_tillKey);
            QVERIFY(!till.token.isEmpty());
            const auto ask = [&](const QJsonObject &params) {
                const EmbeddedBackOffice::Served served = serve(service, method, route, params, till.token);
                const QJsonObject reply = parsed(served.body);
                // What a refusal says may repeat what was sent; it is the same either way.
                QString message = reply.value(wire::MessageKey).toString();
                const QJsonValue data = reply.value(wire::DataKey);
                const QString shape = data.isArray() ? QStringLiteral("array of %1").arg(data.toArray().size())
                                                     : QString::number(int(data.type()));
                return qMakePair(served, QStringLiteral("%1 %2 %3 %4")
                                             .arg(served.status)
                                             .arg(ServerReply::isTextOrBoolSuccess(reply))
                                             .arg(message.contains(QRegularExpression("[0-9a-f]{8}-")) ? "id" : message,
                                                  shape));
            };
            const auto unknownBefore = ask(unknownParams(till, bill));
            const auto foreign = ask(foreignParams(till, bill));
            const auto unknownAfter = ask(unknownParams(till, bill));
            const QString where = QStringLiteral("%1/%2 (%3)").arg(method, route, bill ? "bill" : "parked bill");
            if (foreign.second != unknownBefore.second && foreign.second != unknownAfter.second)
                faults << QStringLiteral("%1 answers the branch's rows with \"%2\", rows of no store with \"%3\"")
                              .arg(where, foreign.second, unknownAfter.second);
            for (const QString &secret : secrets)
                if (foreign.first.body.contains(secret))
                    faults << QStringLiteral("%1 hands out the branch's \"%2\"").arg(where, secret);
            // Nothing of another store is bound to the branch's member (a coupon printed for
            // her, a notice, a document): the request names her, the office finds no such member.
            const int bound = boundToBranchMembers();
            if (bound != boundBefore) {
                faults << QStringLiteral("%1 bound %2 rows of store001 to the branch's member").arg(where).arg(bound - boundBefore);
                boundBefore = bound;
            }
            // A coupon printed for a bill names a member of the till's own store, or none.
            if (method == QLatin1String("ticketPrint") && foreign.second.split(' ').value(1) != QLatin1String("0"))
                faults << QStringLiteral("%1 printed coupons for the branch's member: \"%2\"").arg(where, foreign.second);
            const QMap<QString, QStringList> after = branchBooks();
            for (auto it = before.begin(); it != before.end(); ++it)
                if (after.value(it.key()) != it.value())
                    faults << QStringLiteral("%1 changed the branch's %2").arg(where, it.key());
            for (auto it = after.begin(); it != after.end(); ++it)
                if (!before.contains(it.key()))
                    faults << QStringLiteral("%1 wrote %2 for the branch").arg(where, it.key());
            ++walked;
        }
    }
    QCOMPARE(walked, int(answered().size()) * 2);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// A token is one user on one till: a request naming another user (the store's own boss, or
// the branch's), another store, its account set or its till is refused with 401 whatever it
// asks, and nothing is booked or read.
void TestBackOfficeScope::everyRouteRefusesAnotherUser()
{
    const QMap<QString, QStringList> before = branchBooks();
    const Login till = logIn("store001", "1001", Store, m_tillKey);
    const QList<QPair<QString, QString>> others{{"UserId", m_boss},          {"CreateUserId", m_boss},
                                                {"UserId", m_foreign.cashier}, {"CreateUserId", m_foreign.user},
                                                {"ContactId", Branch},        {"SOBId", m_foreign.sob},
                                                {"DeviceId", m_foreign.device}};
    QStringList faults;
    bo::Connection db(QStringLiteral("scope-count"), m_office->databasePath());
    const auto ownDocuments = [&] {
        return db.scalar("SELECT (SELECT count(*) FROM sale_bill) + (SELECT count(*) FROM user_shift)"
                         " + (SELECT count(*) FROM client_receive) + (SELECT count(*) FROM print_setting)"
                         " + (SELECT count(*) FROM client) + (SELECT count(*) FROM hang_bill)")
            .toInt();
    };
    const int documents = ownDocuments();
    for (const bo::KnownRequest &known : answered()) {
        const QString method = QLatin1String(known.method);
        if (method == QLatin1String(StandIn::Login.method) || method == QLatin1String(StandIn::GetVersion.method))
            continue;   // asked before a login: no token to be another's
        for (const auto &other : others) {
            QJsonObject params = foreignParams(till, true);
            params.insert(other.first, other.second);
            const EmbeddedBackOffice::Served served =
                serve(QLatin1String(known.service), method, QLatin1String(known.route), params, till.token);
            const QJsonObject reply = parsed(served.body);
            if (served.status != 401 || ServerReply::isTextOrBoolSuccess(reply) || reply.contains(wire::DataKey))
                faults << QStringLiteral("%1 naming %2 %3 answered %4 %5")
                              .arg(method, other.first, other.second)
                              .arg(served.status)
                              .arg(served.body.left(120));
        }
    }
    QCOMPARE(ownDocuments(), documents);
    db.release();
    QCOMPARE(branchBooks(), before);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// A retired till that still keeps documents logs in to deliver them; with that login every
// request but the deliveries is refused (403) before it reads anything, and a delivery of what
// it did not keep is refused too: the store's books stay as they were, and no answer carries
// data. Walked over every request the office answers.
void TestBackOfficeScope::aRetiredTillsLoginDeliversAndAsksNothingElse()
{
    const QString key = newKey();
    const Login working = logIn("store001", "1001", Store, key);
    QCOMPARE(serve(wire::request::StartUserShiftInfo,
                   {{"ContactId", Store}, {"SOBId", working.sobId}, {"UserId", working.userId},
                    {"DeviceId", working.deviceId}},
                   working.token)
                 .status,
             200);
    {
        bo::Connection db(QStringLiteral("scope-retire"), m_office->databasePath());
        db.begin();
        db.exec("UPDATE device SET retired_at = ? WHERE device_id = ?", {bo::nowText(), working.deviceId});
        db.exec("UPDATE till_session SET ended_at = ? WHERE device_id = ?", {bo::nowText(), working.deviceId});
        db.commit();
        db.release();
    }
    const auto deliveryLogin = [&] {
        return logIn("store001", "1001", Store, key, QStringLiteral("583027"),
                     {{wire::KeptCountKey, 1}, {wire::KeptKeysKey, QJsonArray{"kept-1"}}});
    };
    const QMap<QString, QStringList> store = booksOf(Store), branch = branchBooks();
    QStringList faults;
    int walked = 0;
    for (const bo::KnownRequest &known : answered()) {
        const QString service = QLatin1String(known.service);
        const QString method = QLatin1String(known.method);
        if (method == QLatin1String(StandIn::Login.method) || method == QLatin1String(StandIn::GetVersion.method))
            continue;   // asked before a login
        // A login of its own for each: its logout ends the one it is sent with.
        const Login till = deliveryLogin();
        QVERIFY(!till.token.isEmpty());
        QCOMPARE(till.deviceId, working.deviceId);
        for (const bool bill : {true, false}) {
            const EmbeddedBackOffice::Served served =
                serve(service, method, QLatin1String(known.route), foreignParams(till, bill), till.token);
            const QJsonObject reply = parsed(served.body);
            const bool delivery = bo::deliveryRoute(service, method);
            if (reply.contains(wire::DataKey) || (ServerReply::isTextOrBoolSuccess(reply) && method != QLatin1String(StandIn::Logout.method))
                || (!delivery && served.status != 403))
                faults << QStringLiteral("%1 answered %2 %3").arg(method).arg(served.status).arg(served.body.left(160));
        }
        ++walked;
    }
    QVERIFY(walked > 50);
    QCOMPARE(booksOf(Store), store);
    QCOMPARE(branchBooks(), branch);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// A till's logout ends every token of its user on it; the same user on another till, and
// another user on the same till, go on.
void TestBackOfficeScope::aLogoutEndsTheUsersTokensOnItsTill()
{
    const QString key = newKey();
    const Login first = logIn("store001", "1001", Store, key);
    const Login again = logIn("store001", "1001", Store, key);
    const Login elsewhere = logIn("store001", "1001", Store, newKey());
    const Login other = logIn("store001", "1000", Store, key);
    QCOMPARE(again.deviceId, first.deviceId);
    QVERIFY(elsewhere.deviceId != first.deviceId);
    const auto live = [&](const Login &login) {
        return serve(wire::requestOf(StandIn::ScaleConfig), {}, login.token).status == 200;
    };
    if (other.token.isEmpty())
        QSKIP("the store has no second employee to log in");
    for (const Login &login : {first, again, elsewhere, other})
        QVERIFY(live(login));
    QCOMPARE(serve(wire::requestOf(StandIn::Logout), {}, first.token).status, 200);
    QVERIFY(!live(first));
    QVERIFY(!live(again));
    QVERIFY(live(elsewhere));
    QVERIFY(live(other));
}

// A new password ends every other login of the user: whoever knew the old one is out; the
// till that changed it goes on.
void TestBackOfficeScope::aNewPasswordEndsTheUsersOtherTokens()
{
    const Login changer = logIn("store001", "1000", Store, newKey());
    if (changer.token.isEmpty())
        QSKIP("the store has no second employee to log in");
    const Login elsewhere = logIn("store001", "1000", Store, newKey());
    const Login colleague = logIn("store001", "1001", Store, newKey());
    const auto live = [&](const Login &login) {
        return serve(wire::requestOf(StandIn::ScaleConfig), {}, login.token).status == 200;
    };
    QVERIFY(live(elsewhere));
    const QJsonObject reply = parsed(serve(wire::requestOf(StandIn::EditPassword),
                                           {{"UserId", changer.userId}, {"UserPassword", "583027"},
                                            {"NewUserPassword", "abcdef1"},
                                            {"Headers", QJsonObject{{bo::TokenHeader, changer.token}}}},
                                           changer.token)
                                         .body);
    QCOMPARE(reply.value(wire::SuccessKey), QJsonValue(true));
    QVERIFY(live(changer));
    QVERIFY(!live(elsewhere));
    QVERIFY(live(colleague));
    QVERIFY(logIn("store001", "1000", Store, newKey()).token.isEmpty());
    QVERIFY(!logIn("store001", "1000", Store, newKey(), "abcdef1").token.isEmpty());
}

QTEST_MAIN(TestBackOfficeScope)
#include "tst_backoffice_scope.moc"
