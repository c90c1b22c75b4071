#include "AppProperty.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "Sale/SaleRules.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"

#include <QSet>
#include <QtTest>

using Rows = QList<QPair<int, QString>>;
Q_DECLARE_METATYPE(Rows)

namespace {

const QString kStore = QStringLiteral("store-1");

QStringList tableTexts()
{
    QStringList texts;
    for (const AppProperty::ShortCutKey &e : AppProperty::mykey)
        texts << ShortCutKeyTable::rowText(e);
    return texts;
}

QStringList defaultTexts()
{
    QStringList texts;
    for (const AppProperty::ShortCutKey &e : ShortCutKeyTable::defaults())
        texts << ShortCutKeyTable::rowText(e);
    return texts;
}

Rows defaultRows()
{
    Rows rows;
    const QStringList texts = defaultTexts();
    for (int i = 0; i < texts.size(); ++i)
        rows << qMakePair(i, texts.at(i));
    return rows;
}

// The store's "CustomKey" rows as "value content", by value then content.
QStringList storedRows(const QString &store)
{
    SysDataDBHelper db;
    QStringList out;
    const auto rows = db.query(QStringLiteral("select value,content from z_ProductState where id=? "
                                              "and name='CustomKey' order by value, content"),
                               {store});
    for (const auto &r : rows)
        out << r.value(QStringLiteral("value")) + QLatin1Char(' ') + r.value(QStringLiteral("content"));
    return out;
}

QStringList asStored(const Rows &rows)
{
    Rows sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (const auto &r : sorted)
        out << QString::number(r.first) + QLatin1Char(' ') + r.second;
    return out;
}

void storeRows(const QString &store, const Rows &rows)
{
    SysDataDBHelper db;
    for (const auto &r : rows)
        QVERIFY(db.exeSQL(QStringLiteral("insert into z_ProductState values(?,'CustomKey',?,?)"),
                          {store, r.first, r.second}));
}

} // namespace

class TestShortCutKeys : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAndNames();
    void rowText_data();
    void rowText();
    void parseRowText_data();
    void parseRowText();
    void everyNameRoundTrips();
    void displayName_data();
    void displayName();
    void matching_data();
    void matching();
    void reboundKeysAreReadAtEachPress();
    void resetReplacesTheStoresRows_data();
    void resetReplacesTheStoresRows();
    void load_data();
    void load();
    void storingSingleRows();
    void storeIdWithQuote();
};

void TestShortCutKeys::defaultsAndNames()
{
    const auto defaults = ShortCutKeyTable::defaults();
    QCOMPARE(defaults.size(), ShortCutKeyTable::Count);
    QCOMPARE(AppProperty::mykey.size(), ShortCutKeyTable::Count);
    QSet<QString> names;
    for (const auto &e : defaults) {
        QCOMPARE(ShortCutKeyTable::combinationName(e.modifier, e.key), e.name);
        names.insert(e.name);
    }
    QCOMPARE(names.size(), ShortCutKeyTable::Count);
    QCOMPARE(defaults.at(9).name, QStringLiteral("空格键"));
    QCOMPARE(defaults.at(6).modifier, int(Qt::ControlModifier));
    QCOMPARE(defaults.at(6).key, int(Qt::Key_Delete));

    QCOMPARE(ShortCutKeyTable::keyNames().size(), 66);
    for (const QString &n : ShortCutKeyTable::keyNames()) {
        QVERIFY2(!n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\'')), qPrintable(n));
        QVERIFY(!n.isEmpty());
    }
    QCOMPARE(ShortCutKeyTable::keyNames().value(Qt::Key_QuoteLeft), QStringLiteral("`"));
    QCOMPARE(ShortCutKeyTable::keyNames().value(Qt::Key_F12), QStringLiteral("F12"));
    for (int unnamed : {int(Qt::Key_Shift), int(Qt::Key_Tab), int(Qt::Key_Return),
                        int(Qt::Key_Backspace), int(Qt::Key_Minus), int(Qt::Key_Slash),
                        int(Qt::Key_Apostrophe)})
        QVERIFY(ShortCutKeyTable::combinationName(0, unnamed).isEmpty());
    QCOMPARE(ShortCutKeyTable::combinationName(Qt::AltModifier, Qt::Key_F5), QStringLiteral("Alt+F5"));

    QCOMPARE(ShortCutKeyTable::modifierNames().value(Qt::Key_Control), QStringLiteral("Ctrl"));
    QCOMPARE(ShortCutKeyTable::modifierNames().value(Qt::Key_Alt), QStringLiteral("Alt"));
    QCOMPARE(ShortCutKeyTable::modifierNames().size(), 2);
    QCOMPARE(ShortCutKeyTable::modifierFlag(QStringLiteral("Alt")), int(Qt::AltModifier));
    QCOMPARE(ShortCutKeyTable::modifierFlag(QStringLiteral("Ctrl")), int(Qt::ControlModifier));

    QCOMPARE(ShortCutKeyTable::caption(0), QStringLiteral("条码扫描"));
    QCOMPARE(ShortCutKeyTable::caption(9), QStringLiteral("结算"));
    QCOMPARE(ShortCutKeyTable::caption(21), QStringLiteral("开钱箱"));
    QVERIFY(ShortCutKeyTable::caption(22).isEmpty());
}

