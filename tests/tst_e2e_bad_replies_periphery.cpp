// Replies the back office gets wrong, for the windows around the selling window: the member
// look-up, the shift screen and its handover, the sales query with its bill detail, the
// return window's bill, the goods notices and the rank picker. Each request is answered with
// each bad kind through the real windows on the embedded back office (one reply replaced).
// A reply that does not read is refused whole: no figure of it on the screen, a word to the
// cashier, nothing booked; the same figures sent as number texts read.
#include "AppProperty.h"
#include "Client/ChooseClientRank.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "GoodsNotice/GoodsNotices.h"
#include "OneReplyReplaced.h"
#include "PrintFixture.h"
#include "Report/SaleReportForm.h"
#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "Shift/UserShift.h"
#include "ShiftOffice.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QRegularExpression>
#include <QtTest>
#include <ctime>
#include <memory>

namespace {

enum class Kind {
    Html, Empty, NoData, DataNull, DataText, DataFlipped, Unreachable,   // the reply as a whole
    Huge, NotANumber, Negative, Missing, NoNumber, Boolean,              // every figure
    Rows,                                                                 // 10,000 rows or lines
    CountBelowRows,                                                       // a page's total: 0
    AsText,                                                               // every figure as a number text: reads
};

const struct {
    Kind kind;
    const char *name;
} Kinds[] = {
    {Kind::Html, "HTML"},           {Kind::Empty, "empty"},           {Kind::NoData, "no Data"},
    {Kind::DataNull, "Data null"},  {Kind::DataText, "Data text"},    {Kind::DataFlipped, "Data flipped"},
    {Kind::Unreachable, "unreachable"}, {Kind::Huge, "1e308"},        {Kind::NotANumber, "NaN"},
    {Kind::Negative, "-1"},         {Kind::Missing, "missing"},       {Kind::NoNumber, "text"},
    {Kind::Boolean, "true"},        {Kind::Rows, "10,000 rows"},      {Kind::CountBelowRows, "Count 0"},
    {Kind::AsText, "as text"},
};

QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// One figure rewritten by kind (undefined: left out).
QJsonValue badFigure(const QJsonValue &v, Kind kind)
{
    switch (kind) {
    case Kind::Huge: return 1e308;
    case Kind::NotANumber: return QStringLiteral("NaN");
    case Kind::Negative: return -1;
    case Kind::Missing: return QJsonValue(QJsonValue::Undefined);
    case Kind::NoNumber: return QStringLiteral("abc");
    case Kind::Boolean: return true;
    case Kind::AsText: return QString::number(v.toDouble(), 'f', 2);
    default: return v;
    }
}

// Every JSON number under value (keys: only these; empty: all) rewritten by kind.
QJsonValue everyFigure(const QJsonValue &value, Kind kind, const QStringList &keys)
{
    if (value.isDouble())
        return badFigure(value, kind);
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (int i = 0; i < a.size(); ++i)
            a.replace(i, everyFigure(a.at(i), kind, keys));
        return a;
    }
    if (!value.isObject())
        return value;
    QJsonObject o = value.toObject();
    for (const QString &key : o.keys()) {
        const QJsonValue v = o.value(key);
        if (v.isArray() || v.isObject()) {
            o.insert(key, everyFigure(v, kind, keys));
            continue;
        }
        if (!v.isDouble() || (!keys.isEmpty() && !keys.contains(key)))
            continue;
        const QJsonValue bad = badFigure(v, kind);
        if (bad.isUndefined())
            o.remove(key);
        else
            o.insert(key, bad);
    }
    return o;
}

// A list's rows 10,000 times (its closing count says so), or a bill's lines.
QJsonValue tenThousand(const QJsonValue &data)
{
    if (data.isObject()) {
        QJsonObject d = data.toObject();
        d.insert(QStringLiteral("ProductList"), tenThousand(d.value(QStringLiteral("ProductList"))));
        return d;
    }
    const QJsonArray rows = data.toArray();
    if (rows.isEmpty())
        return rows;
    const bool counted = rows.last().toObject().contains(QStringLiteral("Count"));
    QJsonArray many;
    for (int i = 0; i < 10000; ++i)
        many.append(rows.first());
    if (counted)
        many.append(QJsonObject{{QStringLiteral("Count"), 10000}});
    return many;
}

