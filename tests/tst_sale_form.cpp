// The selling window as the cashier first sees it, in both editions: every widget of the
// form in place, the styles and pictures, the start state (marks hidden, focus in the
// barcode field, selling controls by the account-set state), the start-up requests, the
// cart table, maximise and restore, and the drag by the top bar.
#include "AppProperty.h"
#include "KeyBoard/KeyBoard.h"
#include "MainControl.h"
#include "Sale/Sale.h"
#include "SaleCounter.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QScrollBar>
#include <QtTest>
#include <QImage>
#include <algorithm>
#include <memory>

class TestSaleForm : public QObject
{
    Q_OBJECT

private slots:
    void widgetTree();
    void placesAndTexts();
    void focusPolicies();
    void checkoutButtonCoversAmountArea_data();
    void checkoutButtonCoversAmountArea();
    void styleSheetsAndPictures_data();
    void styleSheetsAndPictures();
    void birthdayMarkClearOfTheCaption_data();
    void birthdayMarkClearOfTheCaption();
    void startState_data();
    void startState();
    void focusAfterEmployeeLogin();
    void closedAccountSet_data();
    void closedAccountSet();
    void storeSettings_data();
    void storeSettings();
    void shiftOpenedOnlyAfterEmployeeLogin_data();
    void shiftOpenedOnlyAfterEmployeeLogin();
    void cartTable_data();
    void cartTable();
    void maximiseAndRestore_data();
    void maximiseAndRestore();
    void maximiseKeepsLinesAndKeypad();
    void drag();
};

namespace {

QStringList edition_rows()
{
    return {QStringLiteral("0"), QStringLiteral("1")};
}

QWidget *numberKeyboardOf(QWidget *sale)
{
    for (QWidget *child : sale->findChildren<QWidget *>())
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("NumberKeyboard"))
            return child;
    return nullptr;
}

bool inKeypad(const QObject *object)
{
    for (const QObject *p = object->parent(); p; p = p->parent())
        if (p->inherits("NumberKeyboard"))
            return true;
    return false;
}

// The form's own widget of that name (the keypad's widgets have names of their own).
template <typename T = QWidget>
T *child(QWidget *sale, const char *name)
{
    for (T *found : sale->findChildren<T *>(QLatin1String(name)))
        if (!inKeypad(found))
            return found;
    return nullptr;
}

// Every picture a style sheet of the window or its widgets names.
QStringList missingPictures(QWidget *root)
{
    QStringList missing;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    for (QWidget *widget : widgets) {
        auto it = url.globalMatch(widget->styleSheet());
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            if (!QFile::exists(path))
                missing << widget->objectName() + QStringLiteral(": ") + path;
        }
    }
    return missing;
}

void pressAt(QWidget *window, Qt::MouseButton button, const QPoint &global)
{
    QMouseEvent press(QEvent::MouseButtonPress, window->mapFromGlobal(global), global, button, button, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
}

void moveTo(QWidget *window, const QPoint &global)
{
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
}

void releaseAt(QWidget *window, const QPoint &global)
{
    QMouseEvent release(QEvent::MouseButtonRelease, window->mapFromGlobal(global), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &release);
}

} // namespace

