#include "Ledger/PendingBills.h"

#include "AppProperty.h"
#include "SqlConnection.h"
#include "StandInRoutes.h"
#include "TestSeam.h"
#include "TillKey.h"
#include "WireLedger.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadStorage>
#include <QUuid>
#include <QtDebug>

#include <memory>

#include <sys/stat.h>

namespace {

QAtomicInteger<quint64> connectionCounter;

// A cancel is done only when the gateway closed the order or gave the money back.
bool orderCancelled(const QJsonObject &reply)
{
    const QString refund = reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("is_refund")).toString();
    return ServerReply::isSuccess(reply) && (refund == QLatin1String("1") || refund == QLatin1String("2"));
}

const PendingBills::Kind Kinds[] = {
    {wire::SaleDocument},
    {wire::TopUpDocument},
    {wire::ReturnDocument},
    {wire::PayOrderDocument, orderCancelled},
};

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject parsed(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

QString keyOf(const QJsonObject &document, const char *keyName = wire::BillKey)
{
    return document.value(QLatin1String(keyName)).toString().trimmed();
}

const char *stateName(PendingBills::State state)
{
    switch (state) {
    case PendingBills::State::Open: return wire::ledger::OpenState;
    case PendingBills::State::Waiting: return wire::ledger::WaitingState;
    case PendingBills::State::Refused: return wire::ledger::RefusedState;
    case PendingBills::State::Void: return wire::ledger::VoidState;
    }
    return wire::ledger::WaitingState;
}

PendingBills::State stateNamed(const QString &name)
{
    for (PendingBills::State s : {PendingBills::State::Open, PendingBills::State::Waiting,
                                  PendingBills::State::Refused, PendingBills::State::Void})
        if (name == QLatin1String(stateName(s)))
            return s;
    return PendingBills::State::Waiting;
}

bool execOrLog(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << query.lastError().text();
    return false;
}

} // namespace

const PendingBills::Kind &PendingBills::saleKind()
{
    return Kinds[0];
}

const PendingBills::Kind &PendingBills::topUpKind()
{
    return *kindNamed(QStringLiteral("topup"));
}

const PendingBills::Kind &PendingBills::returnKind()
{
    return *kindNamed(QStringLiteral("salereturn"));
}

const PendingBills::Kind &PendingBills::payOrderKind()
{
    return *kindNamed(QStringLiteral("payorder"));
}

const PendingBills::Kind *PendingBills::kindNamed(const QString &name)
{
    for (const Kind &kind : Kinds)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}

PendingBills::PendingBills() : PendingBills(defaultPath()) {}

PendingBills::PendingBills(const QString &path)
{
    m_connection = QStringLiteral("pending-bills-%1").arg(++connectionCounter);
    m_path = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // What was settled and by whom is the till user's alone, from the file's first byte (SQLite
    // gives the files it keeps beside it the file's mode).
    TillKey::ownerOnly(path, true);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // The window and a sending round may write at the same moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "pending bills not opened" << path
                    << db.lastError().text();
        return;
    }
    QSqlQuery query(db);
    // Every kept document must be on the disk before the post goes out. With the write-ahead
    // log a commit waits for the disk once (the log); the rollback journal waited four times
    // (the journal twice, its folder, the file) and removed the journal, for the entry and
    // again for its removal, between the cashier's key and the receipt. Readers (a sending
    // round on the pool) no longer hold up the window's writes either.
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_open = query.exec(QLatin1String(wire::ledger::CreatePending)) && migrate() && createAcknowledged();
    if (!m_open)
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "pending bills table" << query.lastError().text();
    else
        m_reader = std::make_unique<wire::ledger::Reader>(wire::ledger::Reader::OwnConnection{m_connection});
}

// A file of an earlier version holds sales waiting to be sent: the new columns say so.
bool PendingBills::migrate()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    const QSqlRecord columns = db.record(QLatin1String(wire::ledger::PendingTable));
    for (const wire::ledger::AddedColumn &column : wire::ledger::AddedColumns) {
        if (columns.contains(QLatin1String(column.name)))
            continue;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("ALTER TABLE pending_bill ADD COLUMN ") + QLatin1String(column.definition))) {
            qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << query.lastError().text();
            return false;
        }
    }
    return true;
}