void TestShortCutKeys::rowText_data()
{
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Ctrl+H") << int(Qt::ControlModifier) << int(Qt::Key_H) << "Ctrl+H"
                            << "name:Ctrl+H/modifier:67108864/key:72";
    QTest::newRow("space") << 0 << int(Qt::Key_Space) << "空格键" << "name:空格键/modifier:0/key:32";
    QTest::newRow("unassigned") << 0 << 0 << "NULL" << "name:NULL/modifier:0/key:0";
    QTest::newRow("Alt+grave") << int(Qt::AltModifier) << int(Qt::Key_QuoteLeft) << "Alt+`"
                               << "name:Alt+`/modifier:134217728/key:96";
}

void TestShortCutKeys::rowText()
{
    QFETCH(int, modifier);
    QFETCH(int, key);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(ShortCutKeyTable::rowText({modifier, key, name}), text);
}

void TestShortCutKeys::parseRowText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("key");
    QTest::newRow("F5") << "name:F5/modifier:0/key:16777268" << "F5" << 0 << int(Qt::Key_F5);
    QTest::newRow("Ctrl+Delete") << "name:Ctrl+Delete/modifier:67108864/key:16777223"
                                 << "Ctrl+Delete" << int(Qt::ControlModifier) << int(Qt::Key_Delete);
    QTest::newRow("unassigned") << "name:NULL/modifier:0/key:0" << "NULL" << 0 << 0;
    QTest::newRow("backslash name") << "name:Alt+\\/modifier:134217728/key:92" << "Alt+\\"
                                    << int(Qt::AltModifier) << int(Qt::Key_Backslash);
    QTest::newRow("labels skipped, not compared") << "NAME:F3/MODIFIER:0/KEY:16777266" << "F3" << 0
                                                  << int(Qt::Key_F3);
    QTest::newRow("modifier no number") << "name:F2/modifier:ctrl/key:16777265" << "F2" << 0
                                        << int(Qt::Key_F2);
    QTest::newRow("key no number") << "name:F2/modifier:0/key:F2" << "F2" << 0 << 0;
    QTest::newRow("key empty") << "name:F2/modifier:0/key:" << "F2" << 0 << 0;
    QTest::newRow("no slash") << "name:F2" << "F2" << 0 << 0;
    QTest::newRow("empty") << "" << "" << 0 << 0;
}

void TestShortCutKeys::parseRowText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, modifier);
    QFETCH(int, key);
    const auto e = ShortCutKeyTable::parseRowText(text);
    QCOMPARE(e.name, name);
    QCOMPARE(e.modifier, modifier);
    QCOMPARE(e.key, key);
}

void TestShortCutKeys::everyNameRoundTrips()
{
    const auto &names = ShortCutKeyTable::keyNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        for (int modifier : {0, int(Qt::ControlModifier), int(Qt::AltModifier)}) {
            const AppProperty::ShortCutKey e{modifier, it.key(),
                                             ShortCutKeyTable::combinationName(modifier, it.key())};
            const auto back = ShortCutKeyTable::parseRowText(ShortCutKeyTable::rowText(e));
            QCOMPARE(back.name, e.name);
            QCOMPARE(back.modifier, e.modifier);
            QCOMPARE(back.key, e.key);
        }
    }
}

