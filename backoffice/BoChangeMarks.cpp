// The change marks of the rows a till keeps a copy of. On SQLite a one-row counter is moved
// by the triggers; on PostgreSQL a sequence. Writers of the books take their lock one after
// another (Connection::begin), so a mark is never seen before a smaller one is committed:
// the largest mark a reader sees is a safe place to resume from.
#include "BoChangeMarks.h"

#include "BoChangeNotices.h"


namespace bo {

const std::vector<CopiedTable> &copiedTables()
{
    static const std::vector<CopiedTable> tables{
        {"store", "contact_id"},        {"sys_config", "id"},        {"scale_config", "contact_id"},
        {"product_class", "class_id"},  {"product", "product_id"},   {"product_unit", "unit_id"},
        {"member_rank", "rank_id"},     {"activity", "activity_id"},
        // Who she is and how her goods are priced; never her points, stored value or debt.
        {"client", "client_id",
         "client_id,contact_id,client_code,client_name,client_tel,rank_id,discount_rate,client_remark,client_birth,"
         "birth_type,is_open_micro,client_state"},
    };
    return tables;
}

namespace {

const char *const PricesInYuan[][2] = {
    {"product_unit", "sale_price"}, {"product_unit", "client_price"},
    {"activity", "full_amt"},       {"activity", "dis_amt"},
    {"activity_item", "special_price"},
};

bool pricedOnWire(const QString &table, const QString &wireColumn)
{
    for (const auto &price : PricesInYuan)
        if (table == QLatin1String(price[0]) && wireColumn == QLatin1String(price[1]))
            return true;
    return false;
}

const QString Cents = QStringLiteral("_cents");

} // namespace

bool travelsAsYuan(const QString &table, const QString &column)
{
    return column.endsWith(Cents) && pricedOnWire(table, column.chopped(Cents.size()));
}

QString wireColumn(const QString &table, const QString &column)
{
    return travelsAsYuan(table, column) ? column.chopped(Cents.size()) : column;
}

QString booksColumn(const QString &table, const QString &wireColumn)
{
    return pricedOnWire(table, wireColumn) ? wireColumn + Cents : wireColumn;
}

namespace {

const CopiedTable *copiedTable(const QString &table)
{
    for (const CopiedTable &t : copiedTables())
        if (table == QLatin1String(t.name))
            return &t;
    return nullptr;
}

QStringList listedColumns(const CopiedTable &t)
{
    return t.columns ? QString::fromLatin1(t.columns).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

} // namespace

QStringList copiedColumns(Connection &db, const QString &table)
{
    QStringList columns = db.columnsOf(table);
    columns.removeAll(QStringLiteral("rowid"));
    columns.removeAll(QStringLiteral("change_seq"));
    const CopiedTable *copied = copiedTable(table);
    if (!copied || !copied->columns)
        return columns;
    QStringList kept;
    for (const QString &column : listedColumns(*copied))
        if (columns.contains(column))
            kept << column;
    return kept;
}

namespace {

void sqliteTriggers(Connection &db, const QString &table, const QString &key, const QStringList &columns)
{
    const QString stamp = QStringLiteral(
        "UPDATE catalogue_mark SET last_seq = last_seq + 1 WHERE id = 1;"
        " UPDATE %1 SET change_seq = (SELECT last_seq FROM catalogue_mark WHERE id = 1) WHERE rowid = NEW.rowid;")
                              .arg(table);
    db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cm_%1_ins AFTER INSERT ON %1 BEGIN %2 END").arg(table, stamp));
    // The stamp's own update changes the mark and so does not come back here. A table kept in
    // part is marked only when a kept column changed (or the row has no mark yet).
    QString when = QStringLiteral("NEW.change_seq IS OLD.change_seq");
    if (!columns.isEmpty()) {
        QStringList changed{QStringLiteral("OLD.change_seq IS NULL")};
        for (const QString &column : columns)
            changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(column);
        when += QStringLiteral(" AND (%1)").arg(changed.join(QStringLiteral(" OR ")));
    }
    db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cm_%1_upd AFTER UPDATE ON %1"
                          " WHEN %3 BEGIN %2 END")
               .arg(table, stamp, when));
    db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cm_%1_del AFTER DELETE ON %1 BEGIN"
                          " UPDATE catalogue_mark SET last_seq = last_seq + 1 WHERE id = 1;"
                          " INSERT INTO catalogue_gone(contact_id, table_name, row_key, change_seq)"
                          " VALUES (OLD.contact_id, '%1', OLD.%2, (SELECT last_seq FROM catalogue_mark WHERE id = 1)); END")
               .arg(table, key));
}