PendingBills::~PendingBills()
{
    m_reader.reset();
    dropSqlConnection(m_connection);
}

QString PendingBills::defaultPath()
{
    return QDir(AppProperty::HomeDir).filePath(QLatin1String(wire::ledger::FilePath));
}

QString PendingBills::timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString PendingBills::newClientKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool PendingBills::isOpen() const
{
    return m_open;
}

bool PendingBills::open(const Kind &kind, const QJsonObject &document, const QJsonObject &followUp)
{
    const QString key = keyOf(document, kind.keyName);
    if (!m_open || key.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // A second attempt of the same document finds it entered already, unchanged.
    query.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO pending_bill(client_key, contact_id, bill_json, kept_at, kind, state, settled_at,"
        " follow_up, printed) VALUES (?, ?, ?, ?, ?, 'open', ?, ?, ?)"));
    query.addBindValue(key);
    query.addBindValue(document.value(QStringLiteral("ContactId")).toString());
    query.addBindValue(compact(document));
    query.addBindValue(timeText(CounterClock::now()));
    query.addBindValue(QLatin1String(kind.name));
    query.addBindValue(document.value(settleTimeName()).toString());
    query.addBindValue(compact(followUp));
    // A sale's receipt is printed by the window once it is saved or kept: until then it is not.
    query.addBindValue(QLatin1String(kind.name) == QLatin1String(saleKind().name) ? 0 : 1);
    return execOrLog(query);
}

bool PendingBills::keep(const QJsonObject &bill)
{
    const QString key = keyOf(bill);
    if (!m_open || key.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("UPDATE pending_bill SET bill_json = ?, contact_id = ?, settled_at = ?"
                                 " WHERE client_key = ?"));
    query.addBindValue(compact(bill));
    query.addBindValue(bill.value(QStringLiteral("ContactId")).toString());
    query.addBindValue(bill.value(settleTimeName()).toString());
    query.addBindValue(key);
    if (!execOrLog(query))
        return false;
    if (query.numRowsAffected() > 0)
        return true;
    query.prepare(QStringLiteral("INSERT INTO pending_bill(client_key, contact_id, bill_json, kept_at, kind, state,"
                                 " settled_at, printed) VALUES (?, ?, ?, ?, 'sale', 'waiting', ?, 0)"));
    query.addBindValue(key);
    query.addBindValue(bill.value(QStringLiteral("ContactId")).toString());
    query.addBindValue(compact(bill));
    query.addBindValue(timeText(CounterClock::now()));
    query.addBindValue(bill.value(settleTimeName()).toString());
    return execOrLog(query);
}

bool PendingBills::setState(const QString &clientKey, State state, const QString &message)
{
    if (!m_open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("UPDATE pending_bill SET state = ?, message = ? WHERE client_key = ?"));
    query.addBindValue(QLatin1String(stateName(state)));
    query.addBindValue(message.isNull() ? QString(QLatin1String("")) : message);
    query.addBindValue(clientKey.trimmed());
    return execOrLog(query) && query.numRowsAffected() > 0;
}

bool PendingBills::remove(const QString &clientKey)
{
    if (!m_open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("DELETE FROM pending_bill WHERE client_key = ?"));
    query.addBindValue(clientKey.trimmed());
    return execOrLog(query);
}

QList<PendingBills::Entry> PendingBills::select(const QString &where, const QVariantList &values) const
{
    QList<Entry> found;
    if (!m_open)
        return found;
    QList<wire::ledger::Pending> rows;
    if (!m_reader->pending(&rows, {where, values, wire::ledger::Rows::Order::SentBackFirst})) {
        qCritical() << Q_FUNC_INFO << m_reader->fault();
        return found;
    }
    for (const wire::ledger::Pending &row : qAsConst(rows)) {
        Entry e;
        e.number = row.seq;
        e.key = row.key;
        e.kind = row.kind;
        e.state = stateNamed(row.state);
        e.settledAt = StringUtil::str2DateTime(row.settled);
        if (!e.settledAt.isValid())   // kept by an earlier version: it was settled when kept
            e.settledAt = QDateTime::fromString(row.keptAt, Qt::ISODateWithMs);
        e.message = row.message;
        e.document = parsed(row.document);
        e.followUp = parsed(row.followUp);
        e.printed = row.printed != 0;
        found.append(e);
    }
    return found;
}

