#include "TillCatalogue.h"

#include "BoCatalogue.h"
#include "BoChangeMarks.h"
#include "BoDatabase.h"
#include "BoRoutes.h"
#include "WireEnvelope.h"
#include "WireRequests.h"
#include "BoSchema.h"
#include "BoThreadConnections.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <mutex>
#include <shared_mutex>

namespace {

namespace r = wire::request;

const wire::KnownRequest Answered[] = {
    r::QueryProductByBarCode,   r::QueryProductDiscountNew, r::QueryProductCanPointMain,
    r::QueryProductCanPointAndDiscount, r::QueryProductDiscount, r::QueryProductClassList,
    r::GetClassLocation,        r::QueryProductList,        r::JudgeProductIsGiving,
    wire::requestOf(StandIn::NoCodeProduct), wire::requestOf(StandIn::SysConfig),
    wire::requestOf(StandIn::ScaleConfig), r::GetPrintTemplate,
};

// The store's receipt templates, kept whole beside the catalogue (the office names them by a
// digest in every download's head, see CatalogueDownload.cpp).
const char TemplateTable[] = "print_template";

// The member look-ups the copy answers only while the office is away: who she is and her
// rate, never her points or stored value (the office's, moved by every sale).
const wire::KnownRequest AnsweredOffline[] = {
    r::GetClientInfoByPhoneOrCode,
    r::GetClientInfoByClientId,
    wire::requestOf(StandIn::ClientPoint),
};

// What rows the copy holds: 2 since it keeps the store's members, 3 since it keeps prices in
// whole cents. A copy of an earlier kind is downloaded whole once, its tables made again: it
// would never get the members changed before it, nor the prices' new columns.
constexpr int CopyLayout = 3;

// How many times one download asks again for what changed while it paged (see download).
constexpr int CatchUpRounds = 3;

// The copy holds the store's members (names, phone numbers): the owner's alone, as the
// office's own books.
void ownerOnly(const QString &path)
{
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (QFile::exists(file) && !QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            qWarning() << "the till's catalogue copy could not be made its owner's alone:" << file;
}

// The copy's reply to a member look-up says so, at its top and on each member: the counter
// then knows her points and stored value are not known.
void markFromCopy(QJsonObject *reply)
{
    const QString flag = QStringLiteral("FromTillCopy");
    reply->insert(flag, true);
    const QJsonValue data = reply->value(QLatin1String(wire::DataKey));
    if (data.isArray()) {
        QJsonArray members;
        for (const QJsonValue &v : data.toArray()) {
            QJsonObject member = v.toObject();
            member.insert(flag, true);
            members.append(member);
        }
        reply->insert(QLatin1String(wire::DataKey), members);
    } else if (data.isObject()) {
        QJsonObject object = data.toObject();
        QJsonObject info = object.value(QStringLiteral("ClientInfo")).toObject();
        info.insert(flag, true);
        object.insert(QStringLiteral("ClientInfo"), info);
        reply->insert(QLatin1String(wire::DataKey), object);
    }
}

QString key(const QString &service, const QString &method)
{
    return service + QLatin1Char('/') + method;
}

QString replyText(const QJsonObject &reply)
{
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QVariant valueOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Double: {
        // Whole numbers go in as whole numbers: a text column then keeps "1", never "1.0".
        const double d = v.toDouble();
        if (d == double(qint64(d)) && qAbs(d) < 9e15)
            return qint64(d);
        return d;
    }
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v.toString();
    }
}

// The columns a page of the office's download names.
QStringList columnsOf(const QJsonObject &page)
{
    QStringList columns;
    for (const QJsonValue &c : page.value(QStringLiteral("Columns")).toArray())
        columns << c.toString();
    return columns;
}

// A row of a page as the copy's statement binds it.
QVariantList bound(const QJsonValue &row, int columns)
{
    const QJsonArray values = row.toArray();
    QVariantList out;
    for (int i = 0; i < columns; ++i)
        out << valueOf(values.at(i));
    return out;
}

QString insertInto(const QString &table, const QStringList &columns)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

} // namespace

struct TillCatalogue::Impl
{
    mutable std::shared_mutex lifeLock;   // requests: shared; a new file, close: exclusive
    QString path;

    bo::ThreadConnections connections{QStringLiteral("tillcopy")};

    std::mutex stateMutex;
    QString store;
    qint64 mark = 0;
    int layout = 0;
    QString templates;   // the digest of the templates held; empty: none downloaded yet

