// A till's copy of its store's catalogue against the office it was downloaded from: every
// catalogue request the copy answers is answered with the reply the office gives a till of
// that store over the network (EmbeddedBackOffice::serve with the till's token), for every
// product of the demo books and of a random catalogue of 3,000 products; then only what
// changed comes down (a price, a deleted unit, a promotion's items), the copy outlives the
// program, and a download cut short leaves the copy as it was. The store's members come too,
// without their money, and are answered as the office answers while it is away.
#include "BoChangeMarks.h"
#include "BoDatabase.h"
#include "BoMoney.h"
#include "YuanBooks.h"
#include "EmbeddedBackOffice.h"
#include "TestBooks.h"
#include "TillCatalogue.h"
#include "Wire.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");

QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject parsed(const QString &reply)
{
    return QJsonDocument::fromJson(reply.toUtf8()).object();
}

constexpr wire::KnownRequest Login = wire::requestOf(StandIn::Login);
constexpr wire::KnownRequest Download = wire::request::DownloadCatalogue;

// A request of the till's, with its parameters.
struct Request : wire::KnownRequest
{
    QJsonObject params;
};

// The copy's answer to it.
QString answerOf(TillCatalogue &copy, const Request &request)
{
    return copy.answer(request.service, request.method, text(request.params), request.route);
}

