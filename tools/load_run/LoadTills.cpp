#include "LoadTills.h"

#include "BoDatabase.h"
#include "Common.h"
#include "OfficeLink.h"
#include "StringUtil.h"
#include "WireDocuments.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

namespace LoadTills {

namespace {

const char MerchantPassword[] = "888888";
const char CashierNo[] = "1001";
const char CashierPassword[] = "583027";

// The demo store's goods a day's bills are made of: plain units sold by the piece.
const char *const Goods[] = {"6901234567892", "6902345678903", "6903456789014", "6904567890125", "6905678901236",
                             "6906789012347", "6907890123458", "6911000000010", "6912000000017"};
// The demo store's members who may buy (one more is stopped): codes as the cashier types
// them; its branch's one member.
const QStringList DemoMembers{"8800001", "8800002", "8800004", "8800005"};
const QStringList BranchMembers{"9900001"};
const char DemoMerchant[] = "store001";
const char BranchMerchant[] = "branch001";

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pause(int msecs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

qint64 centsOf(double yuan)
{
    return std::llround(yuan * 100.0);
}

double yuan(qint64 cents)
{
    return double(cents) / 100.0;
}

const wire::DocumentKind &kindOf(Document::Kind kind)
{
    switch (kind) {
    case Document::Bill:
        return wire::SaleDocument;
    case Document::Return:
        return wire::ReturnDocument;
    case Document::TopUp:
        return wire::TopUpDocument;
    }
    return wire::SaleDocument;
}

// The id the office answers a booked document with; a repeat answers the same.
QString answeredIdOf(Document::Kind kind, const QJsonObject &reply)
{
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    switch (kind) {
    case Document::Bill:
        return data.value(QStringLiteral("SaleId")).toString();
    case Document::Return:
        return data.value(QStringLiteral("ReturnNo")).toString();
    case Document::TopUp:
        return data.value(QStringLiteral("ReceiveId")).toString();
    }
    return QString();
}

// One line of a bill as scanned: what the look-up answered.
struct Product
{
    QString productId, unitId, barCode, name, unitName;
    qint64 price = 0;   // cents
    bool canPoint = false;
};

} // namespace

// Bills any till of a store sold to a guest for cash, with goods left to return: a till takes
// one out while it returns from it, so that two tills never give back the same piece at once.
struct Run::Pool
{
    struct Sold
    {
        QString saleId, saleNo;
    };
    std::mutex mutex;
    QHash<QString, std::vector<Sold>> bills;   // by store

    void put(const QString &store, const Sold &sold)
    {
        std::lock_guard<std::mutex> lock(mutex);
        bills[store].push_back(sold);
    }
    bool take(const QString &store, QRandomGenerator &random, Sold *sold)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Sold> &sold_ = bills[store];
        if (sold_.empty())
            return false;
        const size_t at = random.bounded(quint32(sold_.size()));
        *sold = sold_[at];
        sold_[at] = sold_.back();
        sold_.pop_back();
        return true;
    }
};

struct Run::Till
{
    Till(Run &run, int index)
        : run(run), index(index), random(run.m_plan.seed * 7919u + quint32(index)),
          link(OfficeLink::Settings{run.m_plan.urls.value((index - 1) % qMax(1, run.m_plan.urls.size())),
                                    run.m_plan.certSha256,
                                    run.m_plan.timeoutMs, false}),
          deviceKey(QStringLiteral("load-till-%1-%2").arg(index).arg(QUuid::createUuid().toString(QUuid::Id128))),
          store(run.m_plan.stores.value((index - 1) % qMax(1, run.m_plan.stores.size())))
    {
        link.setSessionEnded([this](const QString &) { sessionEnded = true; });
    }

    Run &run;
    const int index;
    QRandomGenerator random;
    OfficeLink link;
    const QString deviceKey;
    const Store store;
    std::atomic<bool> sessionEnded{false};
    QString contactId, sobId, userId, deviceId;
    bool owingAllowed = true;   // the store's setting, as its synchronisation says

    mutable std::mutex mutex;   // documents and figures, read by the run while posting
    QList<Document> documents;
    QList<int> kept;            // indices into documents, oldest first
    Figures figures;
    QHash<QString, Product> known;   // what the till learnt of each code (its own copy)
    int actions = 0;

    enum class Outcome { Answered, Refused, None };