    std::mutex writeMutex;   // one download at a time
    QHash<QString, bo::Route> routes;

    bo::Connection *connection();
    void prepareSchema(bo::Connection &db);
    void loadState();
    void startWhole(bo::Connection &db);
};

bo::Connection *TillCatalogue::Impl::connection()
{
    if (path.isEmpty())
        return nullptr;
    bo::Connection &db = connections.ofThisThread([this](const QString &name) {
        auto made = std::make_shared<bo::Connection>(name, path);
        if (!made->isOpen())
            return made;
        // The copy's rows arrive table by table and a row replaced is deleted first: the office
        // keeps the rows consistent, the copy takes them as they come.
        made->run(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Readers at the counter never wait for the keeper writing a change, nor take the file's
        // lock for each statement. The last connection to close folds the log back into the
        // file, so a copy of the closed file (the clearing's backup) holds everything.
        try {
            made->run(QStringLiteral("PRAGMA journal_mode = WAL"));
        } catch (const bo::DbFault &fault) {
            qWarning() << "the till's catalogue copy keeps its rollback journal:" << fault.what;
        }
        return made;
    });
    return db.isOpen() ? &db : nullptr;
}

void TillCatalogue::Impl::prepareSchema(bo::Connection &db)
{
    QStringList tables;
    for (const bo::CopiedTable &t : bo::copiedTables())
        tables << QLatin1String(t.name);
    tables << QLatin1String(bo::ItemTable) << QLatin1String(TemplateTable);
    for (const QString &statement : bo::tableStatements(tables))
        db.run(statement);
    db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS catalogue_copy (id INTEGER PRIMARY KEY CHECK (id = 1),"
                          " contact_id TEXT NOT NULL, mark INTEGER NOT NULL)"));
    if (!db.columnsOf(QStringLiteral("catalogue_copy")).contains(QStringLiteral("layout")))
        db.run(QStringLiteral("ALTER TABLE catalogue_copy ADD COLUMN layout INTEGER NOT NULL DEFAULT 0"));
    if (!db.columnsOf(QStringLiteral("catalogue_copy")).contains(QStringLiteral("templates")))
        db.run(QStringLiteral("ALTER TABLE catalogue_copy ADD COLUMN templates TEXT NOT NULL DEFAULT ''"));
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_copy_item_activity ON activity_item(activity_id)"));
}

void TillCatalogue::Impl::loadState()
{
    bo::Connection *db = connection();
    QString loadedStore;
    qint64 loadedMark = 0;
    int loadedLayout = 0;
    QString loadedTemplates;
    if (db) {
        try {
            if (db->tableExists(QStringLiteral("catalogue_copy"))) {
                const QStringList columns = db->columnsOf(QStringLiteral("catalogue_copy"));
                const bool layoutKept = columns.contains(QStringLiteral("layout"));
                const bool templatesKept = columns.contains(QStringLiteral("templates"));
                const bo::Row row = db->selectOne(
                    QStringLiteral("SELECT contact_id, mark, %1 AS layout, %2 AS templates FROM catalogue_copy WHERE id = 1")
                        .arg(layoutKept ? QStringLiteral("layout") : QStringLiteral("0"),
                             templatesKept ? QStringLiteral("templates") : QStringLiteral("''")));
                loadedStore = row.value(QStringLiteral("contact_id")).toString();
                loadedMark = row.value(QStringLiteral("mark")).toLongLong();
                loadedLayout = row.value(QStringLiteral("layout")).toInt();
                loadedTemplates = row.value(QStringLiteral("templates")).toString();
            }
        } catch (const bo::DbFault &fault) {
            qWarning() << "the till's catalogue copy cannot be read:" << fault.what;
        }
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    store = loadedStore;
    mark = loadedMark;
    layout = loadedLayout;
    templates = loadedTemplates;
}

TillCatalogue::TillCatalogue() : d(new Impl)
{
    std::vector<bo::Route> table;
    bo::addLoginAndSyncRoutes(table);
    bo::addProductRoutes(table);
    bo::addPromotionRoutes(table);
    bo::addMemberRoutes(table);
    bo::addSaleRoutes(table);
    bo::addPrintRoutes(table);
    bo::addSettingRoutes(table);
    bo::addProductQueryRoutes(table);
    // Later entries of one request replace earlier ones, as in the office's own table.
    for (const bo::Route &route : table) {
        const QString service = QString::fromLatin1(route.service);
        const QString method = QString::fromLatin1(route.method);
        if (answers(service, method) || answersOffline(service, method))
            d->routes.insert(key(service, method), route);
    }
}

TillCatalogue::~TillCatalogue()
{
    close();
}

void TillCatalogue::setFile(const QString &path)
{
    {
        std::unique_lock<std::shared_mutex> life(d->lifeLock);
        if (path == d->path)
            return;
        d->connections.dropAll();
        d->path = path;
    }
    std::shared_lock<std::shared_mutex> life(d->lifeLock);
    d->loadState();
}

QString TillCatalogue::file() const
{
    std::shared_lock<std::shared_mutex> life(d->lifeLock);
    return d->path;
}

bool TillCatalogue::answers(const QString &service, const QString &method)
{
    for (const wire::KnownRequest &entry : Answered)
        if (service == QLatin1String(entry.service) && method == QLatin1String(entry.method))
            return true;
    return false;
}

bool TillCatalogue::answersOffline(const QString &service, const QString &method)
{
    for (const wire::KnownRequest &entry : AnsweredOffline)
        if (service == QLatin1String(entry.service) && method == QLatin1String(entry.method))
            return true;
    return false;
}

QString TillCatalogue::store() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->store;
}