Request lookUp(const QString &code)
{
    return {wire::request::QueryProductByBarCode,
            {{"BarCode", code}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", Store}}};
}

// Every request of one product unit the selling and query windows make.
QList<Request> unitRequests(const QString &productId, const QString &unitId)
{
    const QJsonObject unit{{"ProductId", productId}, {"UnitId", unitId}, {"ContactId", Store}};
    QJsonObject guest = unit;
    guest.insert("ClientId", "");
    return {{wire::request::QueryProductDiscountNew, guest},
            {wire::request::QueryProductCanPointMain, unit},
            {wire::request::QueryProductCanPointAndDiscount, unit},
            {wire::request::QueryProductDiscount, unit},
            {wire::request::JudgeProductIsGiving, unit}};
}

} // namespace

class TillCatalogueTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<EmbeddedBackOffice> m_office;
    std::unique_ptr<bo::Connection> m_books;
    QString m_token;
    int m_posts = 0;

    TillCatalogue::Post post()
    {
        return [this](const QString &s, const QString &m, const QString &p, const QString &r) {
            ++m_posts;
            return m_office->serve(s, m, p.toUtf8(), r, m_token).body;
        };
    }

    QString office(const Request &request)
    {
        return m_office->serve(request.service, request.method, text(request.params).toUtf8(), request.route, m_token).body;
    }

    // The copy's reply and the office's mean the same; false (with the request said) where not.
    bool same(TillCatalogue &copy, const Request &request)
    {
        const QString expected = office(request);
        const QString got = copy.answer(request.service, request.method, text(request.params), request.route);
        if (parsed(got) == parsed(expected) && !got.isEmpty())
            return true;
        qWarning().noquote() << request.method << text(request.params) << "\n office:" << expected << "\n copy:  " << got;
        return false;
    }

    // Every catalogue request of the store, for every product unit; a count of the ones that
    // differ.
    int differences(TillCatalogue &copy, int searchEvery)
    {
        int wrong = 0;
        int n = 0;
        const bo::Rows units = m_books->select(
            QStringLiteral("SELECT u.product_id, u.unit_id, u.bar_code, u.is_main, p.product_name FROM product_unit u"
                           " JOIN product p ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
                           " WHERE u.contact_id = ? ORDER BY u.unit_id"),
            {Store});
        for (const bo::Row &unit : units) {
            const QString productId = unit.value("product_id").toString();
            const QString unitId = unit.value("unit_id").toString();
            // Every request of each product's main unit; of its other units, the look-up (which
            // answers every unit's price rule too).
            QList<Request> requests;
            if (unit.value("is_main").toInt() == 1 || searchEvery == 1)
                requests = unitRequests(productId, unitId);
            requests << lookUp(unit.value("bar_code").toString());
            if (n++ % searchEvery == 0)
                requests << lookUp(unit.value("product_name").toString());
            for (const Request &request : qAsConst(requests))
                wrong += same(copy, request) ? 0 : 1;
        }
        QList<Request> store{{wire::request::QueryProductClassList, {}},
                             {wire::requestOf(StandIn::NoCodeProduct), {{"ContactId", Store}}},
                             {wire::requestOf(StandIn::ScaleConfig), {{"ContactId", Store}}},
                             {wire::request::QueryProductByBarCode,
                              {{"BarCode", "no such code"}, {"ClientId", ""}, {"ContactId", Store}}}};
        for (const bo::Row &code : m_books->select(QStringLiteral("SELECT code FROM sys_config WHERE contact_id = ?"), {Store}))
            store << Request{wire::requestOf(StandIn::SysConfig), {{"ContactId", Store}, {"Code", code.value("code").toString()}}};
        for (const bo::Row &cls : m_books->select(QStringLiteral("SELECT class_id FROM product_class WHERE contact_id = ?"), {Store}))
            store << Request{wire::request::GetClassLocation, {{"ClassId", cls.value("class_id").toString()}}}
                  << Request{wire::request::QueryProductList,
                             {{"ContactId", Store}, {"ClassId", cls.value("class_id").toString()}, {"Page", 1}, {"rp", 12}}};
        const int products = m_books->scalar(QStringLiteral("SELECT count(*) FROM product WHERE contact_id = ?"), {Store}).toInt();
        // Every product on its page (the disabled ones too), and the first page without them.
        for (int page = 1; page <= products / 500 + 1; ++page)
            store << Request{wire::request::QueryProductList,
                             {{"ContactId", Store}, {"Page", page}, {"rp", 500}, {"ProductState", "1"}}};
        store << Request{wire::request::QueryProductList,
                         {{"ContactId", Store}, {"Page", 1}, {"rp", 500}, {"ProductState", "0"}}};
        store << Request{wire::request::QueryProductList,
                         {{"ContactId", Store}, {"Page", 1}, {"rp", 50}, {"SearchKey", "6"}}};
        for (const Request &request : qAsConst(store))
            wrong += same(copy, request) ? 0 : 1;
        return wrong;
    }

    QString price(TillCatalogue &copy, const QString &code)
    {
        const QJsonObject reply = parsed(answerOf(copy, lookUp(code)));
        return QString::number(reply.value(wire::DataKey).toArray().first().toObject().value("ProductSalePrice").toDouble());
    }

    // The office's reply to a member look-up and the copy's mean the same in every field but
    // her money (0 in the copy) and the copy's own mark; false (with both said) where not.
    bool sameMember(TillCatalogue &copy, const Request &request)
    {
        static const QStringList money{"TotalPoints", "PreAmt", "BalanceAmt", "ReceivablesAmt",
                                       "totalpoints", "preamt", "receamt"};
        const auto strip = [](QJsonObject member, bool fromCopy) {
            bool zero = true;
            for (const QString &key : money) {
                if (fromCopy && member.contains(key) && member.value(key).toDouble() != 0)
                    zero = false;
                member.remove(key);
            }
            if (fromCopy && member.take("FromTillCopy") != QJsonValue(true))
                zero = false;
            return zero ? member : QJsonObject{{"money or mark wrong", true}};
        };
        const auto plain = [&](QJsonObject reply, bool fromCopy) {
            if (fromCopy && reply.take("FromTillCopy") != QJsonValue(true))
                return QJsonObject{{"not marked", true}};
            const QJsonValue data = reply.value(wire::DataKey);
            if (data.isArray()) {
                QJsonArray members;
                for (const QJsonValue &m : data.toArray())
                    members.append(strip(m.toObject(), fromCopy));
                reply.insert(wire::DataKey, members);
            } else if (data.isObject()) {
                QJsonObject object = data.toObject();
                object.insert("ClientInfo", strip(object.value("ClientInfo").toObject(), fromCopy));
                reply.insert(wire::DataKey, object);
            }
            return reply;
        };
        const QString expected = office(request);
        const QString got = copy.answer(request.service, request.method, text(request.params), request.route);
        if (!got.isEmpty() && plain(parsed(got), true) == plain(parsed(expected), false))
            return true;
        qWarning().noquote() << request.method << text(request.params) << "\n office:" << expected << "\n copy:  " << got;
        return false;
    }

    static Request findMember(const QString &key)
    {
        return {wire::request::GetClientInfoByPhoneOrCode,
                {{"ClientKey", key}, {"ContactId", Store}}};
    }

    // Every member look-up of each of the store's members, and every product looked up for her.
    int memberDifferences(TillCatalogue &copy)
    {
        int wrong = sameMember(copy, findMember("")) ? 0 : 1;
        const bo::Rows members = m_books->select(
            QStringLiteral("SELECT client_id, client_code, client_tel FROM client WHERE contact_id = ?"), {Store});
        const bo::Rows units = m_books->select(
            QStringLiteral("SELECT product_id, unit_id, bar_code FROM product_unit WHERE contact_id = ?"), {Store});
        for (const bo::Row &member : members) {
            const QString id = member.value("client_id").toString();
            const QList<Request> asked{
                findMember(member.value("client_code").toString()), findMember(member.value("client_tel").toString()),
                {wire::request::GetClientInfoByClientIdLowerRoute, {{"ClientId", id}}},
                {wire::requestOf(StandIn::ClientPoint), {{"ClientId", id}}}};
            for (const Request &request : asked)
                wrong += sameMember(copy, request) ? 0 : 1;
            for (const bo::Row &unit : units) {
                Request look = lookUp(unit.value("bar_code").toString());
                look.params.insert("ClientId", id);
                const QJsonObject unitOf{{"ProductId", unit.value("product_id").toString()},
                                         {"UnitId", unit.value("unit_id").toString()}, {"ContactId", Store}, {"ClientId", id}};
                wrong += same(copy, look) ? 0 : 1;
                wrong += same(copy, {wire::request::QueryProductDiscountNew, unitOf}) ? 0 : 1;
            }
        }
        return wrong;
    }

    QString memberField(TillCatalogue &copy, const QString &key, const char *field)
    {
        const QJsonArray found = parsed(answerOf(copy, findMember(key)))
                                     .value(wire::DataKey)
                                     .toArray();
        return found.size() == 1 ? found.first().toObject().value(QLatin1String(field)).toVariant().toString() : QString();
    }

    qint64 memberMark(const QString &code)
    {
        return m_books->scalar("SELECT change_seq FROM client WHERE contact_id = ? AND client_code = ?", {Store, code})
            .toLongLong();
    }

    QJsonObject serve(const wire::KnownRequest &request, const QJsonObject &params)
    {
        return parsed(m_office->serve(request.service, request.method, text(params).toUtf8(), request.route, m_token).body);
    }

    // What the office answers a copy's poll: its mark, its templates' digest. A server keeps it
    // until the books' notice of a change written straight into them, a moment after its commit.
    // Its mark and digest only: the counts beside them are counted afresh at each answer, up to
    // the kept mark, so they move before the notice does and tell nothing of it.
    QJsonValue head()
    {
        QJsonObject data =
            serve(Download, {{"ContactId", Store}, {"Since", 0}})
                .value(wire::DataKey)
                .toObject();
        data.remove(QStringLiteral("Counts"));
        return data;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString folder = QDir(m_dir.path()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (TestBooks::onPostgres()) {
            if (!TestBooks::postgresMissing().isEmpty())
                QSKIP(qPrintable(TestBooks::postgresMissing()));
            m_office.reset(new EmbeddedBackOffice(
                EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(TestBooks::freshPostgres()), folder}));
        } else {
            m_office.reset(new EmbeddedBackOffice(folder));
        }
        QVERIFY(m_office->unreachableReason().isEmpty());
        m_books.reset(new bo::Connection(QStringLiteral("till-catalogue-test"), m_office->databasePath()));
        const QJsonObject login = parsed(m_office->serve(
            Login.service, Login.method,
            text({{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1}, {"ContactId", ""},
                  {"BossLoginName", ""}, {wire::DeviceKeyKey, "catalogue-test-till"}}).toUtf8(),
            Login.route, QString()).body);
        m_token = wire::tokenOf(login);
        QVERIFY(!m_token.isEmpty());
        m_posts = 0;
    }

    void cleanup()
    {
        m_books.reset();
        m_office.reset();
    }

    // The demo books: every product, every request, the office's reply.
    void demoBooksAnsweredAsTheOfficeDoes()
    {
        TillCatalogue copy;
        copy.setFile(QDir(m_dir.path()).filePath("demo-copy.db"));
        QCOMPARE(answerOf(copy, lookUp("6901234567892")),
                 QString());   // nothing downloaded yet: the copy does not answer
        QList<int> seen;
        const TillCatalogue::Outcome outcome = copy.download(post(), Store, [&seen](int p) { seen << p; });
        QVERIFY2(outcome.done, qPrintable(outcome.why));
        QVERIFY(outcome.rows > 0);
        QCOMPARE(seen.last(), 100);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(copy.store(), Store);
        QCOMPARE(differences(copy, 1), 0);
        // Requests the copy does not answer, and another store's, are the office's.
        QVERIFY(!TillCatalogue::answers(wire::request::GetClientInfoByPhoneOrCode.service,
                                        wire::request::GetClientInfoByPhoneOrCode.method));
        QVERIFY(!TillCatalogue::answers(wire::SaleDocument.service, wire::SaleDocument.method));
        QJsonObject other = lookUp("6901234567892").params;
        other.insert("ContactId", "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a02");
        QCOMPARE(answerOf(copy, {wire::request::QueryProductByBarCode, other}), QString());
        // Nothing changed: one small request, nothing written.
        m_posts = 0;
        const TillCatalogue::Outcome again = copy.download(post(), Store);
        QVERIFY(again.done);
        QVERIFY(!again.changed);
        QCOMPARE(m_posts, 1);
    }

    // A random catalogue of 3,000 products (several units, member prices, weighed goods with
    // their label codes, classes, promotions of every kind) downloaded whole in pages. Its units
    // (about 6,000) are more than one page of the office's download (5,000 rows), so the copy
    // still pages; a larger catalogue only makes every product's comparison below take longer.
    void randomCatalogueAnsweredAsTheOfficeDoes()
    {
        QRandomGenerator random(81);
        const int products = 3000;
        m_books->begin();
        QStringList classes;
        for (int i = 0; i < 40; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_books->exec("INSERT INTO product_class(class_id, contact_id, parent_id, class_name, sort_no) VALUES (?, ?, ?, ?, ?)",
                          {id, Store, i < 8 ? QVariant(QString()) : QVariant(classes.at(random.bounded(8))),
                           QStringLiteral("类%1").arg(i), random.bounded(5)});
            classes << id;
        }
        QStringList activities;
        for (int type : {1, 3, 4, 5, 1, 3}) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_books->exec("INSERT INTO activity(activity_id, contact_id, activity_name, activity_type, discount_rate,"
                          " full_amt_cents, dis_amt_cents, is_double, dis_type, start_date, end_date, sort_no)"
                          " VALUES (?, ?, ?, ?, 85, 10000, 1000, 1, 1, '2000-01-01 00:00:00', '2999-12-31 23:59:59', ?)",
                          {id, Store, QStringLiteral("活动%1").arg(type), type, activities.size()});
            activities << id;
        }
        for (int i = 0; i < products; ++i) {
            const QString productId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const bool weighed = i % 97 == 0;
            m_books->exec("INSERT INTO product(contact_id, product_id, class_id, product_name, product_state,"
                          " is_allow_discount, can_point, is_weighed, is_no_code, cur_store_count)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
                          {Store, productId, classes.at(random.bounded(classes.size())),
                           QStringLiteral("随机商品%1").arg(i), i % 53 == 0 ? 0 : 1, random.bounded(4) ? 1 : 0,
                           random.bounded(3) ? 1 : 0, weighed ? 1 : 0, double(random.bounded(1000)) / 4});
            const int units = weighed ? 1 : 1 + random.bounded(3);
            for (int u = 0; u < units; ++u) {
                const QString code = weighed ? QStringLiteral("%1").arg(20000 + i, 5, 10, QLatin1Char('0'))
                                             : QStringLiteral("77%1%2").arg(i, 8, 10, QLatin1Char('0')).arg(u);
                const double sale = double(100 + random.bounded(99900)) / 100;
                const QString unitId = QUuid::createUuid().toString(QUuid::WithoutBraces);
                m_books->exec("INSERT INTO product_unit(contact_id, unit_id, product_id, unit_name, bar_code, sale_price_cents,"
                              " client_price_cents, unit_ratio, is_main, sort_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {Store, unitId, productId, u == 0 ? QStringLiteral("个") : QStringLiteral("箱"), code, bo::cents(sale),
                               random.bounded(5) == 0 ? QVariant(bo::cents(sale * 0.9)) : QVariant(), u == 0 ? 1 : 6 * u,
                               u == 0 ? 1 : 0, u});
                if (i % 31 == 0)
                    m_books->exec("INSERT INTO activity_item(activity_id, contact_id, product_id, unit_id, group_id,"
                                  " sale_count, product_type, special_price_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                  {activities.at(random.bounded(activities.size())), Store, productId,
                                   random.bounded(2) ? QVariant(unitId) : QVariant(), QStringLiteral("g%1").arg(i % 3),
                                   1 + random.bounded(3), random.bounded(3), bo::cents(sale * 0.8)});
            }
        }
        m_books->commit();
        QVERIFY(m_books->scalar("SELECT count(*) FROM product_unit WHERE contact_id = ?", {Store}).toInt() > 5000);

        TillCatalogue copy;
        copy.setFile(QDir(m_dir.path()).filePath("random-copy.db"));
        QList<int> seen;
        const TillCatalogue::Outcome outcome = copy.download(post(), Store, [&seen](int p) { seen << p; });
        QVERIFY2(outcome.done, qPrintable(outcome.why));
        QVERIFY(outcome.rows > 2 * products);
        QVERIFY2(seen.size() > 5, "the download goes page by page and says how far it has come");
        QCOMPARE(differences(copy, 200), 0);
    }

    // Only what changed comes down: a price, a deleted unit, a promotion's new item; the copy
    // answers as the office does after each, and keeps its rows when a download is cut short.
    void onlyChangesComeDown()
    {
        TillCatalogue copy;
        const QString file = QDir(m_dir.path()).filePath("delta-copy.db");
        copy.setFile(file);
        QVERIFY(copy.download(post(), Store).done);
        const qint64 first = copy.mark();
        QVERIFY(first > 0);

        const QString water = QStringLiteral("6902345678903");
        const QJsonValue seen = head();
        m_books->begin();
        m_books->exec("UPDATE product_unit SET sale_price_cents = 275 WHERE contact_id = ? AND bar_code = ?", {Store, water});
        m_books->commit();
        QTRY_VERIFY(head() != seen);
        TillCatalogue::Outcome outcome = copy.download(post(), Store);
        QVERIFY(outcome.done && outcome.changed);
        QCOMPARE(outcome.rows, qint64(1));
        QCOMPARE(price(copy, water), QStringLiteral("2.75"));
        QVERIFY(copy.mark() > first);

        // A unit deleted at the office is gone from the copy too; an activity's items come again.
        const bo::Row unit = m_books->selectOne("SELECT unit_id, product_id, bar_code FROM product_unit WHERE contact_id = ?"
                                                " AND is_main = 0 LIMIT 1", {Store});
        const bo::Row activity = m_books->selectOne("SELECT activity_id FROM activity WHERE contact_id = ? LIMIT 1", {Store});
        QVERIFY(!unit.isEmpty());
        QVERIFY(!activity.isEmpty());
        const QJsonValue beforeDelete = head();
        m_books->begin();
        m_books->exec("DELETE FROM product_unit WHERE contact_id = ? AND unit_id = ?", {Store, unit.value("unit_id")});
        m_books->exec("INSERT INTO activity_item(activity_id, contact_id, product_id, unit_id, group_id, sale_count,"
                      " product_type, special_price_cents) SELECT ?, contact_id, product_id, unit_id, '', 1, 0, 150"
                      " FROM product_unit WHERE contact_id = ? AND bar_code = ?",
                      {activity.value("activity_id"), Store, water});
        m_books->commit();
        QTRY_VERIFY(head() != beforeDelete);
        outcome = copy.download(post(), Store);
        QVERIFY(outcome.done && outcome.changed);
        QCOMPARE(differences(copy, 1), 0);

        // Cut short: nothing of it is kept, and the next download brings it.
        const QJsonValue beforeCut = head();
        m_books->begin();
        m_books->exec("UPDATE product_unit SET sale_price_cents = 325 WHERE contact_id = ? AND bar_code = ?", {Store, water});
        m_books->commit();
        QTRY_VERIFY(head() != beforeCut);
        outcome = copy.download(post(), Store, {}, [] { return true; });
        QVERIFY(!outcome.done);
        QCOMPARE(price(copy, water), QStringLiteral("2.75"));
        // The program ends and starts again: the copy answers at once, from where it was.
        copy.close();
        TillCatalogue restarted;
        restarted.setFile(file);
        QCOMPARE(restarted.store(), Store);
        QCOMPARE(price(restarted, water), QStringLiteral("2.75"));
        outcome = restarted.download(post(), Store);
        QVERIFY(outcome.done);
        QCOMPARE(outcome.rows, qint64(1));
        QCOMPARE(price(restarted, water), QStringLiteral("3.25"));

        // An office that refuses or does not answer leaves the copy answering as it was.
        outcome = restarted.download([](const QString &, const QString &, const QString &, const QString &) { return QString(); },
                                     Store);
        QVERIFY(!outcome.done);
        QVERIFY(outcome.why.isEmpty());
        QCOMPARE(price(restarted, water), QStringLiteral("3.25"));
    }
    // A sale elsewhere moves a product's stock while a till's copy is downloaded whole (after a
    // restore, a new till): its row takes a mark past the pages' range. The copy, which holds
    // no older form of it, still finds the product when the download is done.
    void aProductChangedWhileDownloadedWholeIsInTheCopy()
    {
        TillCatalogue copy;
        copy.setFile(QDir(m_dir.path()).filePath("whole-meanwhile.db"));
        const QString water = QStringLiteral("6902345678903");
        bool moved = false;
        const TillCatalogue::Post office = post();
        const TillCatalogue::Post moving = [&](const QString &s, const QString &m, const QString &p, const QString &r) {
            if (!moved && parsed(p).value("Table").toString() == QLatin1String("product")) {
                moved = true;
                const qint64 seen = qint64(head().toObject().value("Mark").toDouble());
                // The head as the till asks it, past the mark it was given (a server may keep a
                // store's head a moment: the wait is for the office to tell the move).
                const auto headPast = [&] {
                    return qint64(serve(Download,
                                        {{"ContactId", Store}, {"Since", double(seen)}})
                                      .value(wire::DataKey).toObject().value("Mark").toDouble())
                        > seen;
                };
                m_books->begin();
                m_books->exec("UPDATE product SET cur_store_count = cur_store_count - 1 WHERE contact_id = ? AND product_id ="
                              " (SELECT product_id FROM product_unit WHERE contact_id = ? AND bar_code = ?)",
                              {Store, Store, water});
                m_books->commit();
                if (!QTest::qWaitFor(headPast, 10000))
                    qWarning() << "the office's head did not move";
            }
            return office(s, m, p, r);
        };
        const TillCatalogue::Outcome outcome = copy.download(moving, Store);
        QVERIFY(moved);
        QVERIFY(outcome.done);
        // Found, with the stock as the office holds it now.
        QVERIFY(same(copy, lookUp(water)));
    }
    // The store's receipt templates come down with the catalogue and the copy answers the print
    // thread's question as the office does: a template the office adds or changes reaches the
    // copy with the next check, and a check that finds nothing changed is still one request. An
    // office that names no templates (an earlier release) is asked itself.
    void receiptTemplatesAnsweredAndKeptFresh()
    {
        const auto templateOf = [](int busiType, int widthType) {
            return Request{wire::request::GetPrintTemplate,
                           {{"ContactId", Store}, {"UserId", ""}, {"BusiType", busiType}, {"WidthType", widthType}}};
        };
        TillCatalogue copy;
        copy.setFile(QDir(m_dir.path()).filePath("template-copy.db"));
        QVERIFY(copy.download(post(), Store).done);
        for (int busi : {1, 2, 3, 4})
            for (int width : {1, 2})
                QVERIFY(same(copy, templateOf(busi, width)));

        const QJsonValue beforeTemplate = head();
        m_books->begin();
        m_books->exec("INSERT INTO print_template(contact_id, busi_type, width_type, temp_content, top_title, bottom_title)"
                      " VALUES (?, 1, 2, ?, ?, ?) ON CONFLICT(contact_id, busi_type, width_type) DO UPDATE SET"
                      " temp_content = excluded.temp_content",
                      {Store, QStringLiteral("<C>本店小票</C>\n#{单号}"), QStringLiteral("顶"), QStringLiteral("底")});
        m_books->commit();
        QTRY_VERIFY(head() != beforeTemplate);
        TillCatalogue::Outcome outcome = copy.download(post(), Store);
        QVERIFY(outcome.done && outcome.changed);
        QVERIFY(same(copy, templateOf(1, 2)));
        QVERIFY(parsed(answerOf(copy, templateOf(1, 2)))
                    .value(wire::DataKey).toObject().value("PrintData").toObject().value("TempContent").toString()
                    .contains(QStringLiteral("本店小票")));
        m_posts = 0;
        outcome = copy.download(post(), Store);
        QVERIFY(outcome.done && !outcome.changed);
        QCOMPARE(m_posts, 1);

        // An office of an earlier release: its head names no templates.
        TillCatalogue older;
        older.setFile(QDir(m_dir.path()).filePath("template-copy-older.db"));
        const TillCatalogue::Post office = post();
        QVERIFY(older
                    .download(
                        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
                            QJsonObject reply = parsed(office(s, m, p, r));
                            QJsonObject data = reply.value(wire::DataKey).toObject();
                            data.remove("Templates");
                            reply.insert(wire::DataKey, data);
                            return text(reply);
                        },
                        Store)
                    .done);
        QCOMPARE(answerOf(older, templateOf(1, 2)),
                 QString());
    }

    // The store's members in the copy: every look-up the counter makes of them answered as the
    // office answers it but for her money, which the copy never holds; her goods at her prices.
    void membersAnsweredAsTheOfficeDoesButTheirMoney()
    {
        TillCatalogue copy;
        const QString file = QDir(m_dir.path()).filePath("member-copy.db");
        copy.setFile(file);
        QVERIFY(copy.download(post(), Store).done);
        QVERIFY(TillCatalogue::answersOffline(wire::request::GetClientInfoByPhoneOrCode.service,
                                               wire::request::GetClientInfoByPhoneOrCode.method));
        QVERIFY(!TillCatalogue::answersOffline(wire::TopUpDocument.service, wire::TopUpDocument.method));
        QCOMPARE(memberDifferences(copy), 0);
        // Her money never reaches the till's file, which is its owner's alone.
        bo::Connection peek(QStringLiteral("member-copy-peek"), file);
        QCOMPARE(peek.scalar("SELECT count(*) FROM client").toInt(),
                 m_books->scalar("SELECT count(*) FROM client WHERE contact_id = ?", {Store}).toInt());
        QCOMPARE(peek.scalar("SELECT count(*) FROM client WHERE total_points <> 0 OR pre_amt_cents <> 0 OR rece_amt_cents <> 0").toInt(), 0);
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                  | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // Another store's members are not the copy's (the demo books' second store).
        QCOMPARE(m_books->scalar("SELECT count(*) FROM client WHERE contact_id <> ?", {Store}).toInt() > 0, true);
        QCOMPARE(peek.scalar("SELECT count(*) FROM client WHERE contact_id <> ?", {Store}).toInt(), 0);
        QCOMPARE(memberField(copy, "9900001", "ClientId"), QString());
        QJsonObject other = findMember("9900001").params;
        other.insert("ContactId", "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a02");
        QCOMPARE(answerOf(copy, {wire::request::GetClientInfoByPhoneOrCode, other}),
                 QString());
        const QString branchMember =
            m_books->scalar("SELECT client_id FROM client WHERE client_code = '9900001'").toString();
        const wire::KnownRequest byId = wire::request::GetClientInfoByClientIdLowerRoute;
        QCOMPARE(parsed(answerOf(copy, {byId, {{"ClientId", branchMember}}}))
                     .value(wire::SuccessKey),
                 QJsonValue("false"));
        // A change of the other store's member brings nothing down to this one.
        m_books->begin();
        m_books->exec("UPDATE client SET client_name = '陈静静' WHERE client_id = ?", {branchMember});
        m_books->commit();
        const TillCatalogue::Outcome outcome = copy.download(post(), Store);
        QVERIFY(outcome.done);
        QCOMPARE(outcome.rows, qint64(0));
    }

    // What changes at the office about a member comes with the next change-only download; what
    // a sale or a top-up moves (her points, her stored value) marks nothing.
    void memberChangesComeDownAndHerMoneyStaysAtTheOffice()
    {
        TillCatalogue copy;
        copy.setFile(QDir(m_dir.path()).filePath("member-delta.db"));
        QVERIFY(copy.download(post(), Store).done);
        const QJsonObject login = parsed(m_office->serve(
            Login.service, Login.method,
            text({{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", 1}, {"ContactId", ""},
                  {"BossLoginName", ""}, {wire::DeviceKeyKey, "catalogue-test-till"}}).toUtf8(),
            Login.route, QString()).body).value(wire::DataKey).toObject();
        QJsonObject counter{{"ContactId", Store}, {"SOBId", login.value("SOBId")}, {"UserId", login.value("UserId")},
                            {"DeviceId", login.value("DeviceId")}};
        QVERIFY(ServerReply::isSuccess(serve(wire::request::StartUserShiftInfo, counter)));

        const QString member = m_books->scalar("SELECT client_id FROM client WHERE client_code = '8800001'").toString();
        const qint64 mark = memberMark("8800001");
        const double balanceBefore = m_books->scalar("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble();
        QJsonObject topUp = counter;
        topUp.remove("UserId");
        for (auto [k, v] : std::initializer_list<std::pair<const char *, QJsonValue>>{
                 {wire::TopUpDocument.userKey, login.value("UserId")}, {"ClientId", member}, {"Type", "2"},
                 {wire::TopUpDocument.amountKey, 50.0}, {"FavAmt", 0.0}, {"TopUpType", 1},
                 {wire::TopUpDocument.keyName, QUuid::createUuid().toString()}})
            topUp.insert(QLatin1String(k), v);
        QVERIFY2(ServerReply::isSuccess(serve(wire::requestOf(wire::TopUpDocument), topUp)),
                 "the top-up is booked");
        const bo::Row water = m_books->selectOne(
            "SELECT u.product_id, u.unit_id, u.sale_price_cents / 100.0 AS sale_price, p.product_name FROM product_unit u"
            " JOIN product p"
            " ON p.contact_id = u.contact_id AND p.product_id = u.product_id WHERE u.contact_id = ? AND u.bar_code = ?",
            {Store, "6902345678903"});
        const double price = water.value("sale_price").toDouble();
        const double due = std::round(price * 30 * 100) / 100;
        const QJsonObject line{{"ProductId", water.value("product_id").toString()}, {"UnitId", water.value("unit_id").toString()},
                               {"ProductName", water.value("product_name").toString()}, {"BarCode", "6902345678903"},
                               {"SalePrice", price}, {"DiscountPrice", price}, {"SaleCount", 30}, {"SaleAmt", due},
                               {"AfterAmt", due}, {"AfterPrice", price}, {"DiscountRate", 100.0}, {"PointRule", 10.0},
                               {"FavType", "0"}};
        QJsonObject bill = counter;
        for (auto [k, v] : std::initializer_list<std::pair<const char *, QJsonValue>>{
                 {"SaleAmt", due}, {wire::SaleDocument.amountKey, due}, {"ReceAmt", due}, {"CashAmt", 0.0},
                 {"BankAmt", 0.0}, {"PreAmt", due},
                 {"AlipayAmt", 0.0}, {"WeChatAmt", 0.0}, {"GivechangeAmt", 0.0}, {"FractionAmt", 0.0}, {"DisAmt", 0.0},
                 {"DiscountRate", 100.0}, {"TotalPoints", double(int(due / 10))}, {"ClientId", member}, {"payType", "3"},
                 {wire::SaleDocument.keyName, QUuid::createUuid().toString()}, {"ProductList", QJsonArray{line}}})
            bill.insert(QLatin1String(k), v);
        const QJsonObject sold = serve(wire::requestOf(wire::SaleDocument), bill);
        QVERIFY2(ServerReply::isSuccess(sold), qPrintable(text(sold)));
        QCOMPARE(m_books->scalar("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble(),
                 balanceBefore + 50 - due);
        QCOMPARE(memberMark("8800001"), mark);
        // (The sale moves the water's stock, which the copy keeps: that row comes, no member.)
        QCOMPARE(m_books->scalar("SELECT count(*) FROM client WHERE contact_id = ? AND change_seq > ?", {Store, copy.mark()})
                     .toInt(),
                 0);
        TillCatalogue::Outcome outcome = copy.download(post(), Store);
        QVERIFY(outcome.done);

        // A new name, a member disabled, one deleted: each with the next download, and only they.
        const QString gone = m_books->scalar("SELECT client_id FROM client WHERE client_code = '8800005'").toString();
        const QJsonValue beforeMembers = head();
        m_books->begin();
        m_books->exec("UPDATE client SET client_name = '张敏敏' WHERE client_id = ?", {member});
        m_books->exec("UPDATE client SET client_state = 0 WHERE contact_id = ? AND client_code = '8800004'", {Store});
        m_books->exec("DELETE FROM client WHERE client_id = ?", {gone});
        m_books->commit();
        QTRY_VERIFY(head() != beforeMembers);
        QVERIFY(memberMark("8800001") > mark);
        outcome = copy.download(post(), Store);
        QVERIFY(outcome.done && outcome.changed);
        QCOMPARE(outcome.rows, qint64(3));
        QCOMPARE(memberField(copy, "8800001", "ClientName"), QStringLiteral("张敏敏"));
        // Disabled: listed as the office lists her, refused at the counter, her goods at guest prices.
        QCOMPARE(memberField(copy, "8800004", "ClientState"), QStringLiteral("0"));
        QCOMPARE(memberField(copy, "8800005", "ClientId"), QString());
        QCOMPARE(parsed(answerOf(copy, {wire::request::GetClientInfoByClientIdLowerRoute, {{"ClientId", gone}}}))
                     .value(wire::SuccessKey),
                 QJsonValue("false"));
        QCOMPARE(memberDifferences(copy), 0);
    }

    // A copy made before it kept members is downloaded whole once, so it gets them.
    void copyWithoutMembersDownloadedWhole()
    {
        const QString file = QDir(m_dir.path()).filePath("older-copy.db");
        {
            TillCatalogue copy;
            copy.setFile(file);
            QVERIFY(copy.download(post(), Store).done);
        }
        {
            bo::Connection older(QStringLiteral("older-copy"), file);
            older.run("DELETE FROM client");
            older.run("UPDATE catalogue_copy SET layout = 0");
        }
        TillCatalogue copy;
        copy.setFile(file);
        QCOMPARE(memberField(copy, "8800001", "ClientCode"), QString());
        const TillCatalogue::Outcome outcome = copy.download(post(), Store);
        QVERIFY(outcome.done && outcome.changed);
        QCOMPARE(memberField(copy, "8800001", "ClientCode"), QStringLiteral("8800001"));
        QCOMPARE(copy.download(post(), Store).rows, qint64(0));
    }

    // Prices travel in yuan under their old names, as tills of earlier releases read them, while
    // the books and the copy keep cents; a copy that kept yuan is made again at its next download.
    void pricesTravelInYuanAndAnOlderCopyIsMadeAgain()
    {
        const QString water = QStringLiteral("6902345678903");
        m_books->begin();
        m_books->exec("UPDATE product_unit SET sale_price_cents = 1999, client_price_cents = 1805 WHERE contact_id = ?"
                      " AND bar_code = ?", {Store, water});
        m_books->commit();
        const QJsonObject head = parsed(post()(Download.service, Download.method,
                                               text({{"ContactId", Store}, {"Since", 0}}), Download.route))
                                     .value(wire::DataKey).toObject();
        const QJsonObject page = parsed(post()(Download.service, Download.method,
                                               text({{"ContactId", Store}, {"Since", 0}, {"Upto", head.value("Mark")},
                                                     {"Table", "product_unit"}, {"After", 0}}),
                                               Download.route))
                                     .value(wire::DataKey).toObject();
        QStringList columns;
        for (const QJsonValue &c : page.value("Columns").toArray())
            columns << c.toString();
        QVERIFY2(columns.contains("sale_price") && columns.contains("client_price"), qPrintable(columns.join(' ')));
        QVERIFY2(!columns.join(' ').contains("_cents"), qPrintable(columns.join(' ')));
        bool found = false;
        for (const QJsonValue &row : page.value("Rows").toArray()) {
            const QJsonArray values = row.toArray();
            if (values.at(columns.indexOf("bar_code")).toString() != water)
                continue;
            found = true;
            QCOMPARE(values.at(columns.indexOf("sale_price")).toDouble(), 19.99);
            QCOMPARE(values.at(columns.indexOf("client_price")).toDouble(), 18.05);
        }
        QVERIFY(found);

        const QString file = QDir(m_dir.path()).filePath("yuan-copy.db");
        {
            TillCatalogue copy;
            copy.setFile(file);
            QVERIFY(copy.download(post(), Store).done);
            QCOMPARE(price(copy, water), QStringLiteral("19.99"));
        }
        {
            bo::Connection older(QStringLiteral("yuan-copy"), file);
            for (const QString &statement : yuanCatalogue(false))
                older.run(statement);
            older.run("UPDATE catalogue_copy SET layout = 2");
        }
        TillCatalogue copy;
        copy.setFile(file);
        const TillCatalogue::Outcome outcome = copy.download(post(), Store);
        QVERIFY2(outcome.done && outcome.changed, qPrintable(outcome.why));
        QCOMPARE(price(copy, water), QStringLiteral("19.99"));
        {
            bo::Connection held(QStringLiteral("yuan-copy-after"), file);
            QVERIFY(held.columnsOf("product_unit").contains("sale_price_cents"));
            QVERIFY(!held.columnsOf("activity").contains("full_amt"));
            QCOMPARE(held.scalar("SELECT client_price_cents FROM product_unit WHERE bar_code = ?", {water}).toLongLong(),
                     qint64(1805));
        }
        QCOMPARE(differences(copy, 50), 0);
    }
};

QTEST_GUILESS_MAIN(TillCatalogueTest)
#include "tst_till_catalogue.moc"
