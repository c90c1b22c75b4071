#pragma once

#include "AppProperty.h"
#include "SysDataDBHelper.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

// The selling window's 22 rebindable shortcut keys: what an entry means, its name, how it
// is stored per store in z_ProductState ("CustomKey" rows) and when a key press fires it.
// The table itself is AppProperty::mykey; every reader and writer goes through here.
//
// Row text: "name:" + name + "/modifier:" + modifier + "/key:" + key (decimal numbers).
// Names never contain "/" (no bindable key is named with one), which the reader relies on.
class ShortCutKeyTable
{
public:
    using Entry = AppProperty::ShortCutKey;

    static constexpr int Count = 22;
    static constexpr int CheckoutEntry = 9;
    static constexpr int HelpEntry = 10;
    static constexpr int LockScreenEntry = 20;
    static constexpr int CashDrawerEntry = 21;

    static QString unassignedName() { return QStringLiteral("NULL"); }

    // The 22 defaults in index order, and the caption of each index's command.
    static QVector<Entry> defaults();
    static QString caption(int index);

    // Qt key code of a modifier key -> its name ("Ctrl", "Alt").
    static const QMap<int, QString> &modifierNames();
    // The modifier flag an entry stores for that modifier name (0 for an unknown name).
    static int modifierFlag(const QString &modifierName);
    // Qt key code -> name, for the 66 keys that can be bound.
    static const QMap<int, QString> &keyNames();
    // Name of a combination: "Ctrl+" / "Alt+" / "" before the key's name; empty when the
    // key cannot be bound.
    static QString combinationName(int modifier, int key);

    // The name as shown to the cashier: "无" for an unassigned entry.
    static QString displayName(const QString &name);
    static QString displayName(int index);  // of AppProperty::mykey

    static QString rowText(const Entry &entry);
    // Reads a row text by position; numbers that do not read as integers become 0.
    static Entry parseRowText(const QString &text);

    // Whether a key press fires the entry: same key and exactly the same modifier set. A
    // press without key (0) fires nothing, so an unassigned entry never fires.
    static bool matches(const Entry &entry, int key, Qt::KeyboardModifiers modifiers);
    // The entries of AppProperty::mykey that a key press fires, in index order.
    static QList<int> firedEntries(int key, Qt::KeyboardModifiers modifiers);

    // Stored rows of the logged-in store (AppProperty::userLoginInfo's ContactId).
    //
    // Replaces the store's rows and AppProperty::mykey with the defaults.
    static void resetToDefaults(SysDataDBHelper &db);
    // Fills AppProperty::mykey from the store's rows; with any count but 22 it resets to the
    // defaults instead. Returns true when the rows were taken.
    static bool load(SysDataDBHelper &db);
    // Fills AppProperty::mykey from exactly 22 rows ("value", "content"); false, changing
    // nothing, for any other count. Rows whose value is no index 0..21 are skipped.
    static bool applyRows(const QList<SysDataDBHelper::Row> &rows);
    // Writes entry index of AppProperty::mykey to its row (a new combination or unassigned).
    // Each store returns true only when the store's row for the index now holds the text.
    static bool storeEntry(SysDataDBHelper &db, int index);
    // Writes an unassigned row for the index.
    static bool storeUnassigned(SysDataDBHelper &db, int index);
    // Writes the given row text for the index (restoring a default).
    static bool storeRowText(SysDataDBHelper &db, int index, const QString &text);
};