    Outcome ask(const wire::KnownRequest &request, const QJsonObject &params, QJsonObject *reply)
    {
        const QString text = link.post(request, StringUtil::QJsonToQString(params));
        *reply = StringUtil::QStringToQJson(text);
        switch (ServerReply::reachOf(text, true, ServerReply::isTextOrBoolSuccess)) {
        case ServerReply::Reach::Reached:
            return Outcome::Answered;
        case ServerReply::Reach::Refused:
            return Outcome::Refused;
        case ServerReply::Reach::NotReached:
            break;
        }
        ++run.m_noAnswers;
        // The first silence's cause, for a run that has to say why: the link's words when it
        // took the office for away, else what came back.
        const QString why = link.reachable() ? (text.isEmpty() ? QStringLiteral("no answer") : text.left(200))
                                             : link.whyUnreachable();
        std::lock_guard<std::mutex> lock(mutex);
        if (figures.noAnswers++ == 0)
            figures.firstNoAnswer = QStringLiteral("%1 at %2 (%3)")
                                        .arg(why, QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                                             QLatin1String(request.route));
        return Outcome::None;
    }

    QString fault(const QString &text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        figures.faults << QStringLiteral("till %1: %2").arg(index).arg(text);
        return text;
    }

    // The merchant's login names the till by its key; the cashier's login on it gives the
    // token every later request carries; the login period is opened as the selling window
    // opens it.
    bool logIn(QString *why)
    {
        QJsonObject reply;
        const QJsonObject merchant{{"UserName", store.merchant}, {"Password", MerchantPassword}, {"LoginType", 1},
                                   {"ContactId", ""},            {"BossLoginName", ""},          {"DeviceKey", deviceKey}};
        if (ask(wire::requestOf(StandIn::Login), merchant, &reply) != Outcome::Answered) {
            *why = QStringLiteral("the merchant's login failed: %1").arg(reply.value("Message").toString());
            return false;
        }
        const QJsonObject merchantLogin = reply.value("Data").toObject();
        contactId = merchantLogin.value("ContactId").toString();
        // The synchronisation after the merchant's login: the store's settings.
        if (ask(wire::requestOf(StandIn::SyncData),
                {{"ContactId", contactId}, {"SOBId", merchantLogin.value("SOBId")}, {"UserId", merchantLogin.value("UserId")}}, &reply)
            == Outcome::Answered)
            owingAllowed = reply.value("Data").toObject().value("Settings").toObject().value("IsAllowMemberOW").toString()
                               .toDouble()
                != 0;
        const QJsonObject cashier{{"UserName", CashierNo}, {"Password", CashierPassword}, {"LoginType", 2},
                                  {"ContactId", contactId}, {"BossLoginName", store.merchant}, {"DeviceKey", deviceKey}};
        if (ask(wire::requestOf(StandIn::Login), cashier, &reply) != Outcome::Answered) {
            *why = QStringLiteral("the cashier's login failed: %1").arg(reply.value("Message").toString());
            return false;
        }
        const QJsonObject login = reply.value("Data").toObject();
        sobId = login.value("SOBId").toString();
        userId = login.value("UserId").toString();
        deviceId = login.value("DeviceId").toString();
        if (ask(wire::request::StartUserShiftInfo,
                {{"ContactId", contactId}, {"UserId", userId}, {"DeviceId", deviceId}, {"SOBId", sobId}}, &reply)
            != Outcome::Answered) {
            *why = QStringLiteral("the login period did not open: %1").arg(reply.value("Message").toString());
            return false;
        }
        sessionEnded = false;
        return true;
    }

    QJsonObject counter() const
    {
        return {{"ContactId", contactId}, {"SOBId", sobId}, {"UserId", userId}, {"DeviceId", deviceId}};
    }