void TestShortCutKeys::displayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unassigned") << "NULL" << "无";
    QTest::newRow("assigned") << "Ctrl+Delete" << "Ctrl+Delete";
    QTest::newRow("space") << "空格键" << "空格键";
    QTest::newRow("only the exact text") << "null" << "null";
    QTest::newRow("empty") << "" << "";
}

void TestShortCutKeys::displayName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(ShortCutKeyTable::displayName(name), shown);
    AppProperty::resetToDefaults();
    AppProperty::mykey[9].name = name;
    QCOMPARE(ShortCutKeyTable::displayName(9), shown);
    AppProperty::resetToDefaults();
}

void TestShortCutKeys::matching_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("unassign");      // entry made unassigned first, -1 none
    QTest::addColumn<QList<int>>("fired");
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << -1 << QList<int>{5};
    QTest::newRow("Ctrl+Delete is not Delete") << int(Qt::Key_Delete) << ctrl << -1 << QList<int>{6};
    QTest::newRow("Ctrl+Shift+Delete") << int(Qt::Key_Delete) << (ctrl | shift) << -1 << QList<int>{};
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << -1 << QList<int>{21};
    QTest::newRow("Ctrl+Shift+Q") << int(Qt::Key_Q) << (ctrl | shift) << -1 << QList<int>{};
    QTest::newRow("H alone") << int(Qt::Key_H) << 0 << -1 << QList<int>{};
    QTest::newRow("Alt+H") << int(Qt::Key_H) << int(Qt::AltModifier) << -1 << QList<int>{};
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << -1 << QList<int>{9};
    QTest::newRow("F1 from the keypad flag") << int(Qt::Key_F1) << int(Qt::KeypadModifier) << -1
                                             << QList<int>{};
    QTest::newRow("space, checkout unassigned") << int(Qt::Key_Space) << 0 << 9 << QList<int>{};
    QTest::newRow("no key, checkout unassigned") << 0 << 0 << 9 << QList<int>{};
    QTest::newRow("no key") << 0 << 0 << -1 << QList<int>{};
}

void TestShortCutKeys::matching()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, unassign);
    QFETCH(QList<int>, fired);
    AppProperty::resetToDefaults();
    if (unassign >= 0)
        AppProperty::mykey[unassign] = {0, 0, ShortCutKeyTable::unassignedName()};
    QCOMPARE(ShortCutKeyTable::firedEntries(key, Qt::KeyboardModifiers(modifiers)), fired);
    for (int i = 0; i < ShortCutKeyTable::Count; ++i)
        QCOMPARE(ShortCutKeyTable::matches(AppProperty::mykey.at(i), key,
                                           Qt::KeyboardModifiers(modifiers)),
                 fired.contains(i));
}

// The dispatcher asks at every press: what the settings page changed in between counts at
// once, and several entries on one combination all fire, lower index first.
void TestShortCutKeys::reboundKeysAreReadAtEachPress()
{
    AppProperty::resetToDefaults();
    const auto none = Qt::KeyboardModifiers();
    QCOMPARE(ShortCutKeyTable::firedEntries(Qt::Key_F8, none), QList<int>{16});

    AppProperty::mykey[16] = {0, Qt::Key_F10, QStringLiteral("F10")};
    QCOMPARE(ShortCutKeyTable::firedEntries(Qt::Key_F8, none), QList<int>{});
    QCOMPARE(ShortCutKeyTable::firedEntries(Qt::Key_F10, none), QList<int>{16});

    AppProperty::mykey[3] = {0, Qt::Key_F10, QStringLiteral("F10")};
    QCOMPARE(ShortCutKeyTable::firedEntries(Qt::Key_F10, none), (QList<int>{3, 16}));
    QCOMPARE(ShortCutKeyTable::firedEntries(Qt::Key_F10, Qt::ControlModifier), QList<int>{});
    QCOMPARE(ShortCutKeyTable::firedEntries(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier), QList<int>{});
    AppProperty::resetToDefaults();
}

void TestShortCutKeys::resetReplacesTheStoresRows_data()
{
    QTest::addColumn<int>("stored");
    QTest::newRow("21 rows") << 21;
    QTest::newRow("23 rows") << 23;
    QTest::newRow("none") << 0;
}