PendingBills::Entry PendingBills::entry(const QString &clientKey) const
{
    const QList<Entry> found = select(QStringLiteral("client_key = ?"), {clientKey.trimmed()});
    return found.isEmpty() ? Entry() : found.first();
}

QList<PendingBills::Entry> PendingBills::entries(State state) const
{
    return select(QStringLiteral("state = ?"), {QLatin1String(stateName(state))});
}

QList<QJsonObject> PendingBills::pending() const
{
    QList<QJsonObject> documents;
    for (const Entry &e : select(QStringLiteral("state IN ('open', 'waiting')"), {}))
        documents.append(e.document);
    return documents;
}

int PendingBills::count() const
{
    return select(QStringLiteral("state IN ('open', 'waiting')"), {}).size();
}

QStringList PendingBills::keptKeys() const
{
    QStringList keys;
    for (const Entry &entry : select(QStringLiteral("state IN ('open', 'waiting')"), {}))
        keys << entry.key;
    return keys;
}

int PendingBills::releaseOpen()
{
    if (!m_open)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("UPDATE pending_bill SET state = 'waiting' WHERE state = 'open'"));
    return execOrLog(query) ? query.numRowsAffected() : 0;
}

ServerReply::Posted PendingBills::post(const Entry &entry)
{
    const Kind *kind = kindNamed(entry.kind);
    if (!kind) {
        ServerReply::Posted unknown;
        unknown.message = QStringLiteral("unknown kind ") + entry.kind;
        return unknown;
    }
    // A document posted from the ledger was kept: settled while the office could not be
    // reached, its goods gone and its money taken. The office books it as it stands rather
    // than refuse it for what its books hold by now (the same document otherwise, so a
    // repeat of one whose first post was booked is still a repeat).
    QJsonObject document = entry.document;
    if (entry.state == State::Waiting)
        document.insert(keptName(), 1);
    return ServerReply::postDocument(QLatin1String(kind->service), QLatin1String(kind->method), document,
                                     QLatin1String(kind->route), kind->booked ? kind->booked : ServerReply::isSuccess);
}

void PendingBills::settle(const Entry &e, const QJsonObject &reply)
{
    // Kept as acknowledged and out of the ledger in one write: one wait for the disk, and never
    // a document in both.
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    const bool inOne = m_open && db.transaction();
    acknowledge(e, reply);
    remove(e.key);
    if (inOne && !db.commit()) {
        qCritical() << "the ledger could not write a booked document's acknowledgement:" << db.lastError().text();
        db.rollback();
        remove(e.key);
    }
}

ServerReply::Posted PendingBills::sendOpen(const Entry &e)
{
    const ServerReply::Posted posted = post(e);
    if (posted.reach == ServerReply::Reach::Reached)
        settle(e, posted.reply);
    else if (posted.reach == ServerReply::Reach::Refused)
        setState(e.key, State::Void, posted.message);
    return posted;
}

PendingBills::Outcome PendingBills::postPending(bool deliveryOnly)
{
    Outcome outcome;
    const QList<Entry> waiting = entries(State::Waiting);
    for (int i = 0; i < waiting.size(); ++i) {
        const Entry &e = waiting.at(i);
        if (deliveryOnly && e.kind == QLatin1String(payOrderKind().name)) {
            ++outcome.waiting;
            ++outcome.waitingKinds[e.kind];
            continue;
        }
        const ServerReply::Posted posted = post(e);
        if (posted.reach == ServerReply::Reach::NotReached) {
            outcome.waiting += waiting.size() - i;
            for (int j = i; j < waiting.size(); ++j)
                ++outcome.waitingKinds[waiting.at(j).kind];
            break;
        }
        if (posted.reach == ServerReply::Reach::Refused) {
            setState(e.key, State::Refused, posted.message);
            Entry refused = e;
            refused.state = State::Refused;
            refused.message = posted.message;
            outcome.refused.append(refused);
            qWarning() << "kept" << e.kind << "refused by the back office:" << e.number << e.key << posted.message;
            continue;
        }
        settle(e, posted.reply);
        ++outcome.sent;
        ++outcome.sentKinds[e.kind];
        // The coupons a sale used are marked once the sale is booked; the coupons it would
        // have earned are not handed out: the customer left with the receipt long ago.
        const QJsonArray used = e.followUp.value(QStringLiteral("CouponIdList")).toArray();
        if (!used.isEmpty()) {
            const QJsonObject answer =
                StandIn::post(StandIn::TicketUsed, QJsonObject{{QStringLiteral("CouponIdList"), used},
                                                               {keyName(), e.key}});
            qDebug() << "coupons of a kept sale marked used:" << e.key << answer;
        }
    }
    return outcome;
}

