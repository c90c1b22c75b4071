#include "AppStartup.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "EmbeddedBackOffice.h"
#include "HttpClient.h"
#include "StandInRoutes.h"
#include "StringUtil.h"
#include "KeyBoard/KeyBoard.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "MainControl.h"
#include "CatalogueChannel.h"
#include "OfficeLink.h"
#include "WindowWait.h"
#include "SynchronousData.h"
#include "ProcessControl.h"
#include "Common.h"
#include "Popup.h"
#include "StrokeGuard.h"
#include "SystemTray.h"
#include "BaseLogic.h"
#include "WorkerThreads.h"
#include "Sale/Sale.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QNetworkCookieJar>
#include <QSettings>
#include <QTextCodec>
#include <QTranslator>

#include <atomic>

const QString fontFamily = QStringLiteral("\"微软雅黑\"");

namespace {

// As the logout waits for it: the running synchronisation writes the local data.
void restartWhenSynced()
{
    if (AppProperty::syschDataProcess) {
        QTimer::singleShot(500, qApp, restartWhenSynced);
        return;
    }
    ProcessControl::restartApplication();
}

} // namespace

void initAppGlobals()
{
    AppProperty::HomeDir = QDir::fromNativeSeparators(QCoreApplication::applicationDirPath());
    AppProperty::CookieJar = new QNetworkCookieJar;
    createProgramFolders(AppProperty::HomeDir);
}

void createProgramFolders(const QString &homeDir)
{
    // A home whose folders were deleted (to start afresh) must still take the login
    // database's working copy, the logs and the crash dumps.
    for (const char *folder : {"assets", "logs", "Dump"}) {
        if (!QDir().mkpath(homeDir + QLatin1Char('/') + QLatin1String(folder)))
            qWarning() << "cannot create the program folder" << folder << "in" << homeDir;
    }
}

void installStrokeGuard()
{
    StrokeGuard::install([](const QKeyEvent &key) {
        return !ShortCutKeyTable::firedEntries(key.key(), key.modifiers()).isEmpty();
    });
}

void createKeyBoard()
{
    // Made inside the login window, after what hands it back when that window goes: a
    // keyboard made as a window of its own and then moved in has each of its keys styled
    // twice before the login window can show.
    QWidget *host = AppProperty::LoginWin;
    Popup::guardKeyBoardHost(host);
    KeyBoard *keyBoard = new KeyBoard(host);
    AppProperty::KeyBoard = keyBoard;
    Popup::hostKeyBoard(host);
    keyBoard->resize(1024, 315);
    keyBoard->move(3, 450);
    // Hidden until the login window asks for it, also when its parent is shown.
    keyBoard->hide();
}

void createSystemTray()
{
    if (AppProperty::TrayIcon)
        return;
    SystemTray *tray = new SystemTray(nullptr);
    AppProperty::TrayIcon = tray;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, tray, &QSystemTrayIcon::hide);
    // A desktop without a notification area gets no icon; the tray object stays, silent.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray->setVisible(true);
    else
        qDebug() << "no system tray on this desktop; running without a tray icon";
}

bool endBackgroundWork(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    MainControl::setChannel({});
    bool ended = WorkerThreads::stopAll(int(qMax<qint64>(0, deadline.remainingTime())));
    ended = BaseLogic::waitForRequests(int(qMax<qint64>(0, deadline.remainingTime()))) && ended;
    if (!ended)
        qCritical() << "background work still running as the program ends";
    return ended;
}