// The selling window resets a store whose row count is not 22: afterwards the table and
// the store's rows agree, 22 of them numbered 0 to 21, and the checkout caption names the
// space key.
void TestShortCutKeys::resetReplacesTheStoresRows()
{
    QFETCH(int, stored);
    TestHome home;
    QVERIFY(!home.createLoginDb().isEmpty());
    AppProperty::userLoginInfo->ContactId = kStore;
    Rows rows;
    for (int i = 0; i < stored; ++i)
        rows << qMakePair(i % 22, QStringLiteral("name:F11/modifier:0/key:16777274"));
    storeRows(kStore, rows);
    storeRows(QStringLiteral("store-2"), {{0, QStringLiteral("name:F11/modifier:0/key:16777274")}});
    for (auto &e : AppProperty::mykey)
        e = {0, 0, QStringLiteral("prev")};

    SysDataDBHelper db;
    ShortCutKeyTable::resetToDefaults(db);
    QCOMPARE(tableTexts(), defaultTexts());
    QCOMPARE(storedRows(kStore), asStored(defaultRows()));
    QCOMPARE(storedRows(kStore).at(9), QStringLiteral("9 name:空格键/modifier:0/key:32"));
    QCOMPARE(storedRows(QStringLiteral("store-2")).size(), 1);
    QCOMPARE(SaleRules::checkoutKeyCaption(AppProperty::mykey.at(ShortCutKeyTable::CheckoutEntry).name),
             QStringLiteral("(空格键)"));
    QCOMPARE(AppProperty::mykey.at(ShortCutKeyTable::LockScreenEntry).name, QStringLiteral("Ctrl+L"));
    QCOMPARE(AppProperty::mykey.at(ShortCutKeyTable::CashDrawerEntry).name, QStringLiteral("Ctrl+Q"));
}

void TestShortCutKeys::load_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("table");     // mykey afterwards, as row texts

    const QStringList defaults = defaultTexts();
    const QString previous = QStringLiteral("name:prev/modifier:0/key:0");

    QTest::newRow("none") << Rows{} << false << defaults;

    Rows good = defaultRows();
    good[13].second = QStringLiteral("name:F10/modifier:0/key:16777273");
    good[5].second = QStringLiteral("name:NULL/modifier:0/key:0");
    good[20].second = QStringLiteral("name:Alt+L/modifier:134217728/key:76");
    std::reverse(good.begin(), good.end());     // addressed by value, not by position
    QStringList goodTable = defaults;
    goodTable[13] = QStringLiteral("name:F10/modifier:0/key:16777273");
    goodTable[5] = QStringLiteral("name:NULL/modifier:0/key:0");
    goodTable[20] = QStringLiteral("name:Alt+L/modifier:134217728/key:76");
    QTest::newRow("22 good rows") << good << true << goodTable;

    Rows nulls;
    QStringList nullTable;
    for (int i = 0; i < 22; ++i) {
        nulls << qMakePair(i, QStringLiteral("name:NULL/modifier:0/key:0"));
        nullTable << QStringLiteral("name:NULL/modifier:0/key:0");
    }
    QTest::newRow("22 NULL rows") << nulls << true << nullTable;

    Rows short21 = defaultRows();
    short21.removeAt(7);
    short21[12].second = QStringLiteral("name:F10/modifier:0/key:16777273");
    QTest::newRow("21 rows") << short21 << false << defaults;

    Rows long23 = good;
    long23 << qMakePair(3, QStringLiteral("name:Ctrl+S/modifier:67108864/key:83"));
    QTest::newRow("23 rows") << long23 << false << defaults;

    Rows unknownKey = defaultRows();
    unknownKey[4].second = QStringLiteral("name:Shift/modifier:0/key:16777248");
    unknownKey[11].second = QStringLiteral("name:F3/modifier:0/key:F3");
    QStringList unknownTable = defaults;
    unknownTable[4] = QStringLiteral("name:Shift/modifier:0/key:16777248");
    unknownTable[11] = QStringLiteral("name:F3/modifier:0/key:0");
    QTest::newRow("unknown and unreadable key") << unknownKey << true << unknownTable;

    Rows outside = defaultRows();
    outside[7].first = 25;
    outside[8].first = -1;
    QStringList outsideTable = defaults;
    outsideTable[7] = previous;
    outsideTable[8] = previous;
    QTest::newRow("values outside the table") << outside << true << outsideTable;

    Rows repeated = defaultRows();
    repeated[8] = qMakePair(4, QStringLiteral("name:Ctrl+R/modifier:67108864/key:82"));
    QStringList repeatedTable = defaults;
    repeatedTable[4] = QStringLiteral("name:Ctrl+R/modifier:67108864/key:82");
    repeatedTable[8] = previous;
    QTest::newRow("repeated value") << repeated << true << repeatedTable;
}