    static QString settleTime()
    {
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // A scan: the look-up and the points query, as the selling window asks them; without an
    // answer, what the till learnt of the code before (none: the code cannot be sold now).
    bool scan(const QString &code, const QString &clientId, Product *product)
    {
        QJsonObject reply;
        const Outcome looked = ask(wire::request::QueryProductByBarCode,
                                   {{"BarCode", code}, {"ClientId", clientId}, {"Type", "1"}, {"ContactId", contactId}}, &reply);
        if (looked == Outcome::None) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!known.contains(code))
                return false;
            *product = known.value(code);
            return true;
        }
        const QJsonArray rows = reply.value("Data").toArray();
        if (looked == Outcome::Refused || rows.isEmpty()) {
            fault(QStringLiteral("the demo product %1 was not found: %2").arg(code, reply.value("Message").toString()));
            return false;
        }
        const QJsonObject row = rows.first().toObject();
        product->productId = row.value("ProductId").toString();
        product->unitId = row.value("UnitId").toString();
        product->barCode = row.value("BarCode").toString();
        product->name = row.value("ProductName").toString();
        product->unitName = row.value("UnitName").toString();
        product->price = centsOf(row.value("ProductSalePrice").toDouble());
        product->canPoint = row.value("CanPoint").toBool();
        // The row's points query, as every scan asks it.
        if (ask(wire::request::QueryProductCanPointMain,
                {{"ProductId", product->productId}, {"UnitId", product->unitId}, {"ContactId", contactId}}, &reply)
            == Outcome::Answered)
            product->canPoint = reply.value("Data").toBool();
        std::lock_guard<std::mutex> lock(mutex);
        known.insert(code, *product);
        return true;
    }

    // The member card scanned at the counter: her id and account (cents; below 0 owed).
    bool member(QString *clientId, qint64 *balance)
    {
        QJsonObject reply;
        if (store.members.isEmpty())
            return false;
        const QString code = store.members.at(int(random.bounded(quint32(store.members.size()))));
        if (ask(wire::request::GetClientInfoByPhoneOrCode, {{"ClientKey", code}, {"ContactId", contactId}}, &reply)
            != Outcome::Answered)
            return false;
        const QJsonArray rows = reply.value("Data").toArray();
        if (rows.isEmpty())
            return false;
        const QJsonObject row = rows.first().toObject();
        *clientId = row.value("ClientId").toString();
        *balance = centsOf(row.value("PreAmt").toDouble());
        return !clientId->isEmpty();
    }

    // Posts a document. The first post of a new one (kept false) or a post from the till's
    // ledger (kept true, marked "ClientKept" as the ledger marks it).
    Outcome send(Document &d, bool keptPost, double *msecs = nullptr)
    {
        QJsonObject params = d.params;
        if (keptPost)
            params.insert(QStringLiteral("ClientKept"), 1);
        QJsonObject reply;
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = ask(wire::requestOf(kindOf(d.kind)), params, &reply);
        if (msecs)
            *msecs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (keptPost) {
            ++run.m_resends;
            std::lock_guard<std::mutex> lock(mutex);
            ++figures.resends;
        }
        if (outcome == Outcome::Answered) {
            const QString id = answeredIdOf(d.kind, reply);
            if (!d.answeredId.isEmpty() && id != d.answeredId)
                fault(QStringLiteral("%1 %2 answered as %3, then as %4").arg(QLatin1String(kindOf(d.kind).method), d.key,
                                                                              d.answeredId, id));
            if (d.fate != Document::Booked) {
                d.fate = Document::Booked;
                ++run.m_settled;
                std::lock_guard<std::mutex> lock(mutex);
                (d.kind == Document::Bill ? figures.billsBooked
                                          : d.kind == Document::Return ? figures.returnsBooked : figures.topUpsBooked)++;
                if (d.kind == Document::Bill)
                    ++figures.billsAt[contactId];
            }
            d.answeredId = id;
        } else if (outcome == Outcome::Refused) {
            const QString message = reply.value("Message").toString();
            if (d.fate == Document::Booked) {
                fault(QStringLiteral("%1 %2 was booked, then refused: %3")
                          .arg(QLatin1String(kindOf(d.kind).method), d.key, message));
            } else {
                d.fate = Document::Refused;
                d.refusal = message;
                std::lock_guard<std::mutex> lock(mutex);
                ++figures.refusals;
                ++figures.refusedFor[message];
            }
        }
        return outcome;
    }