void TestSaleForm::widgetTree()
{
    SaleCounter counter;
    Sale sale;
    // Every object name of the form exactly once, with its kind.
    const QList<QPair<const char *, const char *>> tree{
        {"layoutWidget", "QWidget"},     {"shortcutArea", "QWidget"},   {"layoutWidget_3", "QWidget"},
        {"top2", "QWidget"},             {"vertionName", "QLabel"},     {"topLeftLogo1", "QLabel"},
        {"top3", "QWidget"},             {"addClient", "QPushButton"},  {"queryProduct", "QPushButton"},
        {"querySale", "QPushButton"},    {"huoliuWidget", "QWidget"},   {"goodsNotice", "QPushButton"},
        {"lblnoticecount", "QLabel"},    {"saleReturn", "QPushButton"}, {"guaDan", "QPushButton"},
        {"qudanWidget", "QWidget"},      {"quDan", "QPushButton"},      {"quDanRemind", "QLabel"},
        {"userShift", "QPushButton"},    {"pb_newwizard", "QPushButton"}, {"topLeftLogo2", "QLabel"},
        {"top1", "QWidget"},             {"top5", "QWidget"},           {"mainContrl", "QWidget"},
        {"layoutWidget_6", "QWidget"},   {"pbDropDown", "QPushButton"}, {"minimum", "QPushButton"},
        {"maximun", "QPushButton"},      {"close", "QPushButton"},      {"label_28", "QLabel"},
        {"label_29", "QLabel"},          {"label_30", "QLabel"},        {"label_31", "QLabel"},
        {"horizontalLayoutWidget", "QWidget"}, {"widget_2", "QWidget"}, {"pbCompanyName", "QPushButton"},
        {"selectedProduct", "QTableView"}, {"totalBar", "QWidget"},     {"count", "QLabel"},
        {"totalCount", "QLabel"},        {"total", "QLabel"},           {"totalAmt", "QLabel"},
        {"printLast", "QPushButton"},    {"deleteSelectBtn", "QPushButton"}, {"checkOutBG1", "QWidget"},
        {"layoutWidget_2", "QWidget"},   {"scanBarcode", "QLineEdit"},  {"ScanProduct_Key", "QPushButton"},
        {"noCodeCash", "QLineEdit"},     {"NoCodeCash_Key", "QPushButton"}, {"billDiscount", "QPushButton"},
        {"discountRateOrAmt", "QLineEdit"}, {"discountChar", "QLabel"}, {"Discount_Key", "QPushButton"},
        {"checkOutBG2", "QWidget"},      {"scanClient", "QLineEdit"},   {"Client_Key", "QPushButton"},
        {"ClientWidget", "QWidget"},     {"Namelabel", "QLabel"},       {"clientName", "QPushButton"},
        {"clientWarn", "QLabel"},        {"lbl_weixin", "QLabel"},      {"line_2", "QFrame"},
        {"line", "QFrame"},              {"line_3", "QFrame"},          {"lbl_balance_title", "QLabel"},
        {"pb_topup", "QPushButton"},     {"lbl_balance", "QLabel"},     {"lblBalanceType", "QLabel"},
        {"label_2", "QLabel"},           {"allIntegral", "QLabel"},     {"label_27", "QLabel"},
        {"integral", "QLabel"},          {"checkOutBG3", "QWidget"},    {"checkOutAmtArea", "QWidget"},
        {"label_21", "QLabel"},          {"checkoutKey", "QLabel"},     {"line_4", "QFrame"},
        {"label_24", "QLabel"},          {"fareceAmt", "QLineEdit"},    {"lblfcrshow", "QLabel"},
        {"checkoutButton", "QPushButton"}};
    for (const auto &entry : tree) {
        // The keypad is a form of its own (it has a "close" too).
        QList<QWidget *> found = sale.findChildren<QWidget *>(QLatin1String(entry.first));
        found.erase(std::remove_if(found.begin(), found.end(), [](QWidget *w) { return inKeypad(w); }), found.end());
        QVERIFY2(found.size() == 1, entry.first);
        QVERIFY2(found.first()->inherits(entry.second), entry.first);
    }
}

