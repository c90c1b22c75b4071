// From the press of the login button to the next window: the login request, its reply,
// the local database checks, the account-set reset and the opening of the splash (after a
// merchant-account login) or the selling window (after an employee login). Also the
// logout of the remembered merchant account.
#include "LoginForm.h"
#include "TillKey.h"
#include "ui_LoginForm.h"

#include "APPConstants.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "HttpClient.h"
#include "LogicDataDBHelper.h"
#include "Ledger/PendingBills.h"
#include "LoginLogic.h"
#include "LoginMark.h"
#include "PasswordHash.h"
#include "ProcessControl.h"
#include "Sale/Sale.h"
#include "StringUtil.h"
#include "SynchronousData.h"
#include "SysInitTask.h"
#include "UserLoginInfo.h"
#include "WireDocuments.h"
#include "loaddataform.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPixmapCache>
#include <QPointer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// What the login windows and the splash freed stays resident in glibc's heap, which keeps
// freed memory for the process unless asked to give it back.
void returnFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QString busyButtonStyle()
{
    return QStringLiteral("border:0px groove gray;border-radius:5px;padding:2px 4px;"
                          "background-color:#8894c4;color:#fff;font-size:18px;");
}

QString restoredButtonStyle()
{
    return QStringLiteral("border:0px groove gray;border-radius:5px;padding:2px 4px;"
                          "background-color:#54ACF0;color:#fff;font-size:18px;");
}

} // namespace

void LoginForm::login()
{
    if (loginBusy || !checkInput())
        return;
    qDebug() << "开始登录";

    ui->login_btn->setEnabled(false);
    ui->login_btn->setText(QStringLiteral("正在登录..."));
    ui->login_btn->setStyleSheet(busyButtonStyle());
    loginBusy = true;

    if (loginType == 1)
        checkIsDeleteDataBase();

    auto *logic = new LoginLogic(this);
    connect(logic, SIGNAL(loginHandler(QJsonObject *)), this, SLOT(login_handler1(QJsonObject *)));
    // The office learns what this till printed: books put back from a copy number past it, and
    // say whether they still hold what the till last saw acknowledged.
    reportedStore = lastContactId;
    const PendingBills ledger;
    QJsonObject report = ledger.restoreReport(reportedStore);
    // A till the store has retired is let in only to deliver what it still keeps.
    // It declares what it keeps, by key: the office takes those and nothing else from it.
    const QStringList kept = ledger.keptKeys();
    report.insert(QLatin1String(wire::KeptCountKey), kept.size());
    report.insert(QLatin1String(wire::KeptKeysKey), QJsonArray::fromStringList(kept));
    logic->userLogin(ui->userName->text().trimmed(), ui->password->text().trimmed(), loginType,
                     lastContactId, lastLoginName, report);
    qDebug() << "正在登录";
}

void LoginForm::restoreLoginButton()
{
    ui->login_btn->setEnabled(true);
    // The caption the form gave it ("登   录"), so a failed login does not change the button.
    ui->login_btn->setText(idleLoginText);
    ui->login_btn->setStyleSheet(restoredButtonStyle());
}

