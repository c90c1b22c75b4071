// Update download and install: the checks on an offer (version name, installer form,
// checksum), the dialog's roads (ready, cancelled, failed, forced), starting the installer,
// and end to end on the embedded back office with the demo installer, also tampered.
#include "AppProperty.h"
#include "CheckVersionForm.h"
#include "EmbeddedOffice.h"
#include "LoginForm.h"
#include "ProcessSeam.h"
#include "ScriptedDialogs.h"
#include "SourceTree.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QtTest>

namespace {

const QString demoInstaller = SourceTree::path(QStringLiteral("scripts/demo-update/setup.run"));

QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

QString writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// Runs call inside the application's event loop; true when it (or what follows within
// waitMs) ended the program with QCoreApplication::quit.
bool quitsTheProgram(const std::function<void()> &call, int waitMs = 1500)
{
    QTimer::singleShot(0, call);
    // A timer of its own: one left pending would end the next test's loop.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    limit.start(waitMs);
    return QCoreApplication::exec() == 0;
}

struct InstallerCalls
{
    QList<QPair<QString, QStringList>> calls;
    bool startResult = true;
    InstallerCalls()
    {
        TestSeam<ProcessControl>::setInstaller([this](const QString &program, const QStringList &args) {
            calls.append({program, args});
            return startResult;
        });
    }
    ~InstallerCalls() { TestSeam<ProcessControl>::setInstaller({}); }
};

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void offerChecks_data();
    void offerChecks();
    void checksum_data();
    void checksum();
    void refusedOfferWritesNothing_data();
    void refusedOfferWritesNothing();
    void staleInstallerDeleted();
    void cancel_data();
    void cancel();
    void installStartsTheScriptAndQuits_data();
    void installStartsTheScriptAndQuits();
    void endToEnd_data();
    void endToEnd();
    void screenshot();
};

void TestUpdate::init()
{
    AppProperty::resetToDefaults();
}

void TestUpdate::offerChecks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "http://office/dl/setup-2.1.run" << "2.1.0" << true;
    QTest::newRow("letters, digits, . - _") << "https://office/setup.run?t=1" << "v2.1-beta_3" << true;
    QTest::newRow("dot") << "http://office/setup.run" << "." << false;
    QTest::newRow("dot dot") << "http://office/setup.run" << ".." << false;
    QTest::newRow("climbing") << "http://office/setup.run" << "../../etc" << false;
    QTest::newRow("slash") << "http://office/setup.run" << "2.1/x" << false;
    QTest::newRow("backslash") << "http://office/setup.run" << "2.1\\x" << false;
    QTest::newRow("empty") << "http://office/setup.run" << "" << false;
    QTest::newRow("blank") << "http://office/setup.run" << "2 1" << false;
    QTest::newRow("non-ASCII") << "http://office/setup.run" << "二点一" << false;
    QTest::newRow("windows package") << "http://office/setup.msi" << "2.1" << false;
    QTest::newRow("windows program") << "http://office/setup.exe" << "2.1" << false;
    QTest::newRow("no suffix") << "http://office/setup" << "2.1" << false;
    QTest::newRow("suffix case") << "http://office/setup.RUN" << "2.1" << false;
}

void TestUpdate::offerChecks()
{
    QFETCH(QString, url);
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    QCOMPARE(CheckVersionForm::refusalOf(url, version).isEmpty(), accepted);
}

void TestUpdate::checksum_data()
{
    QTest::addColumn<QString>("given");   // "right", "upper", "wrong", "missing"
    QTest::addColumn<bool>("ready");
    QTest::newRow("right") << "right" << true;
    QTest::newRow("right, upper case") << "upper" << true;
    QTest::newRow("wrong") << "wrong" << false;
    QTest::newRow("missing") << "missing" << false;
}

void TestUpdate::checksum()
{
    QFETCH(QString, given);
    QFETCH(bool, ready);
    TestHome home;
    ScriptedDialogs dialogs;
    const QString source = writeFile(home.filePath(QStringLiteral("offer/setup.run")), "#!/bin/sh\nexit 0\n");
    QString digest = sha256Of(source);
    if (given == QLatin1String("upper"))
        digest = digest.toUpper();
    else if (given == QLatin1String("wrong"))
        digest = QString(64, QLatin1Char('0'));
    else if (given == QLatin1String("missing"))
        digest.clear();
    QWidget owner;
    owner.show();
    QPointer<CheckVersionForm> dialog =
        new CheckVersionForm(&owner, QUrl::fromLocalFile(source).toString(), QStringLiteral("2.1"), false, digest);
    dialog->show();
    const QString installer = home.filePath(QStringLiteral("version/2.1/setup.run"));
    QCOMPARE(dialog->installerPath, installer);
    auto *install = dialog->findChild<QPushButton *>(QStringLiteral("btnInstall"));
    QVERIFY(!install->isEnabled());
    if (ready) {
        QTRY_VERIFY(install->isEnabled());
        QCOMPARE(dialog->findChild<QProgressBar *>()->value(), 100);
        QVERIFY(QFile::exists(installer));
        QVERIFY(dialogs.alerts.isEmpty());
        delete dialog;
        return;
    }
    // Deleted, told, and ended as a failed download.
    QTRY_COMPARE(dialogs.alerts.size(), 1);
    QCOMPARE(dialogs.alerts.first(), QStringLiteral("安装包校验失败，已删除下载的文件，请稍后重试。"));
    QVERIFY(!QFile::exists(installer));
    QVERIFY(!install->isEnabled());
    QTRY_VERIFY(!dialog->isVisible());
    delete dialog;
}