namespace {

// "2张销售单、1张退货单": the ledger's kinds in their order, then any unknown kind; what the
// counts per kind leave of the total is named by the general noun.
QString countedNouns(int total, const QMap<QString, int> &perKind)
{
    QStringList parts;
    QMap<QString, int> left = perKind;
    int named = 0;
    const auto add = [&](int n, const QString &noun) {
        if (n > 0) {
            parts << QStringLiteral("%1张%2").arg(n).arg(noun);
            named += n;
        }
    };
    for (const PendingBills::Kind &kind : Kinds)
        add(left.take(QString::fromLatin1(kind.name)), QString::fromUtf8(kind.noun));
    int unknown = 0;
    for (int n : qAsConst(left))
        unknown += n;
    add(unknown + qMax(0, total - named - unknown), QStringLiteral("单据"));
    return parts.join(QStringLiteral("、"));
}

} // namespace

QString PendingBills::outcomeText(const Outcome &outcome)
{
    const QString sent = countedNouns(outcome.sent, outcome.sentKinds);
    const QString waiting = countedNouns(outcome.waiting, outcome.waitingKinds);
    if (outcome.sent > 0 && outcome.waiting > 0) {
        // One kind on both sides is named once.
        const bool sameKind = outcome.sentKinds.size() == 1 && outcome.waitingKinds.keys() == outcome.sentKinds.keys()
            && outcome.sentKinds.first() == outcome.sent && outcome.waitingKinds.first() == outcome.waiting;
        return QStringLiteral("已补传%1，还有%2等待上传")
            .arg(sent, sameKind ? QStringLiteral("%1张").arg(outcome.waiting) : waiting);
    }
    if (outcome.sent > 0)
        return QStringLiteral("已补传%1").arg(sent);
    if (outcome.waiting > 0)
        return QStringLiteral("还有%1等待上传").arg(waiting);
    return QString();
}

QString PendingBills::refusedText(const Entry &entry)
{
    const Kind *kind = kindNamed(entry.kind);
    const QJsonValue amount = entry.document.value(QLatin1String(kind ? kind->amountKey : "FAReceAmt"));
    const double value = amount.isString() ? amount.toString().toDouble() : amount.toDouble();
    // Named by when it was settled: the ledger's running number is on no receipt, and a
    // kept bill's receipt carries no office number yet.
    const QString when = entry.settledAt.isValid()
        ? entry.settledAt.toLocalTime().toString(QStringLiteral("M月d日 HH:mm")) + QStringLiteral("结算的")
        : QString();
    return QStringLiteral("%1待传%2（%3元）被后台拒收：%4")
        .arg(when)
        .arg(kind ? QString::fromUtf8(kind->noun) : QStringLiteral("单据"))
        .arg(QString::number(value, 'f', 2))
        .arg(entry.message);
}

QJsonObject PendingBills::outcomeToJson(const Outcome &outcome)
{
    QJsonArray refused;
    for (const Entry &e : outcome.refused)
        refused.append(QJsonObject{{QStringLiteral("number"), e.number},
                                   {QStringLiteral("key"), e.key},
                                   {QStringLiteral("kind"), e.kind},
                                   {QStringLiteral("message"), e.message},
                                   {QStringLiteral("settledAt"), e.settledAt.toString(Qt::ISODateWithMs)},
                                   {QStringLiteral("document"), e.document}});
    QJsonObject sentKinds;
    for (auto it = outcome.sentKinds.cbegin(); it != outcome.sentKinds.cend(); ++it)
        sentKinds.insert(it.key(), it.value());
    QJsonObject waitingKinds;
    for (auto it = outcome.waitingKinds.cbegin(); it != outcome.waitingKinds.cend(); ++it)
        waitingKinds.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("sent"), outcome.sent},
                       {QStringLiteral("waiting"), outcome.waiting},
                       {QStringLiteral("sentKinds"), sentKinds},
                       {QStringLiteral("waitingKinds"), waitingKinds},
                       {QStringLiteral("refused"), refused}};
}