Rewrite rewriteOf(Kind kind, const QStringList &keys = {})
{
    return [kind, keys](const QString &reply) -> QString {
        QJsonObject answer = parse(reply);
        const QJsonValue data = answer.value(QLatin1String(wire::DataKey));
        switch (kind) {
        case Kind::Html: return QStringLiteral("<html><body>502 Bad Gateway</body></html>");
        case Kind::Empty: return QString();
        case Kind::NoData: answer.remove(QLatin1String(wire::DataKey)); break;
        case Kind::DataNull: answer.insert(QLatin1String(wire::DataKey), QJsonValue::Null); break;
        case Kind::DataText: answer.insert(QLatin1String(wire::DataKey), QStringLiteral("abc")); break;
        case Kind::DataFlipped:
            answer.insert(QLatin1String(wire::DataKey), data.isArray() ? QJsonValue(QJsonObject()) : QJsonValue(QJsonArray()));
            break;
        case Kind::Rows: answer.insert(QLatin1String(wire::DataKey), tenThousand(data)); break;
        case Kind::CountBelowRows: {
            QJsonArray rows = data.toArray();
            if (!rows.isEmpty())
                rows.replace(rows.size() - 1, QJsonObject{{QStringLiteral("Count"), 0}});
            answer.insert(QLatin1String(wire::DataKey), rows);
            break;
        }
        case Kind::Unreachable: return reply;   // see replaceBy
        default: {
            const QJsonValue figures = everyFigure(data, kind, keys);
            if (figures.isUndefined())
                answer.remove(QLatin1String(wire::DataKey));
            else
                answer.insert(QLatin1String(wire::DataKey), figures);
            break;
        }
        }
        return compact(answer);
    };
}

// What the cashier can read in a window: texts of its shown labels, fields and buttons and
// the cells of its tables and lists.
QStringList shownTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root))
            out << l->text();
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (e->isVisibleTo(root))
            out << e->text();
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(root))
            out << b->text();
    for (QAbstractItemView *v : root->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *m = v->model();
        for (int r = 0; m && r < qMin(m->rowCount(), 50); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                out << m->index(r, c).data().toString();
    }
    return out;
}

// A figure that did not read, shown all the same.
QString badFigureIn(const QStringList &texts)
{
    // The rewritten text stands alone: inside a bill's id (hex digits) it is no figure.
    static const QRegularExpression rewrittenText(QStringLiteral("\\babc\\b"));
    for (const QString &t : texts) {
        for (const char *mark : {"inf", "nan", "NaN", "e+", "2147483648", "TextLabel"})
            if (t.contains(QLatin1String(mark)))
                return t;
        if (t.contains(rewrittenText))
            return t;
    }
    return QString();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool refused(Kind kind)
{
    return kind != Kind::AsText;
}

// The reply did not come at all (as against: came and does not read).
bool failed(Kind kind)
{
    return kind == Kind::Html || kind == Kind::Empty || kind == Kind::Unreachable;
}

// The method answered by kind: rewritten, or out of reach.
void replaceBy(OneReplyReplaced &replies, const QString &method, Kind kind, const QStringList &keys = {})
{
    if (kind == Kind::Unreachable)
        replies.unreach(method);
    else
        replies.replace(method, rewriteOf(kind, keys));
}

} // namespace

class TestE2eBadRepliesPeriphery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void shiftSummary_data();
    void shiftSummary();
    void handoverAnsweredWithJsonTrue();
    void salesQuery_data();
    void salesQuery();
    void billOfAReturn_data();
    void billOfAReturn();
    void goodsNotices_data();
    void goodsNotices();
    void noticePageThatPromisesRows();
    void rankRateAsANumber();
    void memberRate_data();
    void memberRate();