    // A new document: posted at once; without an answer kept for the ledger; answered, now
    // and then kept all the same, as when the answer was lost on its way back.
    Outcome settle(Document d)
    {
        d.store = contactId;
        double msecs = 0;
        const Outcome outcome = send(d, false, &msecs);
        bool keep = outcome == Outcome::None;
        if (outcome == Outcome::Answered && int(random.bounded(100)) < run.m_plan.lostReplyPercent) {
            d.lostReply = true;
            keep = true;
        }
        d.afterActions = actions + 1 + int(random.bounded(5));
        if (outcome == Outcome::None)
            ++run.m_keptUnanswered;
        std::lock_guard<std::mutex> lock(mutex);
        if (outcome == Outcome::None)
            ++figures.keptUnanswered;
        if (outcome == Outcome::Answered && d.kind == Document::Bill)
            figures.billSaveMs.push_back(msecs);
        documents.append(d);
        if (keep)
            kept.append(documents.size() - 1);
        return outcome;
    }

    // The ledger's round: the kept documents oldest first, stopping at the first that gets
    // no answer, so that none overtakes an older one. `all`: also those not yet due.
    void ledgerRound(bool all)
    {
        for (;;) {
            int at = -1;
            Document d;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (kept.isEmpty())
                    return;
                at = kept.first();
                d = documents.at(at);
            }
            if (!all && d.afterActions > actions)
                return;
            const Outcome outcome = send(d, true);
            std::lock_guard<std::mutex> lock(mutex);
            documents[at] = d;
            if (outcome == Outcome::None)
                return;
            kept.removeFirst();
        }
    }

    // A bill of one to three goods. A member's is paid from her stored value where her
    // account (as the card read it) holds enough, partly so where it holds some, or left
    // partly owed where she holds nothing (the store lets members owe); a guest pays cash,
    // now and then partly by card.
    void bill(bool forMember)
    {
        QString clientId;
        qint64 balance = 0;
        if (forMember && !member(&clientId, &balance))
            clientId.clear();
        const int lines = 1 + int(random.bounded(3));
        QJsonArray list;
        qint64 due = 0, pointable = 0;
        double pieces = 0;
        for (int i = 0; i < lines; ++i) {
            Product p;
            if (!scan(QLatin1String(Goods[random.bounded(int(std::size(Goods)))]), clientId, &p))
                continue;
            const int count = 1 + int(random.bounded(3));
            const qint64 amount = p.price * count;
            due += amount;
            pieces += count;
            if (p.canPoint)
                pointable += amount;
            list.append(QJsonObject{{"ProductId", p.productId},      {"UnitId", p.unitId},
                                    {"BarCode", p.barCode},          {"ProductName", p.name},
                                    {"UnitName1", p.unitName},       {"SaleCount", count},
                                    {"SalePrice", yuan(p.price)},    {"DiscountRate", 100},
                                    {"DiscountPrice", yuan(p.price)}, {"SaleAmt", yuan(amount)},
                                    {"DiscountAmt", 0},              {"FavType", "0"},
                                    {"PointRule", p.canPoint ? 10 : 0}, {"AfterAmt", yuan(amount)},
                                    {"ProductRemark", ""}});
        }
        if (list.isEmpty())
            return;
        qint64 cash = due, bank = 0, pre = 0, owed = 0;
        if (!clientId.isEmpty()) {
            if (balance >= due) {
                pre = due;
                cash = 0;
            } else if (balance > 0) {
                pre = balance;
                cash = due - balance;
            } else if (owingAllowed && random.bounded(2) == 0) {
                owed = due / 2;
                cash = due - owed;
            }
        } else if (due > 100 && random.bounded(4) == 0) {
            bank = due / 2;
            cash = due - bank;
        }
        const QString payType = billPayType(pre, cash, bank);
        // Points at the store's rule (10 a point) on what earns them, nothing taken off.
        const double points = clientId.isEmpty() ? 0 : double(pointable / 1000);
        QJsonObject params = counter();
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject header{{"ClientId", clientId},        {"payType", payType},
                                 {"SaleAmt", yuan(due)},        {"FAReceAmt", yuan(due)},
                                 {"ReceAmt", yuan(due - owed)}, {"CashAmt", yuan(cash)},
                                 {"BankAmt", yuan(bank)},       {"PreAmt", yuan(pre)},
                                 {"AlipayAmt", 0},              {"WeChatAmt", 0},
                                 {"GivechangeAmt", yuan(-owed)}, {"FractionAmt", 0},
                                 {"FullReduAmt", 0},            {"ProductCount", pieces},
                                 {"DiscountRate", 100},         {"TotalPoints", points},
                                 {"ClientBillKey", key},        {"ClientSettleTime", settleTime()},
                                 {"ProductList", list}};
        for (auto it = header.constBegin(); it != header.constEnd(); ++it)
            params.insert(it.key(), it.value());
        Document d;
        d.kind = Document::Bill;
        d.key = key;
        d.params = params;
        if (settle(d) == Outcome::Answered && clientId.isEmpty() && bank == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            const Document &booked = documents.last();
            run.m_pool->put(contactId, {booked.answeredId, QString()});
        }
    }

    // A return of one piece of a guest's cash bill, any till's: found by its number as the
    // return window finds it, read line by line, one piece of a line with goods left given
    // back in cash at what the piece took.
    void giveBack()
    {
        Pool::Sold sold;
        if (!run.m_pool->take(contactId, random, &sold))
            return bill(false);
        QJsonObject reply;
        if (ask(wire::request::QuerySaleDetail, {{"ContactId", contactId}, {"SaleId", sold.saleId}},
                &reply)
            != Outcome::Answered) {
            run.m_pool->put(contactId, sold);
            return;
        }
        const QJsonObject detail = reply.value("Data").toObject();
        const QString saleNo = detail.value("SaleNo").toString();
        // The window's search by number, as the cashier types it from the receipt.
        ask(wire::request::QuerySaleListForReturn,
            {{"ContactId", contactId}, {"UserId", userId}, {"DeviceId", deviceId}, {"SearchKey", saleNo}}, &reply);
        QJsonObject line;
        int left = 0;
        for (const QJsonValue &entry : detail.value("ProductList").toArray()) {
            const int lineLeft = int(std::floor(entry.toObject().value("NoReturnCount").toDouble() + 1e-6));
            if (lineLeft >= 1 && line.isEmpty())
                line = entry.toObject();
            left += lineLeft;
        }
        if (line.isEmpty())
            return;
        const qint64 piece = centsOf(line.value("DiscountPrice").toDouble());
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QJsonObject params = counter();
        const QJsonObject document{
            {"SaleId", sold.saleId},     {"ClientId", ""},           {"payType", "1"},
            {"CashAmt", yuan(piece)},    {"BankAmt", 0},             {"PreAmt", 0},
            {"ReceAmt", yuan(piece)},    {"FAReceAmt", yuan(piece)}, {"ReturnAmt", yuan(piece)},
            {"FractionAmt", 0},          {"ProductCount", 1},        {"DiscountRate", 100},
            {"ClientBillKey", key},      {"ClientSettleTime", settleTime()},
            {"ProductList",
             QJsonArray{QJsonObject{{"Id", line.value("Id")},
                                    {"SaleDetailId", line.value("SaleDetailId")},
                                    {"ProductId", line.value("ProductId")},
                                    {"UnitId", line.value("UnitId")},
                                    {"BarCode", line.value("BarCode")},
                                    {"ProductName", line.value("ProductName")},
                                    {"ReturnCount", 1},
                                    {"ReturnPrice", yuan(piece)},
                                    {"DiscountRate", 100},
                                    {"DiscountPrice", yuan(piece)},
                                    {"ReturnAmt", yuan(piece)},
                                    {"AfterAmt", yuan(piece)}}}}};
        for (auto it = document.constBegin(); it != document.constEnd(); ++it)
            params.insert(it.key(), it.value());
        Document d;
        d.kind = Document::Return;
        d.key = key;
        d.params = params;
        // Goods still left after this piece: another return may come for them.
        if (settle(d) == Outcome::Answered && left > 1)
            run.m_pool->put(contactId, sold);
    }

    // A member's top-up at the counter, paid one of the four ways.
    void topUp()
    {
        QString clientId;
        qint64 balance = 0;
        if (!member(&clientId, &balance))
            return;
        const qint64 amount = (2 + qint64(random.bounded(19))) * 1000;
        const qint64 gift = random.bounded(3) == 0 ? amount / 10 : 0;
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject params{{"ContactId", contactId},
                                 {"SOBId", sobId},
                                 {"CreateUserId", userId},
                                 {"DeviceId", deviceId},
                                 {"ClientId", clientId},
                                 {"AmtCurReceive", yuan(amount)},
                                 {"FavAmt", yuan(gift)},
                                 {"TopUpType", 1 + int(random.bounded(4))},
                                 {"ClientReceiveKey", key},
                                 {"ClientSettleTime", settleTime()}};
        Document d;
        d.kind = Document::TopUp;
        d.key = key;
        d.params = params;
        settle(d);
    }

    void act()
    {
        const int roll = int(random.bounded(100));
        if (roll < 45)
            bill(false);
        else if (roll < 65)
            bill(true);
        else if (roll < 75)
            topUp();
        else
            giveBack();
        ++actions;
    }

    int documentCount() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return documents.size();
    }

    // A till whose login the office ended logs in again before it sends anything more; false
    // (after a short pause) while that does not succeed.
    bool inSession()
    {
        if (!sessionEnded)
            return true;
        QString why;
        if (logIn(&why))
            return true;
        pause(50);
        return false;
    }

    void work()
    {
        const qint64 deadline = run.m_startedMs + run.m_plan.msecs;
        while (run.m_posting && !run.m_giveUp && nowMs() < deadline
               && documentCount() < run.m_plan.documentsPerTill) {
            if (!inSession())
                continue;
            ledgerRound(false);
            // While the office cannot be reached the cashier serves at a person's pace.
            if (!link.reachable())
                pause(20);
            act();
        }
        qint64 last = run.m_lastPostedMs;
        const qint64 now = nowMs();
        while (now > last && !run.m_lastPostedMs.compare_exchange_weak(last, now)) {
        }
        // What is kept goes once the office answers again.
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (kept.isEmpty())
                    break;
            }
            if (run.m_giveUp)
                break;
            if (!inSession())
                continue;
            ledgerRound(true);
            pause(20);
        }
        ++run.m_tillsDone;
    }
};