void TestSaleForm::placesAndTexts()
{
    SaleCounter counter;
    Sale sale;
    QCOMPARE(sale.objectName(), QStringLiteral("Sale"));
    QCOMPARE(sale.size(), QSize(1024, 768));
    QVERIFY(!sale.acceptDrops());
    QCOMPARE(child(&sale, "layoutWidget")->geometry(), QRect(0, 0, 1028, 763));
    QCOMPARE(child(&sale, "layoutWidget")->layout()->objectName(), QStringLiteral("mainLayout"));

    const QList<QPair<const char *, QRect>> places{
        {"vertionName", QRect(39, 2, 191, 21)},    {"topLeftLogo1", QRect(0, 0, 38, 24)},
        {"addClient", QRect(23, 0, 62, 75)},       {"queryProduct", QRect(95, 0, 62, 75)},
        {"querySale", QRect(167, 0, 62, 75)},      {"huoliuWidget", QRect(239, 0, 62, 75)},
        {"goodsNotice", QRect(0, 0, 62, 75)},      {"lblnoticecount", QRect(40, 10, 22, 22)},
        {"saleReturn", QRect(308, 0, 62, 75)},     {"guaDan", QRect(377, 0, 62, 75)},
        {"qudanWidget", QRect(446, 0, 62, 75)},    {"quDan", QRect(0, 0, 62, 75)},
        {"quDanRemind", QRect(33, 10, 22, 22)},    {"userShift", QRect(515, 0, 62, 75)},
        {"pb_newwizard", QRect(584, 0, 62, 75)},   {"mainContrl", QRect(4, -9, 241, 61)},
        {"layoutWidget_6", QRect(50, -9, 191, 71)}, {"horizontalLayoutWidget", QRect(0, 50, 231, 51)},
        {"layoutWidget_2", QRect(0, 10, 371, 151)}, {"Namelabel", QRect(10, 10, 71, 21)},
        {"clientName", QRect(139, 10, 91, 21)},
        {"lbl_weixin", QRect(220, 4, 14, 14)},     {"line_2", QRect(0, 40, 239, 1)},
        {"line", QRect(80, 40, 1, 55)},            {"line_3", QRect(160, 40, 1, 55)},
        {"lbl_balance_title", QRect(4, 46, 31, 21)}, {"pb_topup", QRect(36, 48, 41, 16)},
        {"lbl_balance", QRect(6, 67, 71, 21)},     {"lblBalanceType", QRect(0, 70, 21, 16)},
        {"label_2", QRect(85, 46, 71, 21)},        {"allIntegral", QRect(85, 67, 71, 21)},
        {"label_27", QRect(165, 46, 71, 21)},      {"integral", QRect(166, 67, 71, 21)},
        {"label_21", QRect(30, 38, 61, 41)},       {"line_4", QRect(102, 0, 1, 144)},
        {"label_24", QRect(130, 32, 71, 31)},      {"fareceAmt", QRect(130, 70, 251, 41)},
        {"lblfcrshow", QRect(210, 40, 61, 18)}};
    for (const auto &place : places)
        QVERIFY2(child(&sale, place.first)->geometry() == place.second, place.first);

    const QList<QPair<const char *, const char *>> texts{
        {"vertionName", "Velmora收银软件"}, {"addClient", "\n\n\n新增会员"}, {"queryProduct", "\n\n\n商品查询"},
        {"querySale", "\n\n\n销售查询"},    {"goodsNotice", "\n\n\n货流通知"}, {"saleReturn", "\n\n\n退货"},
        {"guaDan", "\n\n\n挂单"},           {"quDan", "\n\n\n取单"},         {"userShift", "\n\n\n交班"},
        {"pb_newwizard", "\n\n\n新手帮助"}, {"count", "数量(件)："},         {"total", "合计(元)："},
        {"printLast", "打印上一单"},        {"deleteSelectBtn", "移除商品"}, {"Namelabel", "会员姓名"},
        {"clientName", "来宾"},             {"lbl_balance_title", "余额"},   {"pb_topup", "充值"},
        {"lblBalanceType", "1"},            {"label_2", "剩余积分"},         {"label_27", "本次积分"},
        {"label_21", "结算"},               {"checkoutKey", "(空格键)"},     {"label_24", "总金额"}};
    for (const auto &text : texts) {
        QWidget *widget = child(&sale, text.first);
        const QString shown = widget->property("text").toString();
        QVERIFY2(shown == QString::fromUtf8(text.second), text.first);
    }
    const QList<QPair<const char *, const char *>> placeholders{
        {"scanBarcode", "扫描条形码"}, {"noCodeCash", "输入价格无码收银"}, {"discountRateOrAmt", "100"},
        {"scanClient", "会员号/手机号"}};
    for (const auto &placeholder : placeholders)
        QCOMPARE(child<QLineEdit>(&sale, placeholder.first)->placeholderText(), QString::fromUtf8(placeholder.second));
    QCOMPARE(child<QLineEdit>(&sale, "scanBarcode")->maxLength(), 100);
    QCOMPARE(child<QLineEdit>(&sale, "scanClient")->maxLength(), 100);
    QCOMPARE(child(&sale, "lbl_weixin")->toolTip(), QStringLiteral("微信会员"));
    QCOMPARE(child(&sale, "goodsNotice")->property("SaleId"), QVariant(QString()));
    QCOMPARE(child(&sale, "quDan")->property("SaleId"), QVariant(QString()));
    QVERIFY(!child<QLabel>(&sale, "quDanRemind")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!child<QLabel>(&sale, "clientWarn")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!child<QLabel>(&sale, "lbl_weixin")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(child(&sale, "shortcutArea")->minimumSize(), QSize(658, 99));
    QCOMPARE(child(&sale, "top1")->minimumSize(), QSize(118, 99));
    QCOMPARE(child(&sale, "top5")->size(), QSize(245, 99));
    QCOMPARE(child(&sale, "checkOutBG1")->height(), 168);
    QCOMPARE(child(&sale, "ScanProduct_Key")->size(), QSize(35, 41));
}

void TestSaleForm::focusPolicies()
{
    SaleCounter counter;
    Sale sale;
    for (QPushButton *button : sale.findChildren<QPushButton *>()) {
        if (inKeypad(button))
            continue;
        const bool keepsDefault = button->objectName() == QLatin1String("pb_topup") ||
                                  button->objectName() == QLatin1String("clientName");
        QVERIFY2((button->focusPolicy() == Qt::NoFocus) != keepsDefault, qPrintable(button->objectName()));
    }
    for (const char *name : {"pb_newwizard", "ScanProduct_Key", "billDiscount", "clientName",
                             "pb_topup", "pbCompanyName"})
        QVERIFY2(child(&sale, name)->cursor().shape() == Qt::PointingHandCursor, name);
    QCOMPARE(child(&sale, "selectedProduct")->focusPolicy(), Qt::WheelFocus);
}

void TestSaleForm::checkoutButtonCoversAmountArea_data()
{
    QTest::addColumn<QString>("edition");
    for (const QString &edition : edition_rows())
        QTest::newRow(qPrintable(QStringLiteral("edition ") + edition)) << edition;
}

void TestSaleForm::checkoutButtonCoversAmountArea()
{
    QFETCH(QString, edition);
    SaleCounter counter(edition);
    Sale sale;
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    QWidget *area = child(&sale, "checkOutAmtArea");
    QWidget *button = child(&sale, "checkoutButton");
    QCOMPARE(area->children().last(), static_cast<QObject *>(button));
    // A press anywhere on the red area, also on its labels and the amount, is the checkout.
    for (QWidget *inner : area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (inner == button || !inner->isVisible())
            continue;
        const QPoint centre = inner->geometry().center();
        QVERIFY2(area->childAt(centre) == button, qPrintable(inner->objectName()));
    }
    for (const QPoint &corner : {QPoint(1, 1), QPoint(area->width() - 2, area->height() - 2)})
        QCOMPARE(area->childAt(corner), button);
    // The button lies over the amount: it must let the area's colour through, not paint a bevel.
    const QImage shot = sale.grab().toImage();
    const QColor seen = shot.pixelColor(area->mapTo(&sale, QPoint(area->width() - 4, area->height() / 2)));
    QVERIFY2(qGray(seen.rgb()) > 100, qPrintable(seen.name()));
}

void TestSaleForm::styleSheetsAndPictures_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("barColour");
    QTest::newRow("single-store") << QStringLiteral("0") << QStringLiteral("#337cc9");
    QTest::newRow("chain-store") << QStringLiteral("1") << QStringLiteral("#3e4852");
}