private:
    // Rows of request x bad kind; the page kinds only for the paged requests, 10,000 rows
    // only for the requests that carry rows or lines.
    void addKinds(const QStringList &requests, const QStringList &paged, const QStringList &listed);
    void shot(const QString &name) const;
    void checkTheCashierSees(QWidget *window);
    int rows(const char *sql);

    std::unique_ptr<CounterFixture> m_till;
    std::unique_ptr<OneReplyReplaced> m_replies;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    Sale *m_sale = nullptr;
    // The processor time the test and the program spent (every thread), not the wall clock:
    // on a loaded machine the wall clock counts the others' work too.
    std::clock_t m_spentFrom = 0;
    qint64 spentMs() const { return qint64(std::clock() - m_spentFrom) * 1000 / CLOCKS_PER_SEC; }
};

void TestE2eBadRepliesPeriphery::initTestCase()
{
    m_till.reset(new CounterFixture);
    m_replies = std::make_unique<OneReplyReplaced>(m_till->backOffice());
    m_spooler = PrintFixture::installReceiptSpooler();
    m_sale = m_till->logIn("store001");
    QVERIFY(m_sale);
    ShiftOffice::countForTheLogin();
    // 2.00 taken in cash in this period.
    QVERIFY(!ShiftOffice::sell({2}).isEmpty());
}

void TestE2eBadRepliesPeriphery::init()
{
    m_till->dialogs.clear();
    m_spentFrom = std::clock();
}

void TestE2eBadRepliesPeriphery::cleanup()
{
    m_replies->restore();
    m_till->backOffice().setReachable(true);
    settle();
}

void TestE2eBadRepliesPeriphery::cleanupTestCase()
{
    m_till->logOut();
    PrintProbe::setSpooler(nullptr);
    m_replies.reset();
    m_till.reset();
}

void TestE2eBadRepliesPeriphery::addKinds(const QStringList &requests, const QStringList &paged,
                                          const QStringList &listed)
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind");
    for (const QString &method : requests)
        for (const auto &k : Kinds) {
            if ((k.kind == Kind::Rows && !listed.contains(method))
                || (k.kind == Kind::CountBelowRows && !paged.contains(method)))
                continue;
            QTest::addRow("%s %s", qPrintable(method), k.name) << method << int(k.kind);
        }
}

void TestE2eBadRepliesPeriphery::shot(const QString &name) const
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        WidgetDriver::grab(m_sale, dir + QLatin1Char('/') + name);
}

// No figure that did not read on the screen, no word to the cashier without text, no box
// left open, and no time spent on a reply of thousands of rows.
void TestE2eBadRepliesPeriphery::checkTheCashierSees(QWidget *window)
{
    QVERIFY(window);
    const QString bad = badFigureIn(shownTexts(window));
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
    for (const auto &banner : m_till->dialogs.banners)
        QVERIFY2(!banner.second.trimmed().isEmpty(), "a notice without text");
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(spentMs() < 5000, qPrintable(QString::number(spentMs())));
}

int TestE2eBadRepliesPeriphery::rows(const char *sql)
{
    FilePeek db(m_till->officeDb());
    return db.value(QLatin1String(sql)).toInt();
}

// ---- the shift screen ----

void TestE2eBadRepliesPeriphery::shiftSummary_data()
{
    addKinds({wire::request::QueryTotalSaleDetail.method}, {}, {});
}