bool pgTriggerExists(Connection &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = ?"), {name}).isValid();
}

void pgTrigger(Connection &db, const QString &name, const QString &text)
{
    // Created once: replacing a trigger at every start would lock the table against the other
    // office processes serving it.
    if (!pgTriggerExists(db, name))
        db.run(text);
}

} // namespace

void addChangeMarks(Connection &db)
{
    db.runSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS catalogue_gone (contact_id TEXT NOT NULL,"
                                " table_name TEXT NOT NULL, row_key TEXT NOT NULL, change_seq INTEGER NOT NULL)"));
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_catalogue_gone ON catalogue_gone(contact_id, change_seq)"));
    const bool pg = db.onPostgres();
    if (pg) {
        db.run(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS catalogue_seq"));
        db.run(QStringLiteral(
            "CREATE OR REPLACE FUNCTION catalogue_stamp() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN"
            // A row moved in from a store's SQLite books keeps its mark, and the marks go on above it.
            " IF TG_OP = 'INSERT' AND NEW.change_seq IS NOT NULL THEN"
            " PERFORM setval('catalogue_seq', GREATEST(NEW.change_seq, (SELECT last_value FROM catalogue_seq)));"
            " ELSE NEW.change_seq := nextval('catalogue_seq'); END IF;"
            " RETURN NEW; END $$"));
        for (const CopiedTable &copied : copiedTables()) {
            if (!copied.columns)
                continue;
            // A table kept in part: an update that leaves every kept column as it was keeps its mark.
            QStringList olds, news;
            for (const QString &column : listedColumns(copied)) {
                olds << QStringLiteral("OLD.") + column;
                news << QStringLiteral("NEW.") + column;
            }
            db.run(QStringLiteral(
                       "CREATE OR REPLACE FUNCTION catalogue_stamp_%1() RETURNS trigger LANGUAGE plpgsql AS $$"
                       " BEGIN"
                       " IF TG_OP = 'INSERT' AND NEW.change_seq IS NOT NULL THEN"
                       " PERFORM setval('catalogue_seq', GREATEST(NEW.change_seq, (SELECT last_value FROM catalogue_seq)));"
                       " ELSIF TG_OP = 'UPDATE' AND OLD.change_seq IS NOT NULL AND (%2) IS NOT DISTINCT FROM (%3) THEN"
                       " NEW.change_seq := OLD.change_seq;"
                       " ELSE NEW.change_seq := nextval('catalogue_seq'); END IF;"
                       " RETURN NEW; END $$")
                       .arg(QLatin1String(copied.name), news.join(QStringLiteral(", ")), olds.join(QStringLiteral(", "))));
        }
        db.run(QStringLiteral(
            "CREATE OR REPLACE FUNCTION catalogue_gone_row() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN INSERT INTO catalogue_gone(contact_id, table_name, row_key, change_seq)"
            " VALUES (OLD.contact_id, TG_TABLE_NAME, to_jsonb(OLD) ->> TG_ARGV[0], nextval('catalogue_seq'));"
            " RETURN OLD; END $$"));
        db.run(QStringLiteral(
            "CREATE OR REPLACE FUNCTION catalogue_item_touch() RETURNS trigger LANGUAGE plpgsql AS $$"
            " BEGIN"
            // Books moved in: the activity came with its mark already.
            " IF current_setting('bo.moving_books', true) = 'on' THEN RETURN NULL; END IF;"
            " IF TG_OP <> 'INSERT' THEN UPDATE activity SET change_seq = change_seq WHERE activity_id = OLD.activity_id; END IF;"
            " IF TG_OP <> 'DELETE' THEN UPDATE activity SET change_seq = change_seq WHERE activity_id = NEW.activity_id; END IF;"
            " RETURN NULL; END $$"));
    }
    // SQLite's counter. PostgreSQL books keep it too, unused, as the books of a store moved in
    // had it.
    db.runSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS catalogue_mark (id INTEGER PRIMARY KEY CHECK (id = 1),"
                                " last_seq INTEGER NOT NULL)"));
    db.run(QStringLiteral("INSERT INTO catalogue_mark(id, last_seq) VALUES (1, 0) ON CONFLICT(id) DO NOTHING"));
    for (const CopiedTable &copied : copiedTables()) {
        const QString table = QLatin1String(copied.name);
        const QString key = QLatin1String(copied.key);
        if (!db.columnsOf(table).contains(QStringLiteral("change_seq")))
            db.runSchema(QStringLiteral("ALTER TABLE %1 ADD COLUMN change_seq INTEGER").arg(table));
        db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_change ON %1(contact_id, change_seq)").arg(table));
        if (pg) {
            pgTrigger(db, QStringLiteral("cm_%1_stamp").arg(table),
                      QStringLiteral("CREATE TRIGGER cm_%1_stamp BEFORE INSERT OR UPDATE ON %1"
                                     " FOR EACH ROW EXECUTE FUNCTION catalogue_stamp%2()")
                          .arg(table, copied.columns ? QStringLiteral("_") + table : QString()));
            pgTrigger(db, QStringLiteral("cm_%1_gone").arg(table),
                      QStringLiteral("CREATE TRIGGER cm_%1_gone AFTER DELETE ON %1"
                                     " FOR EACH ROW EXECUTE FUNCTION catalogue_gone_row('%2')")
                          .arg(table, key));
        } else {
            sqliteTriggers(db, table, key, listedColumns(copied));
        }
    }
    // An activity's items travel with it: a changed item marks its activity changed.
    if (pg) {
        pgTrigger(db, QStringLiteral("cm_activity_item_touch"),
                  QStringLiteral("CREATE TRIGGER cm_activity_item_touch AFTER INSERT OR UPDATE OR DELETE ON activity_item"
                                 " FOR EACH ROW EXECUTE FUNCTION catalogue_item_touch()"));
    } else {
        const QString touch = QStringLiteral("UPDATE activity SET change_seq = change_seq WHERE activity_id = %1.activity_id;");
        db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cm_activity_item_ins AFTER INSERT ON activity_item BEGIN %1 END")
                   .arg(touch.arg(QStringLiteral("NEW"))));
        db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cm_activity_item_upd AFTER UPDATE ON activity_item BEGIN %1 %2 END")
                   .arg(touch.arg(QStringLiteral("OLD")), touch.arg(QStringLiteral("NEW"))));
        db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cm_activity_item_del AFTER DELETE ON activity_item BEGIN %1 END")
                   .arg(touch.arg(QStringLiteral("OLD"))));
    }
    // Rows of books made before the marks get their first one (the trigger gives it).
    for (const CopiedTable &copied : copiedTables())
        db.run(QStringLiteral("UPDATE %1 SET change_seq = change_seq WHERE change_seq IS NULL").arg(QLatin1String(copied.name)));
    if (pg)
        addChangeNotices(db);
}