void LoginForm::login_handler1(QJsonObject *login_data)
{
    const QJsonObject reply = login_data ? *login_data : QJsonObject();
    // The session token of the login record is a secret: it never goes to the log.
    QJsonObject logged = reply;
    QJsonObject loggedData = logged.value(QStringLiteral("Data")).toObject();
    if (loggedData.contains(QStringLiteral("Token"))) {
        loggedData.insert(QStringLiteral("Token"), QStringLiteral("***"));
        logged.insert(QStringLiteral("Data"), loggedData);
    }
    qDebug() << StringUtil::QJsonToQString(logged);
    loginBusy = false;

    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    if (ServerReply::isBoolSuccess(reply) && data.value(QLatin1String(wire::DeviceRetiredKey)).toBool()) {
        deliverKeptAndStop(reply.value(QStringLiteral("Message")).toString());
        return;
    }
    if (ServerReply::isBoolSuccess(reply)) {
        // Books put back from a copy lack what this till printed since: it goes back to the
        // ledger in the selling window's first sending round, on that round's thread (a
        // fortnight of a busy till is a few hundred milliseconds of the ledger's work).
        const QString store = data.value(QStringLiteral("ContactId")).toString();
        if (PendingBills::booksLackLast(data) && store == reportedStore)
            Sale::sendBackInFirstRound(store, data.value(QLatin1String(wire::BooksRestoreKey)).toString());
        goMainWin(data);
        return;
    }
    if (reply.contains(QStringLiteral("RequstState"))
        && reply.value(QStringLiteral("RequstState")).toString() == QLatin1String("20140327")) {
        const QString offline = reply.value(QStringLiteral("Message")).toString();
        const int type = loginType;
        goMainWin(data);
        // Let in without the office: the cashier is told so once, over the selling window
        // (the splash of a merchant's login says it in its own words).
        if (type == 2 && !offline.isEmpty() && AppProperty::MainWin && AppProperty::MainWin->isVisible())
            Common::banner(2, offline, AppProperty::MainWin);
        return;
    }
    QString message = reply.value(QStringLiteral("Message")).toString();
    if (message.isEmpty())
        message = QStringLiteral("服务端未知异常！");
    restoreLoginButton();
    // Why the office was not reached (a wrong address, a certificate, a time-out) stays on
    // screen until the cashier has read it: it is for whoever looks after the till.
    if (reply.value(QStringLiteral("NotReached")).toBool())
        Common::alert(message);
    else
        Common::banner(2, message, this);
}

void LoginForm::deliverKeptAndStop(const QString &message)
{
    loginBusy = true;
    ui->login_btn->setText(QStringLiteral("正在上传..."));
    QPointer<LoginForm> form(this);
    auto *sender = new KeptBillsSender(this);
    sender->send(
        PendingBills::defaultPath(),
        [form, sender, message](const PendingBills::Outcome &outcome) {
            sender->deleteLater();
            qWarning() << "this till is retired: it delivered" << outcome.sent << "kept documents," << outcome.refused.size()
                       << "refused," << outcome.waiting << "left for the store's operator";
            if (!form)
                return;
            form->loginBusy = false;
            form->restoreLoginButton();
            // What was delivered and what the office refused (a bill sold after the till was
            // retired) stay on screen with the retirement until the cashier has read them: the
            // drawer holds their money.
            QStringList told{message.trimmed().isEmpty() ? QString::fromUtf8(wire::RetiredMessage) : message};
            const QString sent = PendingBills::outcomeText(outcome);
            if (!sent.isEmpty())
                told << sent;
            for (const PendingBills::Entry &refused : outcome.refused)
                told << PendingBills::refusedText(refused);
            Common::alert(told.join(QLatin1Char('\n')));
        },
        true);
}

