// Placeholder bodies so the tree links while the module library is written.
#include "BaseLogic.h"
#include "CheckUpdateData.h"
#include "CommonSendMsgLogic.h"
#include "CouponOnline.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "GetLocalHostInfo.h"
#include "GetVersionLogic.h"
#include "LoginLogic.h"
#include "OnlinePayLogic.h"
#include "SysDataDBHelper.h"
#include "SysInitTask.h"
#include "UploadDataStatisLog.h"

SysDataDBHelper::SysDataDBHelper(QObject *parent) : QObject(parent) {}
QList<SysDataDBHelper::Row> SysDataDBHelper::query(const QString &) { return {}; }
QList<SysDataDBHelper::Row> SysDataDBHelper::query(const QString &, const QVariantList &) { return {}; }
void SysDataDBHelper::exeSQL(const QString &) {}
bool SysDataDBHelper::exeSQL(const QString &, const QVariantList &) { return false; }
void SysDataDBHelper::cleanDB() {}
QString SysDataDBHelper::databasePath() { return {}; }
SysInitTask::SysInitTask(QObject *parent) : QObject(parent) {}
QString SysInitTask::getDbFilePath() const { return {}; }
void SysInitTask::initEmptyDB() {}
BaseLogic::BaseLogic(QObject *parent) : QObject(parent) {}
void BaseLogic::later(std::function<QJsonObject()>, std::function<void(const QJsonObject &)>) {}
QJsonObject BaseLogic::failure(const QString &) { return {}; }
LoginLogic::LoginLogic(QObject *parent) : BaseLogic(parent) {}
void LoginLogic::userLogin(const QString &, const QString &, int, const QString &, const QString &) {}
GetVersionLogic::GetVersionLogic(QObject *parent) : BaseLogic(parent) {}
void GetVersionLogic::getVersion() {}
CheckUpdateData::CheckUpdateData(QObject *parent) : BaseLogic(parent) {}
void CheckUpdateData::getCheckUpdateData(const QString &, const QString &, const QString &) {}
GetLocalHostInfo::GetLocalHostInfo(QObject *parent) : BaseLogic(parent) {}
void GetLocalHostInfo::getIpAdress() {}
void GetLocalHostInfo::getUserName() {}
QString GetLocalHostInfo::getMACAdress() { return {}; }
QString GetLocalHostInfo::getSystemName() { return {}; }
QString GetLocalHostInfo::getResolution() { return {}; }
UploadDataStatisLog::UploadDataStatisLog(QObject *parent) : BaseLogic(parent) {}
void UploadDataStatisLog::uploadDataStatisLogExc() {}
GetClientPointAndPreAmtLogic::GetClientPointAndPreAmtLogic(QObject *parent) : BaseLogic(parent) {}
void GetClientPointAndPreAmtLogic::getClientInfo(const QJsonObject &) {}
OnlinePayLogic::OnlinePayLogic(QObject *parent) : BaseLogic(parent) {}
void OnlinePayLogic::getOnlinePay(const QJsonObject &) {}
CouponOnline::CouponOnline(QObject *parent) : BaseLogic(parent) {}
void CouponOnline::ticketQuery(QJsonObject) {}
void CouponOnline::ticketMate(QJsonObject) {}
void CouponOnline::ticketUsed(QJsonObject) {}
void CouponOnline::ticketPrint(QJsonObject) {}
CommonSendMsgLogic::CommonSendMsgLogic(QObject *parent) : BaseLogic(parent) {}
void CommonSendMsgLogic::sendMsg(const QString &, const QJsonObject &) {}
