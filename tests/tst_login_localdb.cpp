// The login window's side of the local login database: the working copy, the schema
// ladder, the remembered merchant account, clean-up instructions and account-set versions.
#include "AppProperty.h"
#include "LoginForm.h"
#include "LoginCounter.h"
#include "ScriptedBackOffice.h"
#include "Seams.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

namespace {

// A connection of the test's own on the working copy, for setting up and reading back.
class Db
{
public:
    explicit Db(const QString &path)
        : m_name(QStringLiteral("tst-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Db()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(sql));
    }
    QVariant value(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    bool hasTable(const QString &table)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"));
        q.addBindValue(table);
        return q.exec() && q.next() && q.value(0).toInt() == 1;
    }
    QStringList columns(const QString &table)
    {
        QStringList names;
        const QSqlRecord r = QSqlDatabase::database(m_name).record(table);
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i);
        return names;
    }

private:
    QString m_name;
};

// The tables every version has, with the merchant account marked as last logged in.
void createOldBase(Db &db)
{
    db.exec(QStringLiteral("CREATE TABLE sys_local_user (id TEXT, contactid VARCHAR(50), login_name VARCHAR(100), "
                           "user_name VARCHAR(100), isroot INTEGER, is_last_login INTEGER)"));
    db.exec(QStringLiteral("CREATE TABLE sys_local_data (login_name VARCHAR(100), login_data TEXT)"));
    db.exec(QStringLiteral("CREATE TABLE sys_demodata (id TEXT, username VARCHAR(100), login_data TEXT)"));
    db.exec(QStringLiteral("insert into sys_local_user values('u1','c1','store001','店主',1,1)"));
    db.exec(QStringLiteral("insert into sys_local_data values('store001','{\"ContactName\":\"一号店\"}')"));
}

void setVersion(Db &db, int version)
{
    db.exec(QStringLiteral("create table databasevertion(Id text,vertion integer)"));
    db.exec(QStringLiteral("insert into databasevertion values('x',?)"), {version});
}

} // namespace

class TestLoginLocalDb : public QObject
{
    Q_OBJECT
private slots:
    void firstStartCopiesTheSeed();
    void schemaLadder_data();
    void schemaLadder();
    void loginTypeFromStoredMarks_data();
    void loginTypeFromStoredMarks();
    void pendingCleanUpRows();
    void employeeLoginLeavesCleanUpRows();
    void accountSetVersion();
};

void TestLoginLocalDb::firstStartCopiesTheSeed()
{
    TestHome home;
    ScriptedDialogs dialogs;
    ScriptedBackOffice office;
    office.install();
    home.createLoginDb(true);
    const QString working = home.filePath(QStringLiteral("assets/kolva_login_user.db"));
    QVERIFY(!QFile::exists(working));

    LoginForm form(0, nullptr);
    QVERIFY(QFile::exists(working));
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(form), 1);
    Db db(working);
    QCOMPARE(db.value(QStringLiteral("select vertion from databasevertion")).toInt(), 11);
    // The copy is a working file: the window writes to it.
    db.exec(QStringLiteral("insert into z_ProductState values('c','k',1,'x')"));
}

void TestLoginLocalDb::schemaLadder_data()
{
    QTest::addColumn<int>("startVersion");     // -1: no version table, 11: the shipped schema
    QTest::addColumn<int>("endVersion");
    QTest::addColumn<QStringList>("tables");    // tables that must exist afterwards
    QTest::addColumn<QStringList>("absent");    // tables that must not
    QTest::addColumn<bool>("contentColumn");
    QTest::addColumn<bool>("markSurvives");
    QTest::addColumn<int>("demoRows");

    const QStringList all{"DataStatisticsLog", "z_ProductState", "ruv_SobVersion", "ruv_CacheTag"};
    QTest::newRow("no version table") << -1 << 6 << QStringList{"databasevertion"} << all << false << true << 0;
    QTest::newRow("7") << 7 << 11 << all << QStringList() << true << false << 1;
    QTest::newRow("10") << 10 << 11 << QStringList{"ruv_SobVersion", "ruv_CacheTag"} << QStringList{} << true << false << 0;
    QTest::newRow("11") << 11 << 11 << all << QStringList() << true << true << 1;
    QTest::newRow("unlisted 5") << 5 << 5 << QStringList() << all << false << false << 0;
    QTest::newRow("6") << 6 << 6 << QStringList() << all << false << false << 0;
}