Run::Run(const Plan &plan) : m_plan(plan), m_pool(new Pool) {}

Run::~Run()
{
    m_giveUp = true;
    m_posting = false;
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

bool Run::start()
{
    m_startedMs = nowMs();
    for (int i = 0; i < m_plan.tills; ++i) {
        m_tills.push_back(std::make_unique<Till>(*this, i + 1));
        QString why;
        if (!m_tills.back()->logIn(&why)) {
            m_tills.back()->fault(why);
            return false;
        }
    }
    m_startedMs = nowMs();
    m_posting = true;
    for (auto &till : m_tills)
        m_threads.emplace_back([t = till.get()] { t->work(); });
    return true;
}

void Run::stopPosting()
{
    m_posting = false;
}

bool Run::finish(int giveUpMsecs)
{
    const qint64 until = nowMs() + giveUpMsecs;
    while (m_tillsDone < int(m_threads.size()) && nowMs() < until)
        pause(20);
    const bool done = m_tillsDone == int(m_threads.size());
    m_giveUp = true;
    m_posting = false;
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
    return done;
}

Figures Run::figures() const
{
    Figures all;
    for (const auto &till : m_tills) {
        std::lock_guard<std::mutex> lock(till->mutex);
        const Figures &f = till->figures;
        all.billsBooked += f.billsBooked;
        all.returnsBooked += f.returnsBooked;
        all.topUpsBooked += f.topUpsBooked;
        all.refusals += f.refusals;
        all.resends += f.resends;
        all.noAnswers += f.noAnswers;
        if (all.firstNoAnswer.isEmpty())
            all.firstNoAnswer = f.firstNoAnswer;
        all.keptUnanswered += f.keptUnanswered;
        all.stillKept += till->kept.size();
        all.billSaveMs.insert(all.billSaveMs.end(), f.billSaveMs.begin(), f.billSaveMs.end());
        for (auto it = f.billsAt.constBegin(); it != f.billsAt.constEnd(); ++it)
            all.billsAt[it.key()] += it.value();
        for (auto it = f.refusedFor.constBegin(); it != f.refusedFor.constEnd(); ++it)
            all.refusedFor[it.key()] += it.value();
        all.faults += f.faults;
    }
    const qint64 last = m_lastPostedMs;
    all.postingMsecs = (last > m_startedMs ? last : nowMs()) - m_startedMs;
    return all;
}

QList<Document> Run::documents() const
{
    QList<Document> all;
    for (const auto &till : m_tills) {
        std::lock_guard<std::mutex> lock(till->mutex);
        all += till->documents;
    }
    return all;
}

QStringList bookedOnce(const QString &books, const QList<Document> &documents)
{
    QStringList faults;
    QHash<QString, int> booked[3];
    QHash<QString, QString> bookedAt[3];   // by key: the store the books hold it in
    {
        // The office's own connection, so that either engine's books are read alike; the
        // keys are taken out of the documents here rather than by either engine's JSON reads.
        bo::Connection db(QStringLiteral("booked-once-") + QUuid::createUuid().toString(), books);
        if (!db.isOpen())
            return {QStringLiteral("the books do not open: %1").arg(db.lastOpenError())};
        const struct
        {
            Document::Kind kind;
            const char *sql;
            const char *key;
        } counts[] = {
            {Document::Bill, "SELECT bill_json AS doc FROM sale_bill", "ClientBillKey"},
            {Document::Return, "SELECT return_json AS doc FROM sale_return", "ClientBillKey"},
            {Document::TopUp, "SELECT receive_json AS doc FROM client_receive", "ClientReceiveKey"},
        };
        for (const auto &count : counts) {
            try {
                for (const bo::Row &row : db.select(QLatin1String(count.sql))) {
                    const QJsonObject document =
                        QJsonDocument::fromJson(row.value(QStringLiteral("doc")).toString().toUtf8()).object();
                    const QString key = document.value(QLatin1String(count.key)).toString();
                    ++booked[count.kind][key];
                    bookedAt[count.kind].insert(key, document.value(QStringLiteral("ContactId")).toString());
                }
            } catch (const bo::DbFault &fault) {
                faults << QStringLiteral("the books cannot be counted: %1").arg(fault.what);
            }
        }
    }

    for (const Document &d : documents) {
        const int times = booked[d.kind].value(d.key);
        const QString what = QStringLiteral("%1 %2").arg(QLatin1String(kindOf(d.kind).method), d.key);
        switch (d.fate) {
        case Document::Booked:
            if (times != 1)
                faults << QStringLiteral("%1: answered as booked, booked %2 times").arg(what).arg(times);
            else if (!d.store.isEmpty() && bookedAt[d.kind].value(d.key) != d.store)
                faults << QStringLiteral("%1: a till of store %2, booked in store %3")
                              .arg(what, d.store, bookedAt[d.kind].value(d.key));
            break;
        case Document::Refused:
            if (times != 0)
                faults << QStringLiteral("%1: refused (%2), booked %3 times").arg(what, d.refusal).arg(times);
            break;
        case Document::Waiting:
            faults << QStringLiteral("%1: still kept, never answered (booked %2 times)").arg(what).arg(times);
            break;
        }
    }
    return faults;
}

QStringList numberedUnbroken(const QString &books)
{
    bo::Connection db(QStringLiteral("numbered-") + QUuid::createUuid().toString(), books);
    if (!db.isOpen())
        return {QStringLiteral("the books do not open: %1").arg(db.lastOpenError())};
    // The office's numbers are a prefix, the day (8 digits) and the number of the day; the demo
    // books' bills to return are numbered apart.
    static const QRegularExpression numbered(QStringLiteral("^([A-Z]+\\d{8})(\\d+)$"));
    QHash<QString, QList<int>> numbers;   // store, kind and day -> the numbers
    try {
        for (const char *sql : {"SELECT contact_id, sale_no AS no FROM sale_bill",
                                "SELECT contact_id, return_no AS no FROM sale_return",
                                "SELECT contact_id, receive_no AS no FROM client_receive"})
            for (const bo::Row &row : db.select(QLatin1String(sql))) {
                const QRegularExpressionMatch no = numbered.match(row.value(QStringLiteral("no")).toString());
                if (no.hasMatch())
                    numbers[row.value(QStringLiteral("contact_id")).toString() + QLatin1Char(' ') + no.captured(1)]
                        << no.captured(2).toInt();
            }
    } catch (const bo::DbFault &fault) {
        return {QStringLiteral("the books cannot be read: %1").arg(fault.what)};
    }
    QStringList faults;
    for (auto it = numbers.begin(); it != numbers.end(); ++it) {
        QList<int> &taken = it.value();
        std::sort(taken.begin(), taken.end());
        for (int i = 0; i < taken.size(); ++i)
            if (taken.at(i) != i + 1) {
                faults << QStringLiteral("store %1: %2 documents numbered up to %3, the %4th is number %5")
                              .arg(it.key()).arg(taken.size()).arg(taken.last()).arg(i + 1).arg(taken.at(i));
                break;
            }
    }
    return faults;
}

QString billPayType(qint64 pre, qint64 cash, qint64 bank)
{
    const QString payType = Common::payTypeDigits(cash != 0, bank != 0, pre != 0, false, false);
    return payType.isEmpty() ? QStringLiteral("1") : payType;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(std::ceil(p / 100.0 * double(values.size()))) - (p > 0 ? 1 : 0));
    return values[at];
}