void TestSaleForm::styleSheetsAndPictures()
{
    QFETCH(QString, edition);
    QFETCH(QString, barColour);
    for (const char *sheet : {":/free/resource/freeres/F_saleStyle.qss", ":/chainres/resource/chainres/C_saleStyle.qss"})
        QVERIFY2(QFile::exists(QLatin1String(sheet)), sheet);

    // Start with the account set closed, open it, maximise and restore: every picture any of
    // these styles names is compiled in.
    SaleCounter counter(edition, QStringLiteral("0"));
    AppProperty::KeyBoard = new KeyBoard(nullptr);
    Sale sale;
    QVERIFY(sale.styleSheet().contains(QStringLiteral("background-color:%1;").arg(barColour)));
    QCOMPARE(missingPictures(&sale), QStringList());
    counter.setSobState(1, 3);
    QVERIFY(QMetaObject::invokeMethod(&sale, "slot_checkSobState"));
    QCOMPARE(missingPictures(&sale), QStringList());
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QCOMPARE(missingPictures(&sale), QStringList());
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QCOMPARE(missingPictures(&sale), QStringList());
    delete AppProperty::KeyBoard;
    AppProperty::KeyBoard = nullptr;
}

void TestSaleForm::birthdayMarkClearOfTheCaption_data()
{
    QTest::addColumn<QString>("edition");
    QTest::newRow("single-store, member layout") << QStringLiteral("0");
    QTest::newRow("chain-store") << QStringLiteral("1");
}