void TestLoginLocalDb::schemaLadder()
{
    QFETCH(int, startVersion);
    QFETCH(int, endVersion);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, absent);
    QFETCH(bool, contentColumn);
    QFETCH(bool, markSurvives);
    QFETCH(int, demoRows);

    TestHome home;
    ScriptedDialogs dialogs;
    ScriptedBackOffice office;
    office.install();
    const QString path = home.filePath(QStringLiteral("assets/kolva_login_user.db"));
    {
        if (startVersion == 11) {
            home.createLoginDb();
            Db db(path);
            db.exec(QStringLiteral("insert into sys_local_user(id,contactid,login_name,isroot,is_last_login) "
                                   "values('u1','c1','store001',1,1)"));
        } else {
            Db db(path);
            createOldBase(db);
            if (startVersion >= 0)
                setVersion(db, startVersion);
            if (startVersion == 10) {
                db.exec(QStringLiteral("CREATE TABLE DataStatisticsLog (ID text)"));
                db.exec(QStringLiteral("CREATE TABLE z_ProductState (ID varchar(50), name varchar(30), "
                                       "value INTEGER NOT NULL, content varchar(500))"));
            }
        }
    }

    LoginForm form(0, nullptr);

    Db db(path);
    QCOMPARE(db.value(QStringLiteral("select vertion from databasevertion")).toInt(), endVersion);
    QCOMPARE(db.value(QStringLiteral("select count(*) from databasevertion")).toInt(), 1);
    for (const QString &table : tables)
        QVERIFY2(db.hasTable(table), qPrintable(table));
    for (const QString &table : absent)
        QVERIFY2(!db.hasTable(table), qPrintable(table));
    if (db.hasTable(QStringLiteral("z_ProductState")))
        QCOMPARE(db.columns(QStringLiteral("z_ProductState")).contains(QStringLiteral("content")), contentColumn);
    QCOMPARE(db.value(QStringLiteral("select is_last_login from sys_local_user")).toInt(), markSurvives ? 1 : 0);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(form), markSurvives ? 2 : 1);
    QCOMPARE(db.value(QStringLiteral("select count(*) from sys_demodata where "
                                     "id='7a7a03d7-ba0a-4e1e-a901-17fa4d7ed19e' and username='liansuo_1:1001' "
                                     "and login_data like '%连锁子门店1%'")).toInt(),
             demoRows);
    if (startVersion == -1) {
        const QString id = db.value(QStringLiteral("select Id from databasevertion")).toString();
        QCOMPARE(id.size(), 36);
        QVERIFY(!id.startsWith(QLatin1Char('{')));
    }
}

void TestLoginLocalDb::loginTypeFromStoredMarks_data()
{
    QTest::addColumn<QString>("users");       // rows "contactid,login_name,isroot,is_last_login;..."
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<QString>("rememberedFile");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("contactName");
    QTest::addColumn<QString>("userField");

    QTest::newRow("empty database") << "" << false << "" << 1 << "" << "";
    QTest::newRow("empty database, remembered name") << "" << false << "store009" << 1 << "" << "store009";
    QTest::newRow("root, marked") << "c1,store001,1,1" << true << "store009" << 2 << "一号店" << "";
    QTest::newRow("root, not marked") << "c1,store001,1,0" << true << "" << 1 << "" << "";
    QTest::newRow("employee row marked") << "c1,store001:1001,0,1" << true << "" << 1 << "" << "";
    QTest::newRow("marked, record missing") << "c1,store001,1,1" << false << "" << 2 << "" << "";
    QTest::newRow("two roots, one marked") << "c2,other,1,0;c1,store001,1,1" << true << "" << 2 << "一号店" << "";
}

void TestLoginLocalDb::loginTypeFromStoredMarks()
{
    QFETCH(QString, users);
    QFETCH(bool, withRecord);
    QFETCH(QString, rememberedFile);
    QFETCH(int, type);
    QFETCH(QString, contactName);
    QFETCH(QString, userField);

    LoginCounter counter;
    auto &[home, dialogs, office, path] = counter;
    {
        Db db(path);
        for (const QString &row : users.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList f = row.split(QLatin1Char(','));
            db.exec(QStringLiteral("insert into sys_local_user(id,contactid,login_name,isroot,is_last_login) "
                                   "values(?,?,?,?,?)"),
                    {QUuid::createUuid().toString(), f[0], f[1], f[2].toInt(), f[3].toInt()});
        }
        if (withRecord)
            db.exec(QStringLiteral("insert into sys_local_data(login_name,login_data) values(?,?)"),
                    {QStringLiteral("store001"), QStringLiteral("{\"ContactName\":\"一号店\",\"ContactId\":\"c1\"}")});
    }
    if (!rememberedFile.isEmpty()) {
        QFile f(home.filePath(QStringLiteral("rememberlastname.ruv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rememberedFile.toLocal8Bit() + "\n");
    }

    LoginForm form(0, nullptr);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(form), type);
    QCOMPARE(TestSeam<LoginForm>::rememberedContactName(form), contactName);
    if (type == 2) {
        QCOMPARE(TestSeam<LoginForm>::rememberedContactId(form), QStringLiteral("c1"));
        QCOMPARE(TestSeam<LoginForm>::rememberedLoginName(form), QStringLiteral("store001"));
    }
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("userName"))->text(), userField);
}