qint64 TillCatalogue::mark() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->mark;
}

QString TillCatalogue::answer(const QString &service, const QString &method, const QString &jsonParams,
                              const QString &route, bool guestsOnly)
{
    const QString heldStore = store();
    if (heldStore.isEmpty() || !bo::checkRequest(service, method, route).isEmpty())
        return QString();
    const auto found = d->routes.constFind(key(service, method));
    if (found == d->routes.constEnd())
        return QString();
    // Templates the copy never got (an office of an earlier release sends none): the office's.
    if (method == QLatin1String(r::GetPrintTemplate.method)) {
        std::lock_guard<std::mutex> lock(d->stateMutex);
        if (d->templates.isEmpty())
            return QString();
    }
    QJsonObject params;
    if (!jsonParams.trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(jsonParams.toUtf8());
        if (!doc.isObject())
            return QString();
        params = doc.object();
    }
    if (guestsOnly) {
        const QJsonValue client = params.value(QStringLiteral("ClientId"));
        if (!(client.isUndefined() || client.isNull() || (client.isString() && client.toString().trimmed().isEmpty())))
            return QString();
    }
    // As the office takes a till's request: one that names no store is the login's store's;
    // one that names another store is not the copy's to answer.
    const QJsonValue named = params.value(QStringLiteral("ContactId"));
    if (named.isUndefined() || named.isNull() || (named.isString() && named.toString().trimmed().isEmpty()))
        params.insert(QStringLiteral("ContactId"), heldStore);
    else if (bo::jsonText(named) != heldStore)
        return QString();

    bo::Caller caller;
    caller.contactId = heldStore;
    bo::Answer answer;
    {
        std::shared_lock<std::shared_mutex> life(d->lifeLock);
        bo::Connection *db = d->connection();
        if (!db)
            return QString();
        bo::Context context{*db, params, QString(), &caller};
        try {
            answer = found->handler(context);
        } catch (const bo::Refusal &refusal) {
            answer = bo::Answer::fail(refusal.message);
        } catch (const bo::DbFault &fault) {
            qWarning() << "the till's catalogue copy could not answer" << method << fault.what;
            return QString();
        }
    }
    QJsonObject reply =
        wire::envelope(answer.success, found->form == bo::SuccessForm::Boolean, answer.data, answer.message);
    if (answersOffline(service, method))
        markFromCopy(&reply);
    return replyText(reply);
}

namespace {

// The office's download request, page by page, counting what it brought.
struct CatalogueAsk
{
    const TillCatalogue::Post &post;
    TillCatalogue::Outcome &outcome;

    // The reply's data; false when the office was not reached (why left empty) or refused.
    bool operator()(const QJsonObject &params, QJsonObject *data) const
    {
        const QString text = post(QLatin1String(wire::request::DownloadCatalogue.service),
                                  QLatin1String(wire::request::DownloadCatalogue.method), replyText(params),
                                  QLatin1String(wire::request::DownloadCatalogue.route));
        outcome.bytes += text.toUtf8().size();
        const QJsonObject reply = parsed(text);
        if (reply.isEmpty()) {
            outcome.why.clear();
            return false;
        }
        if (!ServerReply::isTextOrBoolSuccess(reply) || !reply.value(QLatin1String(wire::DataKey)).isObject()) {
            outcome.why = reply.value(QLatin1String(wire::MessageKey)).toString();
            if (outcome.why.isEmpty())
                outcome.why = QStringLiteral("商品数据下载失败");
            return false;
        }
        *data = reply.value(QLatin1String(wire::DataKey)).toObject();
        return true;
    }
};

// What the copy holds and what the office's head says there is to fetch.
struct DownloadPlan
{
    bool sameStore = false;
    qint64 since = 0;        // 0: a whole download
    qint64 upto = 0;         // the office's mark now
    QJsonObject counts;      // rows to fetch, by table
    QString heldTemplates;
    QString officeTemplates;
    bool templatesChanged = false;