void TestE2eBadRepliesPeriphery::shiftSummary()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    replaceBy(*m_replies, method, k);
    const int handovers = rows("SELECT COUNT(*) FROM shift_handover");
    const int restarts = m_till->home.restarts();

    QPointer<UserShift> shift = new UserShift(QStringLiteral("0"), m_sale);
    shift->show();
    checkTheCashierSees(shift);
    auto *time = WidgetDriver::findIn<QLabel>(shift, "time");
    if (refused(k)) {
        // It says why, and no figure stands in for the ones that did not come.
        QVERIFY2(time->text().startsWith(QStringLiteral("交班数据")), qPrintable(time->text()));
        QVERIFY2(time->text().count(QStringLiteral("交班数据")) == 1, qPrintable(time->text()));
        QCOMPARE(m_till->dialogs.banners.size(), 1);
        QCOMPARE(m_till->dialogs.banners.first().first, 3);
        QCOMPARE(WidgetDriver::findIn<QLabel>(shift, "cashAmt")->text(), QStringLiteral("--"));
        QCOMPARE(WidgetDriver::findIn<QLabel>(shift, "lbl_totalamt")->text(), QStringLiteral("--"));
        if (k == Kind::Unreachable)
            shot(QStringLiteral("shift_summary_failed.png"));
        if (k == Kind::Huge)
            shot(QStringLiteral("shift_summary_unreadable.png"));
        // Return tries again and hands nothing over while the summary does not read.
        m_till->dialogs.clear();
        shift->setFocus();
        QTest::keyClick(shift.data(), Qt::Key_Return);
        QCOMPARE(rows("SELECT COUNT(*) FROM shift_handover"), handovers);
        QCOMPARE(m_till->home.restarts(), restarts);
        QVERIFY(m_till->dialogs.alerts.isEmpty());
        QCOMPARE(m_till->dialogs.banners.size(), 1);
        checkTheCashierSees(shift);
        delete shift;
        return;
    }
    // Number texts read: the screen and the handover carry the 2.00 taken in cash, and the
    // top-ups' figure (0) is handed over as a figure.
    QCOMPARE(WidgetDriver::findIn<QLabel>(shift, "cashAmt")->text(), QStringLiteral("￥2.00"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(shift, "lbl_totalamt")->text(), QStringLiteral("￥2.00"));
    FilePeek db(m_till->officeDb());
    const QString period = db.value("SELECT shift_id FROM user_shift WHERE user_id = ? AND end_date IS NULL",
                                    {ShiftOffice::current.user}).toString();
    shift->setFocus();
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(m_till->home.restarts(), restarts + 1);
    QCOMPARE(rows("SELECT COUNT(*) FROM shift_handover"), handovers + 1);
    QCOMPARE(db.value("SELECT total_cash_amt_cents / 100.0 FROM user_shift WHERE shift_id = ?", {period}).toDouble(), 2.0);
    const QVariant recharge = db.value("SELECT recharge_amt_cents / 100.0 FROM user_shift WHERE shift_id = ?", {period});
    QVERIFY(!recharge.isNull());
    QCOMPARE(recharge.toDouble(), 0.0);
    delete shift;
}

void TestE2eBadRepliesPeriphery::handoverAnsweredWithJsonTrue()
{
    // A new period with 2.00 in cash; the back office closes it and says so as JSON true.
    QVERIFY(!ShiftOffice::openPeriod().isEmpty());
    QVERIFY(!ShiftOffice::sell({2}).isEmpty());
    const int restarts = m_till->home.restarts();
    const int handovers = rows("SELECT COUNT(*) FROM shift_handover");
    m_replies->replace(wire::request::UserShift.method, [](const QString &reply) {
        QJsonObject answer = parse(reply);
        answer.insert(QLatin1String(wire::SuccessKey), true);
        return compact(answer);
    });
    QPointer<UserShift> shift = new UserShift(QStringLiteral("0"), m_sale);
    shift->show();
    QCOMPARE(WidgetDriver::findIn<QLabel>(shift, "cashAmt")->text(), QStringLiteral("￥2.00"));
    shift->setFocus();
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(rows("SELECT COUNT(*) FROM shift_handover"), handovers + 1);
    QCOMPARE(m_till->dialogs.alerts, QStringList{QStringLiteral("交班成功")});
    QCOMPARE(m_till->home.restarts(), restarts + 1);
    for (const auto &banner : m_till->dialogs.banners)
        QVERIFY2(banner.first != 3, qPrintable(banner.second));
    delete shift;
    QVERIFY(!ShiftOffice::openPeriod().isEmpty());
    QVERIFY(!ShiftOffice::sell({2}).isEmpty());
}

// ---- the sales query ----

void TestE2eBadRepliesPeriphery::salesQuery_data()
{
    using namespace wire::request;
    addKinds({GetTotalSaleAmt.method, QueryBillList.method, QuerySaleDetail.method}, {QueryBillList.method},
             {QueryBillList.method, QuerySaleDetail.method});
}

