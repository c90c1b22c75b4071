#include "KeyBoard/ShortCutKeyTable.h"

#include "UserLoginInfo.h"

#include <QStringList>
#include <QtDebug>

namespace {

const QString kRowName = QStringLiteral("CustomKey");

QString contactId()
{
    return AppProperty::userLoginInfo ? AppProperty::userLoginInfo->ContactId : QString();
}

int readInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QVector<ShortCutKeyTable::Entry> ShortCutKeyTable::defaults()
{
    return AppProperty::defaultShortCutKeys();
}

QString ShortCutKeyTable::caption(int index)
{
    static const QStringList captions = {
        QStringLiteral("条码扫描"), QStringLiteral("会员卡"), QStringLiteral("无码收银"),
        QStringLiteral("更改数量"), QStringLiteral("单行折扣"), QStringLiteral("删除单行商品"),
        QStringLiteral("删除所有商品"), QStringLiteral("整单折扣"), QStringLiteral("整单优惠"),
        QStringLiteral("结算"), QStringLiteral("快捷键帮助"), QStringLiteral("新增会员"),
        QStringLiteral("商品查询"), QStringLiteral("销售查询"), QStringLiteral("货流通知"),
        QStringLiteral("退货"), QStringLiteral("挂单"), QStringLiteral("取单"),
        QStringLiteral("打印上一单"), QStringLiteral("交班"), QStringLiteral("锁屏"),
        QStringLiteral("开钱箱")};
    return captions.value(index);
}

const QMap<int, QString> &ShortCutKeyTable::modifierNames()
{
    static const QMap<int, QString> names = {
        {Qt::Key_Control, QStringLiteral("Ctrl")},
        {Qt::Key_Alt, QStringLiteral("Alt")},
    };
    return names;
}

int ShortCutKeyTable::modifierFlag(const QString &modifierName)
{
    if (modifierName == QLatin1String("Ctrl"))
        return Qt::ControlModifier;
    if (modifierName == QLatin1String("Alt"))
        return Qt::AltModifier;
    return 0;
}

const QMap<int, QString> &ShortCutKeyTable::keyNames()
{
    static const QMap<int, QString> names = [] {
        QMap<int, QString> m;
        for (int i = 1; i <= 12; ++i)
            m.insert(Qt::Key_F1 + i - 1, QStringLiteral("F%1").arg(i));
        for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
            m.insert(k, QString(QChar(k)));
        for (int k = Qt::Key_0; k <= Qt::Key_9; ++k)
            m.insert(k, QString(QChar(k)));
        m.insert(Qt::Key_Space, QStringLiteral("空格键"));
        m.insert(Qt::Key_Escape, QStringLiteral("ESC"));
        m.insert(Qt::Key_Insert, QStringLiteral("Insert"));
        m.insert(Qt::Key_Delete, QStringLiteral("Delete"));
        m.insert(Qt::Key_Home, QStringLiteral("Home"));
        m.insert(Qt::Key_End, QStringLiteral("End"));
        m.insert(Qt::Key_Left, QStringLiteral("Left"));
        m.insert(Qt::Key_Up, QStringLiteral("Up"));
        m.insert(Qt::Key_Down, QStringLiteral("Down"));
        m.insert(Qt::Key_Right, QStringLiteral("Right"));
        for (int k : {Qt::Key_Comma, Qt::Key_Period, Qt::Key_Semicolon, Qt::Key_Equal,
                      Qt::Key_Backslash, Qt::Key_BracketLeft, Qt::Key_BracketRight,
                      Qt::Key_QuoteLeft})
            m.insert(k, QString(QChar(k)));
        return m;
    }();
    return names;
}

QString ShortCutKeyTable::combinationName(int modifier, int key)
{
    const QString keyName = keyNames().value(key);
    if (keyName.isEmpty())
        return QString();
    if (modifier == Qt::ControlModifier)
        return QStringLiteral("Ctrl+") + keyName;
    if (modifier == Qt::AltModifier)
        return QStringLiteral("Alt+") + keyName;
    return keyName;
}

QString ShortCutKeyTable::displayName(const QString &name)
{
    return name == unassignedName() ? QStringLiteral("无") : name;
}

QString ShortCutKeyTable::displayName(int index)
{
    return displayName(AppProperty::mykey.value(index).name);
}

QString ShortCutKeyTable::rowText(const Entry &entry)
{
    return QStringLiteral("name:%1/modifier:%2/key:%3")
        .arg(entry.name)
        .arg(entry.modifier)
        .arg(entry.key);
}

ShortCutKeyTable::Entry ShortCutKeyTable::parseRowText(const QString &text)
{
    // By position: the labels are skipped by their length, not compared.
    Entry entry;
    const int p = text.indexOf(QLatin1Char('/'));
    entry.name = text.mid(5, p < 0 ? -1 : p - 5);
    QString rest = text.mid(p + 1);
    const int q = rest.indexOf(QLatin1Char('/'));
    entry.modifier = readInt(rest.mid(9, q < 0 ? -1 : q - 9));
    rest = rest.mid(q + 1);
    entry.key = readInt(rest.mid(4));
    return entry;
}

bool ShortCutKeyTable::matches(const Entry &entry, int key, Qt::KeyboardModifiers modifiers)
{
    return key != 0 && key == entry.key && int(modifiers) == entry.modifier;
}

QList<int> ShortCutKeyTable::firedEntries(int key, Qt::KeyboardModifiers modifiers)
{
    QList<int> fired;
    for (int i = 0; i < AppProperty::mykey.size(); ++i)
        if (matches(AppProperty::mykey.at(i), key, modifiers))
            fired.append(i);
    return fired;
}

void ShortCutKeyTable::resetToDefaults(SysDataDBHelper &db)
{
    const QString id = contactId();
    db.exeSQL(QStringLiteral("delete from z_ProductState where id=? and name=?"), {id, kRowName});
    AppProperty::mykey = defaults();
    for (int i = 0; i < AppProperty::mykey.size(); ++i)
        db.exeSQL(QStringLiteral("insert into z_ProductState values(?,?,?,?)"),
                  {id, kRowName, i, rowText(AppProperty::mykey.at(i))});
}

bool ShortCutKeyTable::load(SysDataDBHelper &db)
{
    const QList<SysDataDBHelper::Row> rows = db.query(
        QStringLiteral("select value,content from z_ProductState where id=? and name=?"),
        {contactId(), kRowName});
    if (applyRows(rows))
        return true;
    resetToDefaults(db);
    return false;
}

bool ShortCutKeyTable::applyRows(const QList<SysDataDBHelper::Row> &rows)
{
    if (rows.size() != Count)
        return false;
    for (const SysDataDBHelper::Row &row : rows) {
        bool ok = false;
        const int index = row.value(QStringLiteral("value")).toInt(&ok, 10);
        if (!ok || index < 0 || index >= AppProperty::mykey.size()) {
            qWarning() << "shortcut row outside the table skipped:" << row.value(QStringLiteral("value"));
            continue;
        }
        AppProperty::mykey[index] = parseRowText(row.value(QStringLiteral("content")));
    }
    return true;
}

bool ShortCutKeyTable::storeEntry(SysDataDBHelper &db, int index)
{
    if (index < 0 || index >= AppProperty::mykey.size())
        return false;
    return storeRowText(db, index, rowText(AppProperty::mykey.at(index)));
}

bool ShortCutKeyTable::storeUnassigned(SysDataDBHelper &db, int index)
{
    return storeRowText(db, index, rowText({0, 0, unassignedName()}));
}

bool ShortCutKeyTable::storeRowText(SysDataDBHelper &db, int index, const QString &text)
{
    if (!db.exeSQL(QStringLiteral("update z_ProductState set content=? where id=? and name=? and value=?"),
                   {text, contactId(), kRowName, index}))
        return false;
    // An update that found no row runs without error: only the row read back tells
    // whether the binding was stored.
    const QList<SysDataDBHelper::Row> rows = db.query(
        QStringLiteral("select content from z_ProductState where id=? and name=? and value=?"),
        {contactId(), kRowName, index});
    return rows.size() == 1 && rows.first().value(QStringLiteral("content")) == text;
}