    bool nothingToDo() const { return sameStore && since > 0 && upto <= since && !templatesChanged; }
    qint64 total() const
    {
        qint64 all = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            all += qint64(it.value().toDouble());
        return all;
    }
};

// Asks the office's head for the plan; false when it did not answer.
bool askHead(const CatalogueAsk &ask, const QString &contactId, DownloadPlan *plan)
{
    QJsonObject head;
    if (!ask(QJsonObject{{QStringLiteral("ContactId"), contactId}, {QStringLiteral("Since"), double(plan->since)}}, &head))
        return false;
    // Marks behind the copy's: books that are not the ones it was downloaded from (moved to
    // another engine, restored from a backup). Only a whole download can be trusted then.
    if (qint64(head.value(QStringLiteral("Mark")).toDouble()) < plan->since) {
        qWarning() << "the office's catalogue mark is behind the till's copy: downloading it whole";
        plan->since = 0;
        if (!ask(QJsonObject{{QStringLiteral("ContactId"), contactId}, {QStringLiteral("Since"), 0}}, &head))
            return false;
    }
    plan->upto = qint64(head.value(QStringLiteral("Mark")).toDouble());
    plan->counts = head.value(QStringLiteral("Counts")).toObject();
    // The receipt templates, when the office names a digest other than the one held (a whole
    // download takes them again: what it held goes).
    plan->officeTemplates = head.value(QStringLiteral("Templates")).toString();
    plan->templatesChanged = head.contains(QStringLiteral("Templates"))
        && (plan->since == 0 || plan->officeTemplates != plan->heldTemplates);
    return true;
}

// A page's columns under the copy's names (a price the wire carries in yuan is kept in
// cents, see BoChangeMarks.h), with which of them are such prices.
QStringList copyColumns(const QString &table, const QStringList &wire, QList<bool> *inCents)
{
    QStringList columns;
    for (const QString &column : wire) {
        columns << bo::booksColumn(table, column);
        inCents->append(columns.last() != column);
    }
    return columns;
}

// A row of a page as the copy's statement binds it.
QVariantList copyRow(const QJsonValue &row, const QList<bool> &inCents)
{
    const QJsonArray values = row.toArray();
    QVariantList out;
    for (int i = 0; i < inCents.size(); ++i) {
        const QJsonValue value = values.at(i);
        out << (inCents.at(i) && value.isDouble() ? QVariant(bo::cents(value.toDouble())) : valueOf(value));
    }
    return out;
}

// The rows the office deleted, gone from the copy too (an activity's items with it).
void applyGone(bo::Connection &db, const QString &contactId, const QJsonArray &rows, const QHash<QString, QString> &keys)
{
    for (const QJsonValue &row : rows) {
        const QJsonArray values = row.toArray();
        const QString gone = values.at(0).toString();
        const QString rowKey = values.at(1).toString();
        if (!keys.contains(gone))
            continue;
        db.exec(QStringLiteral("DELETE FROM %1 WHERE contact_id = ? AND %2 = ?").arg(gone, keys.value(gone)),
                {contactId, rowKey});
        if (gone == QLatin1String("activity"))
            db.exec(QStringLiteral("DELETE FROM activity_item WHERE activity_id = ?"), {rowKey});
    }
}

// A page of changed rows of a table, written over what the copy held.
void applyRows(bo::Connection &db, const QString &table, const QJsonObject &page, QStringList *known)
{
    QList<bool> inCents;
    const QStringList columns = copyColumns(table, columnsOf(page), &inCents);
    // A column the office added since this program was made is kept as it comes.
    for (const QString &column : columns) {
        if (!known->contains(column)) {
            db.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN \"%2\"").arg(table, QString(column).remove(QLatin1Char('"'))));
            *known << column;
        }
    }
    const int activityColumn = table == QLatin1String("activity") ? columns.indexOf(QStringLiteral("activity_id")) : -1;
    const QString insert = insertInto(table, columns);
    for (const QJsonValue &row : page.value(QStringLiteral("Rows")).toArray()) {
        const QVariantList values = copyRow(row, inCents);
        // An activity's items come again whole, after it.
        if (activityColumn >= 0)
            db.exec(QStringLiteral("DELETE FROM activity_item WHERE activity_id = ?"), {values.at(activityColumn)});
        db.exec(insert, values);
    }
}