// The birthday mark on the member panel covers neither the caption "会员姓名" nor a member's
// name of three characters, in either layout of the panel.
void TestSaleForm::birthdayMarkClearOfTheCaption()
{
    QFETCH(QString, edition);
    SaleCounter counter(edition);
    Sale sale;
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    auto *mark = child<QLabel>(&sale, "clientWarn");
    auto *caption = child<QLabel>(&sale, "Namelabel");
    auto *name = child<QPushButton>(&sale, "clientName");
    QCOMPARE(mark->parentWidget(), caption->parentWidget());
    QCOMPARE(mark->parentWidget(), name->parentWidget());
    QVERIFY(mark->hasScaledContents());
    QVERIFY(mark->width() >= 20 && mark->height() >= 20);
    const auto textRect = [](QWidget *w, const QString &text) {
        const int width = w->fontMetrics().horizontalAdvance(text);
        return QRect(w->x() + (w->width() - width) / 2, w->y(), width, w->height());
    };
    const QRect captionText = textRect(caption, caption->text());
    QVERIFY2(!mark->geometry().intersects(captionText), qPrintable(QStringLiteral("mark %1,%2 caption text %3..%4")
                                                                      .arg(mark->x()).arg(mark->width())
                                                                      .arg(captionText.left()).arg(captionText.right())));
    QVERIFY(!mark->geometry().intersects(textRect(name, QStringLiteral("孙悦悦"))));
    QVERIFY(mark->geometry().bottom() < child(&sale, "line_2")->y());
}

void TestSaleForm::startState_data()
{
    checkoutButtonCoversAmountArea_data();
}

void TestSaleForm::startState()
{
    QFETCH(QString, edition);
    SaleCounter counter(edition);
    Sale sale;
    for (const char *name : {"lblnoticecount", "quDanRemind", "clientWarn", "lbl_weixin", "lblfcrshow", "lblBalanceType",
                             "fixedBillMark"})
        QVERIFY2(child(&sale, name)->isHidden(), name);
    QVERIFY(numberKeyboardOf(&sale));
    QVERIFY(numberKeyboardOf(&sale)->isHidden());
    QCOMPARE(sale.focusWidget(), child(&sale, "scanBarcode"));
    QVERIFY(!child(&sale, "deleteSelectBtn")->isEnabled());
    // The chain edition's member area has no top-up at all; the single-store one greys it
    // until a member is on the bill.
    if (edition == QLatin1String("1"))
        QVERIFY(child(&sale, "pb_topup")->isHidden());
    else
        QVERIFY(!child(&sale, "pb_topup")->isEnabled());
    QCOMPARE(child<QLineEdit>(&sale, "fareceAmt")->text(), QStringLiteral("0.00"));
    QCOMPARE(child<QLabel>(&sale, "vertionName")->text(),
             edition == QLatin1String("1") ? QStringLiteral("收银台") : QStringLiteral("Velmora收银软件"));
    QCOMPARE(sale.windowTitle(), QStringLiteral("收银台"));
    QVERIFY(sale.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(child<QPushButton>(&sale, "pbCompanyName")->text(), QStringLiteral("一号店"));
    QVERIFY(AppProperty::staticLogicDataDB);
    QCOMPARE(counter.office.count(StandIn::InsertLogo.method), 1);
    QCOMPARE(counter.office.requestsFor(StandIn::InsertLogo.method).first().paramsObject().value(QStringLiteral("Action")),
             QJsonValue(QStringLiteral("登录")));
    QVERIFY(counter.dialogs.alerts.isEmpty());
    QVERIFY(counter.dialogs.banners.isEmpty());
}

void TestSaleForm::focusAfterEmployeeLogin()
{
    SaleCounter counter;
    auto *sale = new Sale(nullptr);
    // What the employee login does with the new window.
    AppProperty::MainWin = sale;
    sale->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    sale->show();
    sale->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sale));
    auto *scan = child<QLineEdit>(sale, "scanBarcode");
    QCOMPARE(QApplication::focusWidget(), scan);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6901"));
    QCOMPARE(scan->text(), QStringLiteral("6901"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child(sale, "scanClient"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child(sale, "noCodeCash"));
    AppProperty::MainWin = nullptr;
    delete sale;
}

void TestSaleForm::closedAccountSet_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("state");
    for (const QString &edition : edition_rows())
        for (const QString &state : {QStringLiteral("0"), QStringLiteral("3")})
            QTest::newRow(qPrintable(QStringLiteral("edition %1, state %2").arg(edition, state))) << edition << state;
}

