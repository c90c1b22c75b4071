// Placeholder bodies so the tree links while these classes are written.
#include "FileDownlader.h"
#include "LogicDataDBHelper.h"
#include "SynchronousData.h"

FileDownlader::FileDownlader(QObject *parent) : QThread(parent) {}
void FileDownlader::setUrl(const QString &url) { m_url = url; }
void FileDownlader::setLocalPath(const QString &path) { m_localPath = path; }
void FileDownlader::run() {}
SynchronousData::SynchronousData(QObject *parent) : QThread(parent) {}
void SynchronousData::run() {}
bool LogicDataDBHelper::hasOffLineData = false;
LogicDataDBHelper::LogicDataDBHelper(QObject *parent, bool, const QString &) : QObject(parent) {}
LogicDataDBHelper::~LogicDataDBHelper() = default;
QString LogicDataDBHelper::accountSetDbPath() { return {}; }
void LogicDataDBHelper::cleanDB() {}