void TestUpdate::refusedOfferWritesNothing_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("forced");
    QTest::newRow("climbing version, optional") << "setup.run" << "../escape" << false;
    QTest::newRow("climbing version, forced") << "setup.run" << ".." << true;
    QTest::newRow("windows installer, forced") << "setup.exe" << "2.1" << true;
}

void TestUpdate::refusedOfferWritesNothing()
{
    QFETCH(QString, url);
    QFETCH(QString, version);
    QFETCH(bool, forced);
    TestHome home;
    ScriptedDialogs dialogs;
    const QString source = writeFile(home.filePath(QStringLiteral("offer/") + url), "#!/bin/sh\n");
    const QStringList before = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QWidget owner;
    owner.show();
    const bool quit = quitsTheProgram([&] {
        auto *dialog = new CheckVersionForm(&owner, QUrl::fromLocalFile(source).toString(), version, forced,
                                            sha256Of(source));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }, 600);
    QCOMPARE(quit, forced);
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!owner.findChild<CheckVersionForm *>());
    QVERIFY(dialogs.alerts.isEmpty());
}

void TestUpdate::staleInstallerDeleted()
{
    TestHome home;
    ScriptedDialogs dialogs;
    const QString stale = writeFile(home.filePath(QStringLiteral("version/2.1/setup.run")), "old");
    QWidget owner;
    owner.show();
    // The new download fails: the stale file is gone all the same.
    auto *dialog = new CheckVersionForm(&owner, QStringLiteral("file:///nowhere/setup.run"), QStringLiteral("2.1"),
                                        false, QStringLiteral("00"));
    QVERIFY(!QFile::exists(stale));
    QTRY_VERIFY(!dialog->isVisible());
    delete dialog;
}

void TestUpdate::cancel_data()
{
    QTest::addColumn<bool>("forced");
    QTest::newRow("optional: the program goes on") << false;
    QTest::newRow("forced: the program ends") << true;
}

void TestUpdate::cancel()
{
    QFETCH(bool, forced);
    TestHome home;
    ScriptedDialogs dialogs;
    InstallerCalls installer;
    const QString source = writeFile(home.filePath(QStringLiteral("offer/setup.run")), "#!/bin/sh\n");
    QWidget owner;
    owner.show();
    QPointer<CheckVersionForm> dialog;
    const bool quit = quitsTheProgram([&] {
        dialog = new CheckVersionForm(&owner, QUrl::fromLocalFile(source).toString(), QStringLiteral("2.1"), forced,
                                      sha256Of(source));
        dialog->show();
        QTimer::singleShot(200, [&] { WidgetDriver::click(dialog, QStringLiteral("btnCancel")); });
    }, 700);
    QCOMPARE(quit, forced);
    QVERIFY(!dialog->isVisible());
    QVERIFY(installer.calls.isEmpty());
    delete dialog;
}

void TestUpdate::installStartsTheScriptAndQuits_data()
{
    QTest::addColumn<bool>("starts");
    QTest::newRow("installer starts") << true;
    QTest::newRow("installer cannot start: logged, quits all the same") << false;
}

void TestUpdate::installStartsTheScriptAndQuits()
{
    QFETCH(bool, starts);
    TestHome home;
    ScriptedDialogs dialogs;
    InstallerCalls installer;
    installer.startResult = starts;
    const QString source = writeFile(home.filePath(QStringLiteral("offer/setup.run")), "#!/bin/sh\nexit 0\n");
    QWidget owner;
    owner.show();
    auto *dialog = new CheckVersionForm(&owner, QUrl::fromLocalFile(source).toString(), QStringLiteral("3.0"), false,
                                        sha256Of(source));
    dialog->show();
    auto *install = dialog->findChild<QPushButton *>(QStringLiteral("btnInstall"));
    QTRY_VERIFY(install->isEnabled());
    if (!starts)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("could not be started")));
    QVERIFY(quitsTheProgram([install] { install->click(); }, 500));
    QCOMPARE(installer.calls.size(), 1);
    QCOMPARE(installer.calls.first().first, QStringLiteral("/bin/sh"));
    QCOMPARE(installer.calls.first().second,
             (QStringList{home.filePath(QStringLiteral("version/3.0/setup.run")), AppProperty::HomeDir,
                          QString::number(QCoreApplication::applicationPid()), QCoreApplication::applicationFilePath()}));
    delete dialog;
}