void TestSaleForm::closedAccountSet()
{
    QFETCH(QString, edition);
    QFETCH(QString, state);
    SaleCounter counter(edition, state);
    Sale sale;
    const char *selling[] = {"saleReturn", "guaDan", "quDan", "userShift", "printLast", "checkoutButton",
                             "scanBarcode", "noCodeCash", "scanClient", "discountRateOrAmt", "ScanProduct_Key",
                             "NoCodeCash_Key", "Client_Key", "Discount_Key", "checkOutAmtArea", "selectedProduct"};
    for (const char *name : selling)
        QVERIFY2(!child(&sale, name)->isEnabled(), name);
    for (const char *name : {"addClient", "queryProduct", "querySale", "goodsNotice", "pb_newwizard", "pbDropDown",
                             "minimum", "maximun", "close"})
        QVERIFY2(child(&sale, name)->isEnabled(), name);
    const QString returnSheet = child(&sale, "saleReturn")->styleSheet();
    if (edition == QLatin1String("1"))
        QVERIFY(returnSheet.contains(QStringLiteral("returnGoods.png) center no-repeat #d7d7d7")));
    else
        QVERIFY(returnSheet.contains(QStringLiteral("saleReturnGray.png) center no-repeat #337cc9")));
    QCOMPARE(child(&sale, "checkOutAmtArea")->styleSheet(), QStringLiteral("background:#eee;border-radius:5px;"));

    // A picture for a person to look at, when a shots folder is given.
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty()) {
        sale.resize(1024, 768);
        sale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sale));
        QVERIFY(sale.grab().save(QStringLiteral("%1/sale_closed_edition%2_state%3.png").arg(shots, edition, state)));
    }
}

void TestSaleForm::storeSettings_data()
{
    QTest::addColumn<QString>("priceDigits");
    QTest::addColumn<QString>("amountShown");
    QTest::addColumn<int>("digitsAfter");
    QTest::addColumn<QString>("storeName");
    QTest::addColumn<QString>("nameShown");
    QTest::newRow("3 decimals") << QStringLiteral("3") << QStringLiteral("0.000") << 3 << QStringLiteral("一号店")
                                << QStringLiteral("一号店");
    // 0 or nothing: the amount starts with the library's 2 decimals, and 0 is stored after.
    QTest::newRow("0 decimals") << QStringLiteral("0") << QStringLiteral("0.00") << 0
                                << QStringLiteral("一二三四五六七八九十一二三四五六七八九十A")
                                << QStringLiteral("一二三四五六七八九十一二三四\n五六七八九十A");
    QTest::newRow("setting missing") << QString() << QStringLiteral("0.00") << 0 << QString() << QString();
}

void TestSaleForm::storeSettings()
{
    QFETCH(QString, priceDigits);
    QFETCH(QString, amountShown);
    QFETCH(int, digitsAfter);
    QFETCH(QString, storeName);
    QFETCH(QString, nameShown);
    SaleCounter counter;
    counter.settings[QStringLiteral("PriceDecimalDigits")] = priceDigits;
    counter.settings[wire::OpenKeyboardSetting] = QStringLiteral("1");
    counter.settings[QStringLiteral("IsAlipay")] = QStringLiteral("x");
    counter.writeStoreData();
    AppProperty::userLoginInfo->ContactName = storeName;
    AppProperty::defaultOpenNumberKeyBpard = 0;
    Sale sale;
    QCOMPARE(child<QLineEdit>(&sale, "fareceAmt")->text(), amountShown);
    QCOMPARE(AppProperty::PriceDecimalDigits, digitsAfter);
    QCOMPARE(AppProperty::defaultOpenNumberKeyBpard, 1);
    QCOMPARE(AppProperty::isOpenAlipay, 0);
    QCOMPARE(AppProperty::isOpenWeChatPay, 1);
    QCOMPARE(child<QPushButton>(&sale, "pbCompanyName")->text(), nameShown);
}

void TestSaleForm::shiftOpenedOnlyAfterEmployeeLogin_data()
{
    QTest::addColumn<int>("loginType");
    QTest::addColumn<int>("shiftRequests");
    QTest::newRow("employee login") << 2 << 1;
    QTest::newRow("merchant account") << 1 << 0;
}