void TestShortCutKeys::load()
{
    QFETCH(Rows, rows);
    QFETCH(bool, taken);
    QFETCH(QStringList, table);

    TestHome home;
    QVERIFY(!home.createLoginDb().isEmpty());
    AppProperty::userLoginInfo->ContactId = kStore;
    const Rows otherStore = {{0, QStringLiteral("name:F11/modifier:0/key:16777274")},
                             {1, QStringLiteral("name:NULL/modifier:0/key:0")}};
    storeRows(QStringLiteral("store-2"), otherStore);
    storeRows(kStore, rows);
    // What the table held before: entries no row addresses keep it.
    for (auto &e : AppProperty::mykey)
        e = {0, 0, QStringLiteral("prev")};

    SysDataDBHelper db;
    QCOMPARE(ShortCutKeyTable::load(db), taken);
    QCOMPARE(AppProperty::mykey.size(), ShortCutKeyTable::Count);
    QCOMPARE(tableTexts(), table);
    QCOMPARE(storedRows(kStore), asStored(taken ? rows : defaultRows()));
    QCOMPARE(storedRows(QStringLiteral("store-2")), asStored(otherStore));
}

void TestShortCutKeys::storingSingleRows()
{
    TestHome home;
    QVERIFY(!home.createLoginDb().isEmpty());
    AppProperty::userLoginInfo->ContactId = kStore;
    storeRows(QStringLiteral("store-2"), defaultRows());
    SysDataDBHelper db;
    ShortCutKeyTable::resetToDefaults(db);

    AppProperty::mykey[1] = {Qt::ControlModifier, Qt::Key_J, QStringLiteral("Ctrl+J")};
    ShortCutKeyTable::storeEntry(db, 1);
    AppProperty::mykey[2] = {0, 0, ShortCutKeyTable::unassignedName()};
    ShortCutKeyTable::storeUnassigned(db, 2);
    ShortCutKeyTable::storeRowText(db, 13, QStringLiteral("name:F10/modifier:0/key:16777273"));

    Rows expected = defaultRows();
    expected[1].second = QStringLiteral("name:Ctrl+J/modifier:67108864/key:74");
    expected[2].second = QStringLiteral("name:NULL/modifier:0/key:0");
    expected[13].second = QStringLiteral("name:F10/modifier:0/key:16777273");
    QCOMPARE(storedRows(kStore), asStored(expected));
    QCOMPARE(storedRows(QStringLiteral("store-2")), asStored(defaultRows()));

    // What was stored is what the next selling window loads.
    AppProperty::resetToDefaults();
    AppProperty::userLoginInfo->ContactId = kStore;
    QVERIFY(ShortCutKeyTable::load(db));
    QCOMPARE(AppProperty::mykey.at(1).key, int(Qt::Key_J));
    QCOMPARE(ShortCutKeyTable::displayName(2), QStringLiteral("无"));
    QCOMPARE(AppProperty::mykey.at(13).name, QStringLiteral("F10"));
}

// Store ids go into the statements as values, never as SQL text.
void TestShortCutKeys::storeIdWithQuote()
{
    TestHome home;
    QVERIFY(!home.createLoginDb().isEmpty());
    const QString odd = QStringLiteral("st'ore' or '1'='1");
    storeRows(kStore, defaultRows());
    AppProperty::userLoginInfo->ContactId = odd;
    SysDataDBHelper db;
    QVERIFY(!ShortCutKeyTable::load(db));
    QCOMPARE(storedRows(odd), asStored(defaultRows()));
    ShortCutKeyTable::storeUnassigned(db, 0);
    QCOMPARE(storedRows(odd).first(), QStringLiteral("0 name:NULL/modifier:0/key:0"));
    QCOMPARE(storedRows(kStore), asStored(defaultRows()));
    QVERIFY(ShortCutKeyTable::load(db));
    QCOMPARE(ShortCutKeyTable::displayName(0), QStringLiteral("无"));
}

QTEST_MAIN(TestShortCutKeys)
#include "tst_shortcutkeys.moc"