void TestE2eBadRepliesPeriphery::salesQuery()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    replaceBy(*m_replies, method, k);

    QPointer<SaleReportForm> query = new SaleReportForm(m_sale);
    query->show();
    checkTheCashierSees(query);
    auto *list = WidgetDriver::findIn<QListWidget>(query, "listwidSaleList");
    auto *lines = WidgetDriver::findIn<QListWidget>(query, "listwidSaleDetail");
    const QString amount = WidgetDriver::findIn<QWidget>(query, "lblsaleamount")->property("text").toString();
    const QString cash = WidgetDriver::findIn<QLabel>(query, "lblcashamt")->text();
    if (!refused(k)) {
        QVERIFY(list->count() > 0);
        QVERIFY(lines->count() > 0);
        QVERIFY2(amount.startsWith(QStringLiteral("￥")), qPrintable(amount));
        QVERIFY2(cash.startsWith(QStringLiteral("￥")), qPrintable(cash));
    } else if (method == wire::request::QueryBillList.method) {
        QCOMPARE(list->count(), 0);
        if (!failed(k))
            QVERIFY(m_till->dialogs.hasBanner(3, QStringLiteral("数据异常，请稍后重试")));
        QVERIFY(WidgetDriver::findIn<QLabel>(query, "lblpagenum")->text() != QStringLiteral("1/0"));
    } else if (method == wire::request::QuerySaleDetail.method) {
        QVERIFY(list->count() > 0);
        QCOMPARE(lines->count(), 0);
        if (!failed(k))
            QVERIFY2(cash.isEmpty(), qPrintable(cash));
        // Nothing of it to print or to return.
        m_till->dialogs.clear();
        QTest::keyClick(query.data(), Qt::Key_F12);
        QVERIFY(!m_till->dialogs.hasBanner(1, QStringLiteral("已提交打印")));
        QTest::keyClick(query.data(), Qt::Key_F7);
        QVERIFY(m_till->dialogs.hasBanner(2, QStringLiteral("请先选择要退货的销售单")));
        QVERIFY(!query->findChild<AddSaleReturnBySale *>());
    } else {
        QVERIFY(list->count() > 0);
        if (!failed(k))
            QVERIFY(m_till->dialogs.hasBanner(3, QStringLiteral("数据异常，请稍后重试")));
    }
    if (refused(k))
        QVERIFY(!m_till->dialogs.banners.isEmpty());
    delete query;
}

// ---- the return window's bill ----

void TestE2eBadRepliesPeriphery::billOfAReturn_data()
{
    // The bill search is no page: 10,000 bills found are the long-answer test's.
    using namespace wire::request;
    addKinds({QuerySaleListForReturn.method, QuerySaleDetail.method}, {}, {QuerySaleDetail.method});
}

void TestE2eBadRepliesPeriphery::billOfAReturn()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    const int returns = rows("SELECT COUNT(*) FROM sale_return");
    QPointer<AddSaleReturnBySale> window = new AddSaleReturnBySale(QString(), m_sale);
    window->show();
    replaceBy(*m_replies, method, k);
    // This cashier's last sale: a cola, nothing returned yet.
    const QString saleNo = FilePeek(m_till->officeDb())
                               .value("SELECT sale_no FROM sale_bill WHERE user_id = ? ORDER BY create_date DESC",
                                      {ShiftOffice::current.user}).toString();
    QVERIFY(!saleNo.isEmpty());
    QVERIFY(WidgetDriver::typeInto(window, "scanBarcodeOrBillNo", saleNo));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Return);
    checkTheCashierSees(window);
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model();
    int lines = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        if (!model->index(r, 10).data().toString().isEmpty())
            ++lines;
    const QString refund = WidgetDriver::findIn<QWidget>(window, "fareceAmt")->property("text").toString();
    if (refused(k)) {
        QCOMPARE(lines, 0);
        QVERIFY2(refund.isEmpty() || refund.toDouble() == 0.0, qPrintable(refund));
    } else {
        QCOMPARE(lines, 1);
    }
    QCOMPARE(rows("SELECT COUNT(*) FROM sale_return"), returns);
    delete window;
}