void TestSaleForm::shiftOpenedOnlyAfterEmployeeLogin()
{
    QFETCH(int, loginType);
    QFETCH(int, shiftRequests);
    SaleCounter counter;
    AppProperty::isLoginType = loginType;
    // A refused shift start is only logged: the window starts all the same, with no box.
    counter.office.onFailure(wire::request::StartUserShiftInfo.method, QStringLiteral("设备不存在"));
    const int tasks = AppProperty::MainControlObj->initTaskCount();
    Sale sale;
    QCOMPARE(AppProperty::MainControlObj->initTaskCount(), tasks + 1);
    const auto requests = counter.office.requestsFor(wire::request::StartUserShiftInfo.method);
    QCOMPARE(requests.size(), shiftRequests);
    if (shiftRequests) {
        const ScriptedBackOffice::Request &request = requests.first();
        QCOMPARE(request.service, QLatin1String(wire::request::StartUserShiftInfo.service));
        QCOMPARE(request.route, QLatin1String(wire::request::StartUserShiftInfo.route));
        const QJsonObject params = request.paramsObject();
        QCOMPARE(params.value(QStringLiteral("Type")), QJsonValue(2));
        QCOMPARE(params.value(QStringLiteral("UserId")), QJsonValue(QStringLiteral("u-1")));
        QCOMPARE(params.value(QStringLiteral("DeviceId")), QJsonValue(QStringLiteral("d-1")));
        QCOMPARE(params.value(QStringLiteral("ContactId")), QJsonValue(QStringLiteral("c-1")));
        QCOMPARE(params.value(QStringLiteral("SOBId")), QJsonValue(QStringLiteral("s-1")));
    }
    QVERIFY(counter.dialogs.alerts.isEmpty());
    QVERIFY(counter.dialogs.banners.isEmpty());
}

void TestSaleForm::cartTable_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QVector<int>>("widths");
    QTest::newRow("single-store") << QStringLiteral("0") << QVector<int>{40, 122, 184, 61, 61, 102, 61, 102, 122};
    QTest::newRow("chain-store") << QStringLiteral("1") << QVector<int>{40, 122, 204, -1, 81, 102, 61, 102, 122};
}

void TestSaleForm::cartTable()
{
    QFETCH(QString, edition);
    QFETCH(QVector<int>, widths);
    SaleCounter counter(edition);
    Sale sale;
    auto *table = child<QTableView>(&sale, "selectedProduct");
    QAbstractItemModel *model = table->model();
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 10);
    QCOMPARE(model->columnCount(), 37);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    QCOMPARE(model->headerData(9, Qt::Horizontal).toString(), QStringLiteral("备注"));
    // The last row stretches to the table's bottom edge.
    for (int row = 0; row < 9; ++row)
        QCOMPARE(table->rowHeight(row), 41);
    QVERIFY(table->rowHeight(9) >= 41);
    QVERIFY(table->verticalHeader()->stretchLastSection());
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 40);
    QVERIFY(table->verticalHeader()->isHidden());
    for (int column = 10; column < 37; ++column)
        QVERIFY(table->isColumnHidden(column));
    // An 18-digit label code fits its column, which takes what it lacks from the name's.
    const int code = table->columnWidth(1);
    QVERIFY(code >= widths[1]);
    QVERIFY(code >= table->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('0'))));
    QCOMPARE(table->columnWidth(2), widths[1] + widths[2] - code);
    for (int column = 0; column < widths.size(); ++column) {
        if (widths[column] < 0)
            QVERIFY(table->isColumnHidden(column));
        else if (column > 2)
            QCOMPARE(table->columnWidth(column), widths[column]);
    }
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    // The remark column takes what is left: the cart never scrolls sideways.
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    QTRY_VERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    QVERIFY(table->alternatingRowColors());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
}

void TestSaleForm::maximiseAndRestore_data()
{
    checkoutButtonCoversAmountArea_data();
}