std::unique_ptr<EmbeddedBackOffice> installEmbeddedBackOffice(const QString &dataDir)
{
    // The seed database is built with the program and lies beside the executable.
    const QString seed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    // Books of an earlier release are brought up to date as the office opens them, before
    // the first window: the cashier is told why the till takes a moment to come up.
    std::unique_ptr<QWidget> upgrading;
    const auto sayUpgrading = [&upgrading] {
        qDebug() << "the back office's books are of an earlier release: bringing them up to date";
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        QLabel *label = new QLabel(QStringLiteral("正在更新后台数据，请稍候……"));
        label->setObjectName(QStringLiteral("booksUpgradeNotice"));
        label->setAlignment(Qt::AlignCenter);
        label->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        label->setStyleSheet(QStringLiteral("QLabel{background:#ffffff;color:#333333;border:1px solid #cccccc;"
                                            "font-family:\"微软雅黑\";font-size:20px;}"));
        label->resize(420, 120);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            label->move(screen->availableGeometry().center() - label->rect().center());
        upgrading.reset(label);
        label->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    std::unique_ptr<EmbeddedBackOffice> office(new EmbeddedBackOffice(dataDir, seed, sayUpgrading));
    upgrading.reset();
    // A counter can be run as if its network were down, to try the offline paths.
    QSettings settings(QDir(dataDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    if (settings.value(QStringLiteral("BackOffice/Offline"), false).toBool()) {
        qDebug() << "back office set unreachable by [BackOffice] Offline";
        office->setReachable(false);
    }
    EmbeddedBackOffice *channel = office.get();
    MainControl::setChannel(
        [channel](const QString &service, const QString &method, const QString &params, const QString &route) {
            return channel->post(service, method, params, route);
        },
        [channel] { return channel->isReachable(); },
        [channel] {
            const QString reason = channel->unreachableReason();
            return reason.isEmpty() ? channel->storageFault() : reason;
        });
    installPasswordHandOver();
    return office;
}

namespace {
// The broker's channel to a server: the link, and the till's copy of its store's catalogue that
// answers the catalogue's requests.
class LinkChannel : public BrokerChannel
{
public:
    LinkChannel(OfficeLink *link, std::shared_ptr<TillCatalogue> copy, MainControl::Channel post)
        : m_link(link), m_copy(std::move(copy)), m_post(std::move(post))
    {
    }
    QString post(const QString &service, const QString &method, const QString &params, const QString &route) override
    {
        return m_post(service, method, params, route);
    }
    bool reachable() override { return m_link->reachable(); }
    QString why() override { return m_link->whyUnreachable(); }
    QString fault() override { return m_link->settingsFault(); }
    void oweLogin(const QString &params) override { m_link->oweLogin(params); }
    bool far() const override { return true; }
    // The local data let go (a logout, the clearing of local data): the copy too, until the
    // next login's synchronisation opens it again.
    void close() override { m_copy->setFile(QString()); }

private:
    OfficeLink *m_link;
    std::shared_ptr<TillCatalogue> m_copy;
    MainControl::Channel m_post;
};
} // namespace

std::unique_ptr<OfficeLink> installOfficeLink(const QString &dataDir)
{
    const OfficeLink::Settings settings =
        OfficeLink::readSettings(QDir(dataDir).filePath(QStringLiteral("cashier.ini")));
    if (settings.url.isEmpty())
        return nullptr;
    std::unique_ptr<OfficeLink> link(new OfficeLink(settings));
    if (link->settingsFault().isEmpty())
        qDebug() << "the back office is served at" << settings.url;
    link->setSessionEnded(sessionEndedAtOffice);
    OfficeLink *channel = link.get();
    // The catalogue's requests are answered from the till's copy of its store's catalogue.
    std::shared_ptr<TillCatalogue> copy = std::make_shared<TillCatalogue>();
    // What goes to the office is waited for without the window's thread sleeping on it.
    WindowWait::install();
    MainControl::install(std::make_shared<LinkChannel>(
        channel, copy,
        catalogueChannel(copy, [channel](const QString &service, const QString &method, const QString &params,
                                         const QString &route) {
            return WindowWait::run([&] { return channel->post(service, method, params, route); });
        })));
    // Downloads go through the broker, as every request: gone with its channel at the end.
    const TillCatalogue::Post broker = [](const QString &service, const QString &method, const QString &params,
                                          const QString &route) {
        return AppProperty::MainControlObj ? AppProperty::MainControlObj->Post(service, method, params, route) : QString();
    };
    SynchronousData::setCatalogueDownload(
        [copy, broker](const QString &dbPath, const QString &contactId, bool reachable,
                       const std::function<void(int)> &progress, const std::function<bool()> &stop) {
            copy->setFile(dbPath);
            if (!reachable)
                return QString();
            const TillCatalogue::Outcome outcome = copy->download(broker, contactId, progress, stop);
            if (outcome.done)
                return QString();
            return outcome.why.isEmpty() ? MainControl::unreachableMessage(QStringLiteral("网络连接失败")) : outcome.why;
        });
    static QPointer<CatalogueKeeper> keeper;
    delete keeper.data();
    if (qApp)
        keeper = new CatalogueKeeper(copy, broker, CatalogueKeeper::CheckEveryMsecs, qApp);
    installPasswordHandOver();
    return link;
}

void sessionEndedAtOffice(const QString &message)
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    QMetaObject::invokeMethod(
        qApp,
        [message] {
            qWarning() << "the back office ended the session; back to the login:" << message;
            if (auto *sale = qobject_cast<Sale *>(AppProperty::MainWin))
                sale->officeEndedTheSession();
            Common::alert(message);
            restartWhenSynced();
        },
        Qt::QueuedConnection);
}

void installPasswordHandOver()
{
    // In-process: the request never leaves the program, so no port is opened. What the
    // password address would receive (the body's fields and the header lines) is posted
    // through the broker to the back office, whose reply text comes back as the body.
    HttpClient::setHandOver(ActionURL::EDITPWD_ACTION, [](const QString &headers, const QByteArray &body) {
        if (!MainControl::channelReachable()) {
            HttpClient::strErrors = QStringLiteral("back office not reachable");
            return QJsonObject{{QStringLiteral("state"), false}, {QStringLiteral("message"), QString()}};
        }
        QJsonObject params = QJsonDocument::fromJson(body).object();
        QJsonObject headerFields;
        for (const QString &line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const int colon = line.indexOf(QLatin1Char(':'));
            if (colon > 0)
                headerFields.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        params.insert(QStringLiteral("Headers"), headerFields);
        const QString reply = AppProperty::MainControlObj->Post(
            QString::fromLatin1(StandIn::Service), QString::fromLatin1(StandIn::EditPassword.method),
            StringUtil::QJsonToQString(params), QString::fromLatin1(StandIn::EditPassword.route));
        return QJsonObject{{QStringLiteral("state"), true}, {QStringLiteral("message"), reply}};
    });
}

// The locale code page is "cp936" (GBK): texts the program reads and writes in the local
// 8-bit code page (the remembered account name, receipt bytes, fromLocal8Bit) are GBK.
//
// On Linux Qt 5 also turns every file name into bytes with the locale codec
// (QFile::encodeName is QString::toLocal8Bit), while the file system stores UTF-8. GBK
// and UTF-8 agree on ASCII, and every name the program makes under its home is ASCII,
// so the one thing that can break is the home folder's own path. The codec is therefore
// set only when that path comes out of GBK byte for byte as it does in UTF-8; otherwise
// the UTF-8 locale codec stays (file names keep working, local texts are then UTF-8)
// and the log says so.
QString applyLocaleCodec(const QString &homeDir)
{
    QTextCodec *gbk = QTextCodec::codecForName("cp936");
    if (!gbk) {
        qWarning() << "cp936 codec not available; locale code page unchanged";
        return QString::fromLatin1(QTextCodec::codecForLocale()->name());
    }
    const QByteArray utf8Path = homeDir.toUtf8();
    if (gbk->fromUnicode(homeDir) == utf8Path) {
        QTextCodec::setCodecForLocale(gbk);
    } else {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        qWarning() << "home folder path is not plain ASCII; keeping UTF-8 as the locale code page"
                   << homeDir;
    }
    return QString::fromLatin1(QTextCodec::codecForLocale()->name());
}

bool installQtTranslation(QTranslator &translator)
{
    if (!translator.load(QStringLiteral(":/trans/resource/trans/qt_zh_CN.qm"), QString(),
                         QString(), QString()))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

void installFontSubstitutes()
{
    const QStringList cjk{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                          QStringLiteral("Droid Sans Fallback")};
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), cjk);
    QFont::insertSubstitutions(QStringLiteral("宋体"), cjk);
}