PendingBills::Outcome PendingBills::outcomeFromJson(const QJsonObject &object)
{
    Outcome outcome;
    outcome.sent = object.value(QStringLiteral("sent")).toInt();
    outcome.waiting = object.value(QStringLiteral("waiting")).toInt();
    const QJsonObject sentKinds = object.value(QStringLiteral("sentKinds")).toObject();
    for (auto it = sentKinds.begin(); it != sentKinds.end(); ++it)
        outcome.sentKinds.insert(it.key(), it.value().toInt());
    const QJsonObject waitingKinds = object.value(QStringLiteral("waitingKinds")).toObject();
    for (auto it = waitingKinds.begin(); it != waitingKinds.end(); ++it)
        outcome.waitingKinds.insert(it.key(), it.value().toInt());
    for (const QJsonValue &v : object.value(QStringLiteral("refused")).toArray()) {
        const QJsonObject o = v.toObject();
        Entry e;
        e.number = o.value(QStringLiteral("number")).toInt();
        e.key = o.value(QStringLiteral("key")).toString();
        e.kind = o.value(QStringLiteral("kind")).toString();
        e.state = State::Refused;
        e.message = o.value(QStringLiteral("message")).toString();
        e.settledAt = QDateTime::fromString(o.value(QStringLiteral("settledAt")).toString(), Qt::ISODateWithMs);
        e.document = o.value(QStringLiteral("document")).toObject();
        outcome.refused.append(e);
    }
    return outcome;
}

PendingBills &PendingBills::keptForThread(const QString &path)
{
    struct Kept {
        std::unique_ptr<PendingBills> ledger;
        dev_t device = 0;
        ino_t inode = 0;
    };
    static QThreadStorage<Kept *> kept;
    if (!kept.hasLocalData())
        kept.setLocalData(new Kept);
    Kept &mine = *kept.localData();
    // A file put in its place (a home folder made anew) is opened anew: the connection would
    // read the one it replaced.
    struct stat file {};
    const bool there = ::stat(QFile::encodeName(path).constData(), &file) == 0;
    if (!mine.ledger || !mine.ledger->isOpen() || mine.ledger->m_path != path || !there
        || file.st_dev != mine.device || file.st_ino != mine.inode) {
        mine.ledger.reset();
        mine.ledger.reset(new PendingBills(path));
        struct stat made {};
        if (::stat(QFile::encodeName(path).constData(), &made) == 0) {
            mine.device = made.st_dev;
            mine.inode = made.st_ino;
        }
    }
    return *mine.ledger;
}

bool PendingBills::markTold(const QString &clientKey)
{
    if (!m_open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("UPDATE pending_bill SET told = 1 WHERE client_key = ? AND state = 'refused'"));
    query.addBindValue(clientKey.trimmed());
    return execOrLog(query) && query.numRowsAffected() > 0;
}

QList<PendingBills::Entry> PendingBills::untoldRefusals() const
{
    return select(QStringLiteral("state = 'refused' AND told = 0"), {});
}

KeptBillsSender::KeptBillsSender(QObject *parent) : BaseLogic(parent) {}

void KeptBillsSender::send(const QString &path, std::function<void(const PendingBills::Outcome &)> done, bool deliveryOnly,
                           const QString &sendBackStore, const QString &restoreId)
{
    later(
        [path, deliveryOnly, sendBackStore, restoreId] {
            PendingBills ledger(path);
            if (!sendBackStore.isEmpty())
                ledger.sendBack(sendBackStore, restoreId);
            // A retired till's run opens no selling window to release what a crash left open.
            if (deliveryOnly)
                ledger.releaseOpen();
            const PendingBills::Outcome outcome = ledger.postPending(deliveryOnly);
            // The retired till's login ends with its delivery: the operator may then collect
            // from its folder what it could not send.
            if (deliveryOnly)
                StandIn::post(StandIn::Logout, QJsonObject{});
            return PendingBills::outcomeToJson(outcome);
        },
        [done = std::move(done)](const QJsonObject &answer) {
            if (done)
                done(PendingBills::outcomeFromJson(answer));
        });
}