void TestUpdate::endToEnd_data()
{
    QTest::addColumn<bool>("tampered");
    QTest::newRow("demo installer") << false;
    QTest::newRow("tampered installer never runs") << true;
}

// The login window's own version check against the embedded back office offering the
// demo update: the offer, the download, the check, "btnInstall", the demo installer runs
// (waiting for nobody and restarting nothing) and the program quits.
void TestUpdate::endToEnd()
{
    QFETCH(bool, tampered);
    TestHome home;
    home.createLoginDb();
    ScriptedDialogs dialogs;
    dialogs.queueConfirmAnswer(1);
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    office.office().post(StandIn::Service, StandIn::GetVersion.method, QStringLiteral("{}"),
                         StandIn::GetVersion.route);   // seeds the database

    // What the back office offers: the demo installer and its digest; the file it serves
    // is the demo installer itself or a tampered copy.
    QFile demo(demoInstaller);
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QByteArray served = demo.readAll();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex());
    if (tampered)
        served.append("\ntouch \"$(dirname \"$0\")/tampered-ran\"\n");
    const QString offered = writeFile(home.filePath(QStringLiteral("office/download/setup.run")), served);
    office.office().close();
    {
        const QString name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(office.office().databasePath());
        QVERIFY(db.open());
        const QList<QPair<QString, QString>> offer{{"AppState", "2"},
                                                   {"AppDes", "发现新版本 demo-1，是否更新？"},
                                                   {"AppVers", "demo-1"},
                                                   {"AppUrl", QUrl::fromLocalFile(offered).toString()},
                                                   {"AppSha256", digest}};
        for (const auto &row : offer) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO office_setting(key, value) VALUES (?, ?)"));
            q.addBindValue(row.first);
            q.addBindValue(row.second);
            QVERIFY(q.exec());
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // The test stands in for the detached start: it runs the real installer to its end,
    // without a process to wait for and without a program to start again.
    InstallerCalls installer;
    TestSeam<ProcessControl>::setInstaller([&installer](const QString &program, const QStringList &args) {
        installer.calls.append({program, args});
        return QProcess::execute(program, {args.at(0), args.at(1), QString(), QString()}) == 0;
    });

    auto *login = new LoginForm(0, nullptr);
    login->show();
    const QString installed = home.filePath(QStringLiteral("version/demo-1/setup.run"));

    if (tampered) {
        // A local download can fail its check and close the dialog before the next poll
        // sees it: the offer and the alert are what the cashier meets.
        QVERIFY(WidgetDriver::waitFor([&] { return !dialogs.alerts.isEmpty(); }));
        QCOMPARE(dialogs.confirms, QStringList{QStringLiteral("发现新版本 demo-1，是否更新？")});
        QVERIFY(!QFile::exists(installed));
        QVERIFY(!WidgetDriver::click(QStringLiteral("btnInstall")));
        QTest::qWait(100);
        QVERIFY(installer.calls.isEmpty());
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("version/demo-1/tampered-ran"))));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("version/demo-1/installed.log"))));
        QVERIFY(login->isVisible());
        delete login;
        return;
    }
    CheckVersionForm *dialog = nullptr;
    QVERIFY(WidgetDriver::waitFor([&] { return (dialog = login->findChild<CheckVersionForm *>()) != nullptr; }));
    QCOMPARE(dialogs.confirms, QStringList{QStringLiteral("发现新版本 demo-1，是否更新？")});
    QVERIFY(!dialog->forced);
    QCOMPARE(dialog->installerPath, installed);
    QVERIFY(WidgetDriver::waitFor([&] {
        auto *install = WidgetDriver::find<QPushButton>(QStringLiteral("btnInstall"));
        return install && install->isEnabled();
    }));
    QCOMPARE(sha256Of(installed), digest);
    QVERIFY(quitsTheProgram([] { WidgetDriver::click(QStringLiteral("btnInstall")); }, 3000));
    QCOMPARE(installer.calls.size(), 1);
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("version/demo-1/installed.log"))));
    QVERIFY(dialogs.alerts.isEmpty());
    delete login;
}

void TestUpdate::screenshot()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    TestHome home;
    ScriptedDialogs dialogs;
    const QString source = writeFile(home.filePath(QStringLiteral("offer/setup.run")), QByteArray(200000, '#'));
    QWidget owner;
    owner.show();
    auto *dialog = new CheckVersionForm(&owner, QUrl::fromLocalFile(source).toString(), QStringLiteral("2.1"), false,
                                        sha256Of(source));
    dialog->show();
    QTRY_VERIFY(dialog->findChild<QPushButton *>(QStringLiteral("btnInstall"))->isEnabled());
    QTest::qWait(50);
    QVERIFY(dialog->grab().save(dir + QStringLiteral("/update_dialog.png")));
    delete dialog;
}

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