// The store's receipt templates, whole, in place of those held; the digest they came with.
bool takeTemplates(bo::Connection &db, const CatalogueAsk &ask, const QString &contactId, QString *digest, qint64 *rows)
{
    QJsonObject page;
    if (!ask(QJsonObject{{QStringLiteral("ContactId"), contactId}, {QStringLiteral("Table"), QLatin1String(TemplateTable)}},
             &page))
        return false;
    const QStringList columns = columnsOf(page);
    const QStringList known = db.columnsOf(QLatin1String(TemplateTable));
    for (const QString &column : columns)
        if (!known.contains(column))
            throw bo::DbFault{QStringLiteral("unknown template column ") + column};
    db.exec(QStringLiteral("DELETE FROM %1 WHERE contact_id = ?").arg(QLatin1String(TemplateTable)), {contactId});
    const QString insert = insertInto(QLatin1String(TemplateTable), columns);
    for (const QJsonValue &row : page.value(QStringLiteral("Rows")).toArray()) {
        const QVariantList values = bound(row, columns.size());
        // Only the store's own: the office answers no other, and the copy takes none.
        if (values.value(columns.indexOf(QStringLiteral("contact_id"))).toString() == contactId)
            db.exec(insert, values);
    }
    *digest = page.value(QStringLiteral("Templates")).toString();
    *rows += page.value(QStringLiteral("Rows")).toArray().size();
    return true;
}

// The tables a download fills, in the order it applies them (deletions first).
QStringList downloadOrder(bool whole)
{
    QStringList order;
    if (!whole)
        order << QLatin1String(bo::GoneTable);
    for (const bo::CopiedTable &t : bo::copiedTables())
        order << QLatin1String(t.name);
    order << QLatin1String(bo::ItemTable);
    return order;
}

// What a download's pages need, handed down to each table's.
struct Take
{
    const CatalogueAsk &ask;
    TillCatalogue::Outcome &outcome;
    const QString &contactId;
    qint64 since;
    qint64 upto;
    qint64 total;
    const std::function<void(int)> &progress;
    const std::function<bool()> &stop;
};

// One table's changed rows, page by page. False when the office did not answer or the till
// stopped the download (outcome.why says which).
bool takeTable(bo::Connection &db, const Take &take, const QString &table, qint64 *done)
{
    QStringList known = table == QLatin1String(bo::GoneTable) ? QStringList() : db.columnsOf(table);
    QHash<QString, QString> keys;
    for (const bo::CopiedTable &t : bo::copiedTables())
        keys.insert(QLatin1String(t.name), QLatin1String(t.key));
    qint64 after = take.since;
    for (;;) {
        if (take.stop && take.stop()) {
            take.outcome.why = QStringLiteral("下载已中止");
            return false;
        }
        QJsonObject page;
        if (!take.ask(QJsonObject{{QStringLiteral("ContactId"), take.contactId}, {QStringLiteral("Since"), double(take.since)},
                                  {QStringLiteral("Upto"), double(take.upto)}, {QStringLiteral("Table"), table},
                                  {QStringLiteral("After"), double(after)}},
                      &page))
            return false;
        const QJsonArray rows = page.value(QStringLiteral("Rows")).toArray();
        if (table == QLatin1String(bo::GoneTable))
            applyGone(db, take.contactId, rows, keys);
        else
            applyRows(db, table, page, &known);
        *done += rows.size();
        take.outcome.rows += rows.size();
        if (take.progress && take.total > 0)
            take.progress(int(qMin<qint64>(99, *done * 100 / take.total)));
        after = qint64(page.value(QStringLiteral("Last")).toDouble());
        if (!page.value(QStringLiteral("More")).toBool())
            return true;
    }
}

} // namespace

// The copy's tables, emptied for a whole download: dropped and made again in the form this
// program's books have, so a copy kept by an earlier release (prices in yuan) takes the new one.
void TillCatalogue::Impl::startWhole(bo::Connection &db)
{
    for (const bo::CopiedTable &t : bo::copiedTables())
        db.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t.name)));
    db.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(bo::ItemTable)));
    db.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(TemplateTable)));
    prepareSchema(db);
}