// ---- the goods notices ----

void TestE2eBadRepliesPeriphery::goodsNotices_data()
{
    using namespace wire::request;
    addKinds({GetGoodsNoticeList.method, GetGoodsNoticeDetail.method}, {GetGoodsNoticeList.method},
             {GetGoodsNoticeList.method, GetGoodsNoticeDetail.method});
}

void TestE2eBadRepliesPeriphery::goodsNotices()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    const int pending = rows("SELECT COUNT(*) FROM goods_notice WHERE state = 0");
    replaceBy(*m_replies, method, k);
    QPointer<GoodsNotices> notices = new GoodsNotices(m_sale);
    notices->show();
    checkTheCashierSees(notices);
    auto *list = WidgetDriver::findIn<QListWidget>(notices, "noticelist");
    auto *table = WidgetDriver::findIn<QTableView>(notices, "producttable");
    const QString pages = WidgetDriver::findIn<QLabel>(notices, "lblpagenum")->text();
    QVERIFY(pages != QStringLiteral("1/0"));
    if (!refused(k)) {
        QCOMPARE(list->count(), 8);
        QCOMPARE(pages, QStringLiteral("1/2"));
        QVERIFY(table->model()->rowCount() >= 2);
    } else if (k == Kind::Rows && method == wire::request::GetGoodsNoticeDetail.method) {
        // A document of 10,000 lines is no page: all of it is shown, at once.
        QCOMPARE(table->model()->rowCount(), 10000);
    } else if (method == wire::request::GetGoodsNoticeList.method) {
        QCOMPARE(list->count(), 0);
        QVERIFY(!m_till->dialogs.banners.isEmpty());
    } else {
        QCOMPARE(list->count(), 8);
        QCOMPARE(table->model()->rowCount(), 0);
        QVERIFY(!m_till->dialogs.banners.isEmpty());
    }
    QCOMPARE(rows("SELECT COUNT(*) FROM goods_notice WHERE state = 0"), pending);
    delete notices;
}

void TestE2eBadRepliesPeriphery::noticePageThatPromisesRows()
{
    // Page 2 comes back empty with a total of 20: the window shows no notice there and asks
    // once, where a total promising rows no page holds used to send it round for ever.
    QPointer<GoodsNotices> notices = new GoodsNotices(m_sale);
    notices->show();
    QCOMPARE(WidgetDriver::findIn<QLabel>(notices, "lblpagenum")->text(), QStringLiteral("1/2"));
    int asked = 0;
    m_replies->replace(wire::request::GetGoodsNoticeList.method, [&asked](const QString &) {
        ++asked;
        return QStringLiteral("{\"IsSuccess\":\"true\",\"Data\":[{\"Count\":20}]}");
    });
    QVERIFY(WidgetDriver::click(notices, "btnnextpage"));
    QCOMPARE(asked, 1);
    QCOMPARE(WidgetDriver::findIn<QListWidget>(notices, "noticelist")->count(), 0);
    checkTheCashierSees(notices);
    delete notices;
}

// ---- the rank picker ----

void TestE2eBadRepliesPeriphery::rankRateAsANumber()
{
    // The ranks' rates as JSON numbers: the picked rank hands its rate on as the number it is.
    m_replies->replace(wire::request::GetRankList.method, [](const QString &reply) {
        QJsonObject answer = parse(reply);
        QJsonArray ranks = answer.value(wire::DataKey).toArray();
        for (int i = 0; i < ranks.size(); ++i) {
            QJsonObject rank = ranks.at(i).toObject();
            rank.insert("DiscountRate", rank.value("DiscountRate").toString().toDouble());
            ranks.replace(i, rank);
        }
        answer.insert(wire::DataKey, ranks);
        return compact(answer);
    });
    const wire::KnownRequest &rankList = wire::request::GetRankList;
    const QJsonArray ranks = parse(m_till->backOffice().post(rankList.service, rankList.method,
                                                           compact({{"ContactId", ShiftOffice::current.store}}),
                                                           rankList.route))
                                 .value(wire::DataKey).toArray();
    QVERIFY(!ranks.isEmpty());
    const QString expected = ranks.first().toObject().value("DiscountRate").toString();
    QVERIFY(expected.toDouble() > 0.0);
    QString chosen = QStringLiteral("<none>");
    auto *picker = new ChooseClientRank(m_sale, QString());
    connect(picker, &ChooseClientRank::chooseRank, this,
            [&chosen](QString *, QString *, QString *rate) { chosen = *rate; });
    picker->show();
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(chosen.toDouble(), expected.toDouble());
    settle();
}

