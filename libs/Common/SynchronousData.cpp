#include "SynchronousData.h"

#include "AppProperty.h"
#include "HttpClient.h"
#include "LogicDataDBHelper.h"
#include "MainControl.h"
#include "StandInRoutes.h"
#include "StringUtil.h"
#include "ThreadOrder.h"
#include "UserLoginInfo.h"
#include "WorkerThreads.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>
#include <functional>
#include <mutex>

namespace {

// The program reads the synchronisation fields on the GUI thread without a lock, so every
// change is carried out there, in the order it was made. Without an application object
// (nothing to read them either) the change is made on the spot.
void publish(std::function<void()> change)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        change();
        return;
    }
    QMetaObject::invokeMethod(app, ThreadOrder::handedOver(std::move(change)), Qt::QueuedConnection);
}

void progress(int value, const QString &text)
{
    publish([value, text] {
        AppProperty::synchDataProcess = value;
        AppProperty::syschDataProcessStr = text;
    });
}

// The last change of a run, all at once: a reader that sees 100 also sees the outcome.
void finish(bool succeeded, const QString &text)
{
    publish([succeeded, text] {
        AppProperty::syschDataProcessState = succeeded;
        if (succeeded)
            AppProperty::isAlreadySys = true;
        AppProperty::syschDataProcessStr = text;
        AppProperty::synchDataProcess = 100;
        AppProperty::syschDataProcess = false;
    });
}

std::mutex catalogueMutex;
SynchronousData::CatalogueDownload &catalogueDownload()
{
    static SynchronousData::CatalogueDownload *download = new SynchronousData::CatalogueDownload;
    return *download;
}

SynchronousData::CatalogueDownload currentCatalogueDownload()
{
    std::lock_guard<std::mutex> lock(catalogueMutex);
    return catalogueDownload();
}

} // namespace

void SynchronousData::setCatalogueDownload(CatalogueDownload download)
{
    std::lock_guard<std::mutex> lock(catalogueMutex);
    catalogueDownload() = std::move(download);
}

void SynchronousData::openKeptCatalogue(const QString &dbPath, const QString &contactId)
{
    const CatalogueDownload catalogue = currentCatalogueDownload();
    if (catalogue)
        catalogue(dbPath, contactId, false, {}, {});
}

SynchronousData::SynchronousData(QObject *parent) : QThread(parent)
{
    // Stopped and joined when the program ends, before the back office goes.
    WorkerThreads::track(this);
    // A new splash after a failed run must not end on the old run's 100.
    publish([] {
        AppProperty::synchDataProcess = 0;
        AppProperty::syschDataProcessState = false;
    });
}

SynchronousData::~SynchronousData()
{
    wait();
}

void SynchronousData::run()
{
    publish([] {
        AppProperty::syschDataProcess = true;
        AppProperty::syschDataProcessState = false;
        AppProperty::synchDataProcess = 0;
        AppProperty::syschDataProcessStr = QStringLiteral("数据加载中...");
    });

    // The login fields are written on the GUI thread only at a login, which never runs
    // while a synchronisation does.
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const QJsonObject params{{QStringLiteral("ContactId"), user->ContactId},
                             {QStringLiteral("SOBId"), user->SOBId},
                             {QStringLiteral("UserId"), user->UserId}};
    const QString dbPath = LogicDataDBHelper::accountSetDbPath();

    const CatalogueDownload catalogue = currentCatalogueDownload();
    if (!HttpClient::getNetIsConnection() || isInterruptionRequested()) {
        // The copy kept from before is what the till sells from until the office answers.
        if (catalogue)
            catalogue(dbPath, user->ContactId, false, {}, {});
        finish(false, MainControl::unreachableMessage(QStringLiteral("网络连接失败，数据同步失败")));
        return;
    }

    progress(10, QStringLiteral("正在同步商品数据..."));
    const QJsonObject reply = StandIn::post(StandIn::SyncData, params);
    const QJsonValue data = reply.value(QLatin1String(wire::DataKey));
    if (!ServerReply::isSuccess(reply) || !data.isObject()) {
        qCritical() << "synchronisation refused:" << reply.value(QLatin1String(wire::MessageKey)).toString();
        finish(false, QStringLiteral("数据同步失败"));
        return;
    }

    // The program is ending (a restart, a logout): nothing more is written.
    if (isInterruptionRequested()) {
        qWarning() << "synchronisation stopped: the program is ending";
        finish(false, QStringLiteral("数据同步失败"));
        return;
    }

    if (catalogue) {
        const QString why = catalogue(
            dbPath, user->ContactId, true,
            [](int done) { progress(10 + done * 70 / 100, QStringLiteral("正在同步商品数据...%1%").arg(done)); },
            [this] { return isInterruptionRequested(); });
        if (!why.isEmpty()) {
            qCritical() << "the store's catalogue was not downloaded:" << why;
            finish(false, QStringLiteral("商品数据同步失败：") + why);
            return;
        }
    } else {
        progress(50, QStringLiteral("正在同步会员数据..."));
    }
    progress(80, QStringLiteral("正在保存数据..."));
    QString error;
    if (!LogicDataDBHelper::writeSnapshot(dbPath, data.toObject(), &error)) {
        qCritical() << "synchronised data cannot be saved:" << dbPath << error;
        finish(false, QStringLiteral("数据保存失败"));
        return;
    }
    finish(true, QStringLiteral("数据同步完成"));
}