TillCatalogue::Outcome TillCatalogue::download(const Post &post, const QString &contactId,
                                               const std::function<void(int)> &progress,
                                               const std::function<bool()> &stop)
{
    Outcome outcome;
    std::lock_guard<std::mutex> writing(d->writeMutex);
    DownloadPlan plan;
    {
        std::lock_guard<std::mutex> lock(d->stateMutex);
        plan.sameStore = d->store == contactId && d->layout >= CopyLayout;
        plan.since = plan.sameStore ? d->mark : 0;
        plan.heldTemplates = plan.sameStore ? d->templates : QString();
    }
    const CatalogueAsk ask{post, outcome};
    if (!askHead(ask, contactId, &plan))
        return outcome;
    if (plan.nothingToDo()) {
        outcome.done = true;
        if (progress)
            progress(100);
        return outcome;
    }

    std::shared_lock<std::shared_mutex> life(d->lifeLock);
    bo::Connection *db = d->connection();
    if (!db) {
        outcome.why = QStringLiteral("本地数据库无法打开");
        return outcome;
    }
    ownerOnly(d->path);
    qint64 reached = qMax(plan.upto, plan.since);
    QString keptTemplates;
    try {
        db->begin();
        // A whole download: what the copy held (of any store) goes.
        if (plan.since == 0)
            d->startWhole(*db);
        else
            d->prepareSchema(*db);
        keptTemplates = plan.since == 0 ? QString() : plan.heldTemplates;
        if (plan.templatesChanged && !takeTemplates(*db, ask, contactId, &keptTemplates, &outcome.rows)) {
            db->rollback();
            return outcome;
        }
        qint64 done = 0;
        const auto takeRange = [&](const DownloadPlan &range) {
            const Take take{ask, outcome, contactId, range.since, range.upto, plan.total(), progress, stop};
            for (const QString &table : downloadOrder(range.since == 0))
                if (qint64(range.counts.value(table).toDouble()) > 0 && !takeTable(*db, take, table, &done))
                    return false;
            return true;
        };
        if (!takeRange(plan)) {
            db->rollback();
            return outcome;
        }
        // A row the store changed while the pages came (a bill moving a product's stock) took a
        // mark past the range and was not in its page. A copy downloaded whole holds no older
        // form of it: until the next check the counter would find no such product. So a whole
        // download takes what changed meanwhile, a few rounds at most (each is short); a partial
        // one keeps the row's older form until the next check brings it, as it always has.
        for (int round = 0; plan.since == 0 && round < CatchUpRounds; ++round) {
            DownloadPlan meanwhile;
            meanwhile.sameStore = true;
            meanwhile.since = reached;
            meanwhile.heldTemplates = keptTemplates;
            if (!askHead(ask, contactId, &meanwhile) || meanwhile.since == 0) {
                // Not reached, or books replaced under the download: the next check starts again.
                db->rollback();
                return outcome;
            }
            if (meanwhile.upto <= reached && !meanwhile.templatesChanged)
                break;
            if (meanwhile.templatesChanged && !takeTemplates(*db, ask, contactId, &keptTemplates, &outcome.rows)) {
                db->rollback();
                return outcome;
            }
            if (meanwhile.upto > reached && !takeRange(meanwhile)) {
                db->rollback();
                return outcome;
            }
            reached = qMax(reached, meanwhile.upto);
        }
        db->exec(QStringLiteral("INSERT OR REPLACE INTO catalogue_copy(id, contact_id, mark, layout, templates)"
                                " VALUES (1, ?, ?, ?, ?)"),
                 {contactId, reached, CopyLayout, keptTemplates});
        db->commit();
        ownerOnly(d->path);
    } catch (const bo::DbFault &fault) {
        db->rollback();
        qCritical() << "the till's catalogue copy could not be written:" << fault.what;
        outcome.why = QStringLiteral("商品数据保存失败");
        return outcome;
    }
    {
        std::lock_guard<std::mutex> lock(d->stateMutex);
        d->store = contactId;
        d->mark = reached;
        d->layout = CopyLayout;
        d->templates = keptTemplates;
    }
    outcome.done = true;
    outcome.changed = true;
    if (progress)
        progress(100);
    return outcome;
}

void TillCatalogue::close()
{
    std::unique_lock<std::shared_mutex> life(d->lifeLock);
    d->connections.dropAll();
}