// ---- the member's rate ----

void TestE2eBadRepliesPeriphery::memberRate_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QJsonValue>("rate");   // undefined: the kind's own rewrite
    for (const auto &k : Kinds)
        if (k.kind != Kind::Rows && k.kind != Kind::CountBelowRows)
            QTest::addRow("getClientInfoByPhoneOrCode %s", k.name)
                << wire::request::GetClientInfoByPhoneOrCode.method << int(k.kind) << QJsonValue(QJsonValue::Undefined);
    QTest::addRow("rate 101") << wire::request::GetClientInfoByPhoneOrCode.method << int(Kind::Huge) << QJsonValue(101);
    QTest::addRow("rate 88 as text") << wire::request::GetClientInfoByPhoneOrCode.method << int(Kind::AsText)
                                     << QJsonValue("88");
}

void TestE2eBadRepliesPeriphery::memberRate()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    QFETCH(QJsonValue, rate);
    const Kind k = Kind(kind);
    const QString Water = QStringLiteral("6902345678903");   // 2.00, discounts allowed
    auto *scanClient = WidgetDriver::findIn<QLineEdit>(m_sale, "scanClient");
    auto *clientName = WidgetDriver::findIn<QWidget>(m_sale, "clientName");
    auto *due = WidgetDriver::findIn<QWidget>(m_sale, "fareceAmt");
    if (WidgetDriver::findIn<QTableView>(m_sale, "selectedProduct")->model()->index(0, 10).data().toString().isEmpty())
        SellingCounter::scan(Water);
    const QString guestDue = due->property("text").toString();
    QCOMPARE(clientName->property("text").toString(), QStringLiteral("来宾"));

    if (rate.isUndefined())
        replaceBy(*m_replies, method, k, {"DiscountRate"});
    else
        m_replies->replace(method, [rate](const QString &reply) {
            QJsonObject answer = parse(reply);
            QJsonArray members = answer.value(wire::DataKey).toArray();
            for (int i = 0; i < members.size(); ++i) {
                QJsonObject m = members.at(i).toObject();
                m.insert("DiscountRate", rate);
                members.replace(i, m);
            }
            answer.insert(wire::DataKey, members);
            return compact(answer);
        });
    // 8800005 孙悦, 普通会员.
    QVERIFY(WidgetDriver::typeInto(m_sale, "scanClient", "8800005"));
    QTest::keyClick(scanClient, Qt::Key_Return);
    checkTheCashierSees(m_sale);
    if (refused(k)) {
        // Refused: a guest bill at the guest's prices.
        QCOMPARE(clientName->property("text").toString(), QStringLiteral("来宾"));
        QCOMPARE(due->property("text").toString(), guestDue);
        QVERIFY(due->property("text").toString().toDouble() > 0.0);
        scanClient->clear();
        return;
    }
    QCOMPARE(clientName->property("text").toString(), QStringLiteral("孙悦"));
    const double expected = rate.isUndefined() ? guestDue.toDouble() : guestDue.toDouble() * 0.88;
    QCOMPARE(due->property("text").toString().toDouble(), expected);
    // The member leaves: the guest's prices again.
    scanClient->clear();
    scanClient->setFocus();
    QTest::keyClick(scanClient, Qt::Key_Return);
    QCOMPARE(clientName->property("text").toString(), QStringLiteral("来宾"));
    QCOMPARE(due->property("text").toString(), guestDue);
}

QTEST_MAIN(TestE2eBadRepliesPeriphery)
#include "tst_e2e_bad_replies_periphery.moc"