void TestLoginLocalDb::pendingCleanUpRows()
{
    LoginCounter counter;
    auto &[home, dialogs, office, path] = counter;
    auto makeFile = [&](const QString &relative) {
        const QString p = home.filePath(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("data");
        return p;
    };
    const QString storeA = makeFile(QStringLiteral("assets/ALL_DB_sobA1.db"));
    const QString storeB = makeFile(QStringLiteral("assets/ALL_DB_sobB1.db"));
    const QString outside = makeFile(QStringLiteral("cashier.ini.keep"));
    const QString viaDots = home.filePath(QStringLiteral("assets/../cashier.ini.keep"));
    const QString linkTarget = makeFile(QStringLiteral("logs/keep.log"));
    const QString link = home.filePath(QStringLiteral("assets/link.db"));
    QVERIFY(QFile::link(linkTarget, link));
    {
        Db db(path);
        const QString insert = QStringLiteral("insert into ruv_CacheTag values(?,'ISCLEARLOCALDATA',?,?)");
        db.exec(insert, {QStringLiteral("storeA"), 1, storeA});
        db.exec(insert, {QStringLiteral("storeB"), 0, storeB});
        db.exec(insert, {QStringLiteral("storeC"), 1, outside});
        db.exec(insert, {QStringLiteral("storeD"), 1, viaDots});
        db.exec(insert, {QStringLiteral("storeE"), 1, link});
        db.exec(insert, {QStringLiteral("storeF"), 1, home.filePath(QStringLiteral("assets/gone.db"))});
        db.exec(QStringLiteral("insert into ruv_CacheTag values('storeA','OTHER',1,?)"), {storeA});
    }

    LoginForm form(0, nullptr);
    // Nothing is deleted just by opening the window.
    QVERIFY(QFile::exists(storeA));
    form.checkIsDeleteDataBase();

    QVERIFY(!QFile::exists(storeA));
    QVERIFY(!QFile::exists(storeB));
    QVERIFY(QFile::exists(outside));
    QVERIFY(QFile::exists(linkTarget));
    Db db(path);
    QCOMPARE(db.value(QStringLiteral("select count(*) from ruv_CacheTag where name='ISCLEARLOCALDATA'")).toInt(), 0);
    QCOMPARE(db.value(QStringLiteral("select count(*) from ruv_CacheTag")).toInt(), 1);
}

void TestLoginLocalDb::employeeLoginLeavesCleanUpRows()
{
    TestHome home;
    ScriptedDialogs dialogs;
    ScriptedBackOffice office;
    office.install();
    office.onFailure(StandIn::Login.method, QStringLiteral("密码错误"));
    const QString path = home.createLoginDb();
    const QString file = home.filePath(QStringLiteral("assets/ALL_DB_sobA1.db"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
        Db db(path);
        db.exec(QStringLiteral("insert into sys_local_user(id,contactid,login_name,isroot,is_last_login) "
                               "values('u','c1','store001',1,1)"));
        db.exec(QStringLiteral("insert into ruv_CacheTag values('c1','ISCLEARLOCALDATA',1,?)"), {file});
    }
    LoginForm form(0, nullptr);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(form), 2);
    form.findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QStringLiteral("1001"));
    form.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("123456"));
    QVERIFY(QMetaObject::invokeMethod(&form, "login"));
    QTRY_VERIFY(!TestSeam<LoginForm>::isLoginBusy(form));
    QCOMPARE(office.count(StandIn::Login.method), 1);
    QVERIFY(QFile::exists(file));
    Db db(path);
    QCOMPARE(db.value(QStringLiteral("select count(*) from ruv_CacheTag")).toInt(), 1);
}

void TestLoginLocalDb::accountSetVersion()
{
    LoginCounter counter;
    auto &[home, dialogs, office, path] = counter;
    LoginForm form(0, nullptr);
    UserLoginInfo &user = *AppProperty::userLoginInfo;

    // A store without a row and without a version text: nothing is stored.
    user.ContactId = QStringLiteral("c1");
    user.SobVersion.clear();
    AppProperty::sobVersion = 3;
    form.loadSobVersion();
    {
        Db db(path);
        QCOMPARE(db.value(QStringLiteral("select count(*) from ruv_SobVersion")).toInt(), 0);
    }
    QCOMPARE(AppProperty::sobVersion, 3);

    // The store's first version is recorded; the program-wide value keeps its value.
    user.SobVersion = QStringLiteral("4");
    form.loadSobVersion();
    QCOMPARE(AppProperty::sobVersion, 3);
    form.loadSobVersion();
    QCOMPARE(AppProperty::sobVersion, 4);

    // Values with quotes in them are data, not SQL.
    user.SobVersion = QStringLiteral("7");
    user.ContactId = QStringLiteral("c1' or '1'='1");
    form.updateSobVersion();
    user.ContactId = QStringLiteral("c1");
    form.updateSobVersion();
    Db db(path);
    QCOMPARE(db.value(QStringLiteral("select count(*) from ruv_SobVersion")).toInt(), 1);
    QCOMPARE(db.value(QStringLiteral("select sobversion from ruv_SobVersion where contactid='c1'")).toInt(), 7);
}

QTEST_MAIN(TestLoginLocalDb)
#include "tst_login_localdb.moc"
