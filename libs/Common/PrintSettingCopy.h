#pragma once

#include <QJsonObject>
#include <QString>

// The counter's own copy of its print settings (PrintSettingRecord): what the back office
// last answered for a store and user, so that a window opened while the back office cannot
// be reached prints as it was last told instead of starting with printing off.
// Common::getPrintSet keeps each answer here and reads it back when the back office is not
// reached.
//
// The copy lives in "printset.ini" in the counter's home folder (AppProperty::HomeDir), an
// INI file with one entry per store and user, "[PrintSet]" "<ContactId>_<UserId>", whose
// value is the record as compact JSON text; an answer without a record is kept as "{}".
// Where the home is not known nothing is kept and nothing is found.
class PrintSettingCopy
{
public:
    // The file's path; empty when the home is not known.
    static QString filePath();
    static void keep(const QString &contactId, const QString &userId, const QJsonObject &setting);
    // The record kept for this store and user; empty when there is none.
    static QJsonObject kept(const QString &contactId, const QString &userId);

private:
    static QString key(const QString &contactId, const QString &userId);
};