QList<Store> chainStores(int count)
{
    QList<Store> stores;
    for (int i = 1; i <= count; ++i)
        stores << (i == 1   ? Store{QLatin1String(DemoMerchant), DemoMembers}
                   : i == 2 ? Store{QLatin1String(BranchMerchant), BranchMembers}
                            : Store{QStringLiteral("%1-%2").arg(QLatin1String(DemoMerchant)).arg(i), DemoMembers});
    return stores;
}

namespace {

// The demo store's configuration, goods and members copied as store n: every id of it (and
// the merchant's login) followed by "-n", so that what refers to what still does. Its tills
// and documents are its own to make; coupons (numbered across the chain) it has none.
bool copyDemoStore(QSqlDatabase &db, const QString &demoStore, int n)
{
    const QString suffix = QStringLiteral("-%1").arg(n);
    for (const char *table : {"store", "account_set", "app_user", "sys_config", "scale_config", "product_class",
                              "product", "product_unit", "member_rank", "client", "print_setting", "print_template",
                              "activity", "activity_item"}) {
        QStringList columns, values;
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
            return false;
        while (info.next()) {
            const QString column = info.value(1).toString();
            columns << column;
            if (column == QLatin1String("contact_id") || column == QLatin1String("merchant_login"))
                values << QStringLiteral("%1 || '%2'").arg(column, suffix);
            else if (column == QLatin1String("login_name"))   // the merchant's account is its login
                values << QStringLiteral("CASE WHEN kind = 1 THEN login_name || '%1' ELSE login_name END").arg(suffix);
            else if (column.endsWith(QLatin1String("_id")) || column == QLatin1String("id"))
                values << QStringLiteral("CASE WHEN %1 IS NULL OR %1 = '' THEN %1 ELSE %1 || '%2' END").arg(column, suffix);
            else
                values << column;
        }
        QSqlQuery copy(db);
        copy.prepare(QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM %1 WHERE contact_id = ?")
                         .arg(QLatin1String(table), columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        copy.addBindValue(demoStore);
        if (!copy.exec()) {
            qWarning() << "the demo store's" << table << "not copied:" << copy.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

bool prepareBooks(const QString &seedFile, const QString &booksPath, int stores)
{
    if (!QFile::copy(seedFile, booksPath))
        return false;
    bool stocked = false;
    const QString name = QStringLiteral("stock-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(booksPath);
        if (db.open()) {
            // Stocked as a store is, by a delivery confirmed: stock moves only with a document,
            // and the books audit holds it to them.
            stocked = db.transaction();
            for (const char *step :
                 {"INSERT INTO goods_notice(busi_id, contact_id, busi_type, busi_no, cs_name, audit_date, busi_count, state,"
                  " pending_ms, confirmed_at) SELECT 'load-stock-' || contact_id, contact_id, 1, 'JHLOADSTOCK', 'load run',"
                  " datetime('now', 'localtime'), 0, 1, 0, datetime('now', 'localtime') FROM store",
                  "INSERT INTO goods_notice_line(busi_id, line_no, product_id, bar_code, product_name, unit_name, busi_count)"
                  " SELECT 'load-stock-' || contact_id, rowid, product_id, '', product_name, '', 1000000 - cur_store_count"
                  " FROM product",
                  "UPDATE product SET cur_store_count = 1000000"}) {
                QSqlQuery q(db);
                stocked = stocked && q.exec(QLatin1String(step));
            }
            stocked = stocked && db.commit();
            QSqlQuery demo(db);
            demo.prepare(QStringLiteral("SELECT contact_id FROM store WHERE merchant_login = ?"));
            demo.addBindValue(QLatin1String(DemoMerchant));
            const QString demoStore = demo.exec() && demo.next() ? demo.value(0).toString() : QString();
            stocked = stocked && db.transaction();
            for (int n = 3; stocked && n <= stores; ++n)
                stocked = !demoStore.isEmpty() && copyDemoStore(db, demoStore, n);
            stocked = stocked && db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return stocked;
}

} // namespace LoadTills