void LoginForm::goMainWin(QJsonObject data)
{
    qDebug() << "login loading MainForm";
    data.insert(QStringLiteral("UserLoginName"), ui->userName->text().trimmed());
    qDebug() << AppProperty::userLoginInfo->getAllDbName();

    QString dbPath;
    {
        SysInitTask task;
        dbPath = task.getDbFilePath();
    }
    qDebug() << "db_path" << dbPath;

    if (QFile::exists(dbPath)) {
        AppProperty::IS_FIRSTE_USER = 0;
    } else {
        AppProperty::IS_FIRSTE_USER = 1;
        if (!HttpClient::getNetIsConnection()) {
            Common::alert(QStringLiteral("您的账户当前没有数据，请于联网状态下登录并同步数据。"));
            restoreLoginButton();
            return;
        }
    }
    {
        SysInitTask task;
        task.initEmptyDB();
    }

    AppProperty::IsAdmin = data.value(QStringLiteral("IsAdmin")).toBool(false);
    if (!AppProperty::IsAdmin)
        AppProperty::UserPerm = data.value(QStringLiteral("UserPerm")).toArray();

    loadSobVersion();
    const QString userVersion = AppProperty::userLoginInfo->getSobVersion();
    qDebug() << userVersion << AppProperty::sobVersion;

    bool wasReset = false;
    if (userVersion.toInt() > AppProperty::sobVersion) {
        wasReset = true;
        const QString backupDir = AppProperty::HomeDir + QStringLiteral("/dbBackup");
        QDir().mkpath(backupDir);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmssddd"));
        const QString source = LogicDataDBHelper::accountSetDbPath();
        const QString backup = backupDir + QLatin1Char('/') + QFileInfo(source).completeBaseName()
            + QStringLiteral("_isreset_") + stamp + QStringLiteral(".db");
        // The account set's id comes from the back office; the file it names is only
        // moved when it really is a database in "assets". It is copied only once nothing
        // holds it any more, so the backup is never a half-written file.
        const bool released = LogicDataDBHelper::cleanDB();
        if (!released)
            qCritical() << "account-set database still in use; no backup made" << source;
        if (released && liesInsideAssets(source) && QFile::copy(source, backup)) {
            TillKey::ownerOnly(backup);
            if (QFile::remove(source))
                qDebug() << "reset data success";
        }
        updateSobVersion();
    }

    if (loginType == 1) {
        AppProperty::MainWin = new LoadDataForm(data, nullptr);
        writeBossNameToFile(ui->userName->text());
    } else {
        if (wasReset) {
            clearLastLoginMark();
            Common::alert(QStringLiteral("当前系统已重置，请重新登录"));
            ProcessControl::restartApplication();
            return;
        }
        const int sobState = AppProperty::userLoginInfo->SOBState.toInt();
        if (sobState == 3) {
            Common::alert(QStringLiteral("您当前账套状态为盘点状态,不能进行开单操作"));
        } else if (sobState == 0) {
            if (Common::confirm(QStringLiteral("您尚未开账，无法进行销售操作，请前往VelmoraWeb后台开账。"),
                                QStringLiteral("去开帐"), QStringLiteral("先看看")) == 1)
                Common::OpenWeb(QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/")));
        }
        qDebug() << "当前帐户信息";
        qDebug() << "ContactID: " << AppProperty::userLoginInfo->ContactId;
        qDebug() << "UserID: " << AppProperty::userLoginInfo->UserId;

        if (!CheckDB()) {
            clearLastLoginMark();
            Common::alert(QStringLiteral("同步数据出现异常，请重新登录系统"));
            ProcessControl::restartApplication();
            return;
        }
        // No synchronisation on this way in: the store's catalogue copy kept by an earlier
        // run is what scans answer from while the office is out of reach.
        SynchronousData::openKeptCatalogue(LogicDataDBHelper::accountSetDbPath(),
                                           AppProperty::userLoginInfo->ContactId);
        AppProperty::MainWin = new Sale(nullptr);
    }

    downloadContactLogo();
    uploadDataStatisLog();
    // What the lock screen and the password change compare with: a salted hash, never the
    // password itself.
    AppProperty::Password = PasswordHash::make(ui->password->text());

    QWidget *next = AppProperty::MainWin;
    if (!ActionURL::DEVELOPMENT_HOST.isEmpty() && ActionURL::IPHOST == ActionURL::DEVELOPMENT_HOST)
        next->setWindowFlags(Qt::FramelessWindowHint);
    else
        next->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    next->show();
    next->activateWindow();
    close();
    if (loginType != 1) {
        // Qt keeps every picture it loaded in its pixmap cache, also once nothing shows it:
        // the splash's and the login windows' screen-sized backgrounds would stay decoded for
        // as long as the selling window is open. What a window still shows keeps its copy.
        QPixmapCache::clear();
        // The program's employee login window is not shown again (a new start logs in
        // anew): it goes, with its backing store and background. The keyboard it holds is
        // handed back first (Popup's guard); the selling window borrows it when it needs it.
        if (AppProperty::LoginWin == this) {
            connect(this, &QObject::destroyed, [] { returnFreedHeap(); });
            deleteLater();
        }
    }
}

void LoginForm::on_btnLoginOut_clicked()
{
    if (Common::confirm(QStringLiteral("您确认要注销当前账户吗?")) != 1)
        return;
    clearLastLoginMark();
    qDebug() << "注销登录";
    ProcessControl::restartApplication();
}