void TestSaleForm::maximiseAndRestore()
{
    QFETCH(QString, edition);
    SaleCounter counter(edition);
    auto *keyBoard = new KeyBoard(nullptr);
    AppProperty::KeyBoard = keyBoard;
    Sale sale;
    keyBoard->setParent(&sale);
    keyBoard->resize(1024, 315);
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    auto *table = child<QTableView>(&sale, "selectedProduct");
    QWidget *area = child(&sale, "checkOutAmtArea");
    QWidget *checkout = child(&sale, "checkoutButton");

    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QCOMPARE(AppProperty::maxMinValue, 1);
    QTRY_COMPARE(sale.size(), QSize(1920, 1080));
    // The grid fills the taller table with whole rows and no more: nothing to scroll.
    QTRY_COMPARE(table->model()->rowCount(), qMax(10, table->viewport()->height() / 41));
    QVERIFY(!table->verticalScrollBar()->isVisible());
    QCOMPARE(table->width(), 1900);
    QCOMPARE(table->columnWidth(0), static_cast<int>(0.04 * 1920));
    QCOMPARE(keyBoard->pos(), QPoint((1920 - 1024) / 2, 1080 - 315 - 15));
    QVERIFY(child(&sale, "maximun")->styleSheet().contains(
        edition == QLatin1String("1") ? QStringLiteral("Cnormal1.png") : QStringLiteral("reductNormal.png")));
    // The checkout key covers the grown amount area, 2 pixels over its edges.
    QTRY_COMPARE(checkout->geometry(), QRect(0, -2, area->width() + 2, area->height() + 2));
    QVERIFY(area->width() > 360);
    QCOMPARE(sale.focusWidget(), child(&sale, "scanBarcode"));

    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QCOMPARE(AppProperty::maxMinValue, 0);
    QCOMPARE(sale.size(), QSize(1024, 768));
    QCOMPARE(sale.pos(), QPoint((1920 - 1024) / 2, (1080 - 768) / 2));
    QTRY_COMPARE(table->model()->rowCount(), 10);
    QVERIFY(!table->verticalScrollBar()->isVisible());
    QCOMPARE(table->width(), 1010);
    QCOMPARE(keyBoard->pos(), QPoint(3, 440));
    QTRY_COMPARE(checkout->geometry(), QRect(0, -2, area->width() + 2, area->height() + 2));

    // The next maximise takes the size saved at the restore: the maximised one.
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QTRY_COMPARE(sale.size(), QSize(1920, 1080));
    QCOMPARE(sale.pos(), QPoint(0, 0));
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QCOMPARE(sale.size(), QSize(1024, 768));
    keyBoard->setParent(nullptr);
    delete keyBoard;
    AppProperty::KeyBoard = nullptr;
}

void TestSaleForm::maximiseKeepsLinesAndKeypad()
{
    SaleCounter counter;
    Sale sale;
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    QWidget *keypad = numberKeyboardOf(&sale);
    keypad->show();
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QVERIFY(keypad->isVisible());
    QCOMPARE(keypad->parentWidget(), &sale);
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QVERIFY(keypad->isVisible());
    keypad->hide();
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QVERIFY(keypad->isHidden());
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QVERIFY(keypad->isHidden());
}

void TestSaleForm::drag()
{
    SaleCounter counter;
    Sale sale;
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    sale.move(100, 100);
    QTRY_COMPARE(sale.pos(), QPoint(100, 100));

    // A left press in the top bar drags the window along.
    pressAt(&sale, Qt::LeftButton, QPoint(300, 150));
    moveTo(&sale, QPoint(340, 180));
    QCOMPARE(sale.pos(), QPoint(140, 130));
    releaseAt(&sale, QPoint(340, 180));
    moveTo(&sale, QPoint(400, 400));
    QCOMPARE(sale.pos(), QPoint(140, 130));

    // 100 pixels below the window's top or more: no drag.
    pressAt(&sale, Qt::LeftButton, QPoint(300, 130 + 100));
    moveTo(&sale, QPoint(350, 300));
    QCOMPARE(sale.pos(), QPoint(140, 130));
    releaseAt(&sale, QPoint(350, 300));

    // A right press in the top bar starts none.
    pressAt(&sale, Qt::RightButton, QPoint(300, 150));
    moveTo(&sale, QPoint(350, 200));
    QCOMPARE(sale.pos(), QPoint(140, 130));
    releaseAt(&sale, QPoint(350, 200));

    // While maximised nothing moves the window.
    QTest::mouseClick(child(&sale, "maximun"), Qt::LeftButton);
    QTRY_COMPARE(sale.pos(), QPoint(0, 0));
    pressAt(&sale, Qt::LeftButton, QPoint(300, 20));
    moveTo(&sale, QPoint(500, 300));
    QCOMPARE(sale.pos(), QPoint(0, 0));
    releaseAt(&sale, QPoint(500, 300));
}

QTEST_MAIN(TestSaleForm)
#include "tst_sale_form.moc"