void addChangeNotices(Connection &db)
{
    // Functions and triggers of their own names, apart from the marks': a server of an
    // earlier release that starts over the same books replaces the marks' functions with its
    // own and leaves these be.
    // The payload: what of the store changed, as a server keeps it (TG_ARGV[0]), and the store.
    db.run(QStringLiteral(
        "CREATE OR REPLACE FUNCTION store_changed_notice() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN"
        " IF TG_OP <> 'INSERT' THEN PERFORM pg_notify('%1', TG_ARGV[0] || ' ' || COALESCE(OLD.contact_id, '')); END IF;"
        " IF TG_OP <> 'DELETE' THEN PERFORM pg_notify('%1', TG_ARGV[0] || ' ' || COALESCE(NEW.contact_id, '')); END IF;"
        " RETURN NULL; END $$")
               .arg(QLatin1String(ChangeNotices::StoreChannel)));
    // What a till's polls read: its account sets' marks of a change, a reset and the last
    // download. Not the rows its catalogue copy keeps: a product's stock moves with every sale,
    // and PostgreSQL commits the transactions that notify one at a time, each with its flush
    // to the disk (their notices in the order committed): every store's bills would wait for
    // each other. The copy's poll reads the books.
    pgTrigger(db, QStringLiteral("cn_account_set_notice"),
              QStringLiteral("CREATE TRIGGER cn_account_set_notice AFTER INSERT OR UPDATE OR DELETE ON account_set"
                             " FOR EACH ROW EXECUTE FUNCTION store_changed_notice('%1')")
                  .arg(QLatin1String(ChangeNotices::AccountSets)));
    // What a till's catalogue copy keeps changed, but for the stock a counter's document moves
    // (a sale's stock would have every store's commits wait for each other's; a server keeps
    // the copy's head a moment at most for that). An update that changed nothing the copy
    // keeps leaves the row's mark as it was (the stamp before it), and notifies nothing; the
    // arguments name the columns whose change alone notifies nothing either.
    db.run(QStringLiteral(
        "CREATE OR REPLACE FUNCTION catalogue_changed_notice() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN"
        " IF TG_OP = 'UPDATE' AND (NEW.change_seq IS NOT DISTINCT FROM OLD.change_seq"
        " OR (TG_NARGS > 0 AND to_jsonb(NEW) - 'change_seq' - TG_ARGV = to_jsonb(OLD) - 'change_seq' - TG_ARGV))"
        " THEN RETURN NULL; END IF;"
        " IF TG_OP <> 'INSERT' THEN PERFORM pg_notify('%1', '%2 ' || COALESCE(OLD.contact_id, '')); END IF;"
        " IF TG_OP <> 'DELETE' THEN PERFORM pg_notify('%1', '%2 ' || COALESCE(NEW.contact_id, '')); END IF;"
        " RETURN NULL; END $$")
               .arg(QLatin1String(ChangeNotices::StoreChannel), QLatin1String(ChangeNotices::CatalogueHead)));
    for (const CopiedTable &copied : copiedTables())
        pgTrigger(db, QStringLiteral("cn_%1_catalogue").arg(QLatin1String(copied.name)),
                  QStringLiteral("CREATE TRIGGER cn_%1_catalogue AFTER INSERT OR UPDATE OR DELETE ON %1"
                                 " FOR EACH ROW EXECUTE FUNCTION catalogue_changed_notice(%2)")
                      .arg(QLatin1String(copied.name),
                           copied.name == std::string("product") ? QStringLiteral("'cur_store_count'") : QString()));
    // The receipt templates have no mark: any change of them.
    pgTrigger(db, QStringLiteral("cn_print_template_catalogue"),
              QStringLiteral("CREATE TRIGGER cn_print_template_catalogue AFTER INSERT OR UPDATE OR DELETE ON print_template"
                             " FOR EACH ROW EXECUTE FUNCTION store_changed_notice('%1')")
                  .arg(QLatin1String(ChangeNotices::CatalogueHead)));
    // A login ended, however it was (its till's logout, the till retired or given away, the
    // user's password changed or reset): every server stops taking its token at once.
    db.run(QStringLiteral("CREATE OR REPLACE FUNCTION login_ended_notice() RETURNS trigger LANGUAGE plpgsql AS $$"
                          " BEGIN"
                          " IF TG_OP = 'DELETE' THEN PERFORM pg_notify('%1', OLD.token_hash);"
                          " ELSE PERFORM pg_notify('%1', NEW.token_hash); END IF;"
                          " RETURN NULL; END $$")
               .arg(QLatin1String(ChangeNotices::LoginChannel)));
    pgTrigger(db, QStringLiteral("cn_till_session_ended"),
              QStringLiteral("CREATE TRIGGER cn_till_session_ended AFTER UPDATE ON till_session FOR EACH ROW"
                             " WHEN (OLD.ended_at IS NULL AND NEW.ended_at IS NOT NULL)"
                             " EXECUTE FUNCTION login_ended_notice()"));
    pgTrigger(db, QStringLiteral("cn_till_session_gone"),
              QStringLiteral("CREATE TRIGGER cn_till_session_gone AFTER DELETE ON till_session FOR EACH ROW"
                             " EXECUTE FUNCTION login_ended_notice()"));
}

} // namespace bo
