// Refunds of a bill returned in parts, through the real return window and refund dialog on
// the embedded back office, in both editions: each part settled with the tenders the dialog
// proposes; what the back office booked per tender, over all parts, stays within what each
// tender paid and adds up to what the bill took. And a refund short of the amount due to a
// member: asked with the figures and the member (Return and Escape go back), booked only when
// confirmed, the shortfall on the member's account; refused by the chain till.
#include "AppProperty.h"
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KeyedQuestions.h"
#include "KolvarineConfirm.h"
#include "OneReplyReplaced.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Where a picture of the step goes: under CASHIER_SHOTS_DIR, as the other tests keep theirs;
// without it, nowhere (empty).
QString shot(const QString &name)
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/refund_parts_") + name;
}

void grabShot(QWidget *window, const QString &name)
{
    if (!shot(name).isEmpty())
        WidgetDriver::grab(window, shot(name));
}

void clickCell(QTableView *table, int row, int column)
{
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// Questions answered by a queued key in the real box, as KeyedQuestions does; the first one
// shown is also pictured over the window it was asked from.
class PicturedQuestions : public KeyedQuestions
{
public:
    QString picture;

    int confirmBackDefault(const QString &text, const QString &yesText, const QString &backText) override
    {
        if (!picture.isEmpty()) {
            const QString path = picture;
            picture.clear();
            QWidget *under = QApplication::activeWindow();
            QTimer::singleShot(0, [path, under] {
                KolvarineConfirm *box = nullptr;
                // No box within the wait: nothing to picture; the question's own check fails the test.
                const bool shown = QTest::qWaitFor([&box] {
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (auto *b = qobject_cast<KolvarineConfirm *>(w); b && b->isVisible())
                            box = b;
                    return box != nullptr;
                });
                if (!shown || !under)
                    return;
                QPixmap shot = under->grab();
                QPainter painter(&shot);
                painter.drawPixmap(box->geometry().topLeft() - under->geometry().topLeft(), box->grab());
                painter.end();
                shot.save(path);
            });
        }
        return KeyedQuestions::confirmBackDefault(text, yesText, backText);
    }
};

} // namespace

class TestE2eRefundParts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!shot(QString()).isEmpty())
            QDir().mkpath(qEnvironmentVariable("CASHIER_SHOTS_DIR"));
    }
    void partsFollowWhatIsLeftOfEachTender_data();
    void partsFollowWhatIsLeftOfEachTender();
    void halvesWithoutTheRefundsPerTender();
    void shortRefundToAMemberIsAsked();
    void shortRefundRefusedByTheChainTill();

private:
    Sale *logInOverDemoBills(CounterFixture &till, const QString &account);
    AddSaleReturnBySale *openBill(Sale *sale, const QString &number);
    SaleReturnCheckOut *openSettlement(AddSaleReturnBySale *window);
    void returnCounts(AddSaleReturnBySale *window, const QStringList &counts);

    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
};

// The office with the demo sale bills to return from, and the counter logged in to it.
Sale *TestE2eRefundParts::logInOverDemoBills(CounterFixture &till, const QString &account)
{
    if (!bo::seedDemoSaleBills(till.officeDb()))
        return nullptr;
    m_spooler = PrintFixture::installReceiptSpooler();
    return till.logIn(account);
}

AddSaleReturnBySale *TestE2eRefundParts::openBill(Sale *sale, const QString &number)
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_F7);
    auto *window = sale->findChild<AddSaleReturnBySale *>();
    if (!window)
        return nullptr;
    auto *box = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(box, number);
    QTest::keyClick(box, Qt::Key_Return);
    return window;
}

// The return's settlement dialog, opened by the cashier's Space in the window's scan box.
SaleReturnCheckOut *TestE2eRefundParts::openSettlement(AddSaleReturnBySale *window)
{
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Space);
    return window->findChild<SaleReturnCheckOut *>();
}

// Each row of the loaded bill down to the count given: 0 takes the row off the return.
void TestE2eRefundParts::returnCounts(AddSaleReturnBySale *window, const QStringList &counts)
{
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    const QAbstractItemModel *lines = table->model();
    for (int row = counts.size() - 1; row >= 0; --row) {
        const double shown = lines->index(row, 4).data().toString().toDouble();
        const double wanted = counts.at(row).toDouble();
        if (wanted == shown)
            continue;
        if (wanted == 0) {
            clickCell(table, row, 4);
            table->setCurrentIndex(lines->index(row, 0));
            QTest::keyClick(scan, Qt::Key_Delete);
            QCOMPARE(lines->index(row, 10).data().toString(), QString());
            continue;
        }
        clickCell(table, row, 4);
        clickCell(table, row, 4);
        auto *editor = window->findChild<SaleEditProduct *>();
        QVERIFY(editor);
        WidgetDriver::typeInto(editor, "count", counts.at(row));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(lines->index(row, 4).data().toString().toDouble(), wanted);
    }
}

void TestE2eRefundParts::partsFollowWhatIsLeftOfEachTender_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("parts");   // per part, the count of each row as the bill loads; ";" between parts
    QTest::addColumn<QString>("paid");    // what each tender paid as the till refunds it: cash|bank|stored value
    for (const char *account : {"store001", "branch001"}) {
        const bool chain = QByteArray(account) == "branch001";
        const auto row = [&](const char *name, const char *bill, const char *parts, const char *paid) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(account), QLatin1String(name))))
                << account << bill << parts << paid;
        };
        // 4 colas, cash 5.00 and card 7.00.
        row("cash and card in 2", "XSDEMO05", "2;2", "5|7|0");
        row("cash and card in 3", "XSDEMO05", "1;1;2", "5|7|0");
        // A member's bill after 5.00 off: 12.00 in cash, 8.00 by WeChat Pay (stored value here,
        // cash at the chain till, which refunds no stored value).
        row("cash and phone pay in 2", "XSDEMO02", "5,0;5", chain ? "20|0|0" : "12|0|8");
        row("cash and phone pay in 3", "XSDEMO02", "2,0;3,2;3", chain ? "20|0|0" : "12|0|8");
        // A member's cash bill: the parts go back in cash, not onto stored value it never paid.
        row("member's cash bill in 2", "XSDEMO10", "1;1", "11.7|0|0");
        // 张敏's cash 10.00, card 13.00 and stored value 10.00: cash and card as they were paid,
        // the stored value onto her account (in cash at the chain till, which has none).
        row("three tenders, whole", "XSDEMO06", "1", chain ? "20|13|0" : "10|13|10");
    }
}

void TestE2eRefundParts::partsFollowWhatIsLeftOfEachTender()
{
    QFETCH(QString, account);
    QFETCH(QString, bill);
    QFETCH(QString, parts);
    QFETCH(QString, paid);
    CounterFixture till;
    ScriptedDialogs &dialogs = till.dialogs;
    Sale *sale = logInOverDemoBills(till, account);
    QVERIFY(sale);
    FilePeek db(till.officeDb());

    // What each part booked per tender; a refund short of its amount due went onto the
    // member's account, as stored value does.
    QStringList proposals;
    for (const QString &part : parts.split(';')) {
        QPointer<AddSaleReturnBySale> window = openBill(sale, bill);
        QVERIFY(window);
        returnCounts(window, part.split(','));
        auto *dialog = openSettlement(window);
        QVERIFY(dialog);
        QString proposal;
        for (const char *row : {"1", "2"}) {
            auto *field = WidgetDriver::findIn<QLineEdit>(dialog, QStringLiteral("txPayType") + row);
            if (!field->isHidden())
                proposal += WidgetDriver::findIn<QLabel>(dialog, QStringLiteral("txPayType%1Title").arg(row))->text()
                    + " " + field->text() + " ";
        }
        proposals << proposal.trimmed();
        if (proposals.size() == 2 && bill == QLatin1String("XSDEMO05"))
            grabShot(window, account + "_second_part.png");
        dialogs.clear();
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
        QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
                 qPrintable(proposals.join(" / ") + " " + (dialogs.banners.isEmpty() ? QString()
                                                                               : dialogs.banners.last().second)
                            + dialogs.alerts.join(",") + dialogs.confirms.join(",")));
    }

    // What the back office booked for the bill, tender by tender, over all its parts.
    const QString saleId = db.value("SELECT sale_id FROM sale_bill WHERE sale_no = ? AND contact_id ="
                                    " (SELECT contact_id FROM sale_return ORDER BY create_date DESC LIMIT 1)",
                                    {bill}).toString();
    QVERIFY(!saleId.isEmpty());
    double cash = 0, bank = 0, pre = 0;
    const QList<QVariantList> booked = db.rows("SELECT return_json FROM sale_return WHERE sale_id = ?", {saleId});
    QCOMPARE(booked.size(), parts.split(';').size());
    for (const QVariantList &row : booked) {
        const QJsonObject r = StringUtil::QStringToQJson(row.at(0).toString());
        cash += r.value("CashAmt").toDouble();
        bank += r.value("BankAmt").toDouble();
        pre += r.value("PreAmt").toDouble()
               + qMax(0.0, r.value(wire::ReturnDocument.amountKey).toDouble() - r.value("ReceAmt").toDouble());
    }
    const QStringList p = paid.split('|');
    const QString what = proposals.join(" / ") + QStringLiteral(" booked %1|%2|%3").arg(money(cash), money(bank), money(pre));
    QVERIFY2(bank <= p[1].toDouble() + 0.005, qPrintable(what));
    QVERIFY2(pre <= p[2].toDouble() + 0.005, qPrintable(what));
    QVERIFY2(cash <= p[0].toDouble() + 0.005, qPrintable(what));
    QCOMPARE(money(cash + bank + pre), money(p[0].toDouble() + p[1].toDouble() + p[2].toDouble()));
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill WHERE sale_id = ?", {saleId}).toString(), QStringLiteral("2"));
}

// A back office that does not say what the bill's returns gave back per tender (its detail
// without the refunded keys): XSDEMO05 (cash 5.00, card 7.00) returned in halves gives back
// each tender's half each time; 6.00 by card is refused, with the figures and why, in the
// first half and the second, and the card gives back no more than its 7.00 over both.
void TestE2eRefundParts::halvesWithoutTheRefundsPerTender()
{
    CounterFixture till;
    ScriptedDialogs &dialogs = till.dialogs;
    Sale *sale = logInOverDemoBills(till, "store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    OneReplyReplaced office(till.backOffice());
    office.replace(QLatin1String(wire::request::QuerySaleDetail.method), withoutRefundedKeys);
    const QString refusal =
        QStringLiteral("【提醒内容】银联卡退款 6.00 元超出原单银联卡可退的 3.50 元（原单各支付方式已退金额不明，"
                       "按原单银联卡支付的 7.00 元占原单 12.00 元的比例退款），请调整退款方式。");
    for (int half = 0; half < 2; ++half) {
        QPointer<AddSaleReturnBySale> window = openBill(sale, "XSDEMO05");
        QVERIFY(window);
        returnCounts(window, {"2"});
        auto *dialog = openSettlement(window);
        QVERIFY(dialog);
        auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
        auto *card = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType2");
        QCOMPARE(cash->text(), QStringLiteral("2.50"));
        QCOMPARE(card->text(), QStringLiteral("3.50"));
        // All of it by card, as the cashier types it.
        card->setFocus(Qt::OtherFocusReason);
        card->selectAll();
        QTest::keyClicks(card, "6");
        QCOMPARE(cash->text(), QStringLiteral("0.00"));
        dialogs.clear();
        QTest::keyClick(card, Qt::Key_Space);
        QCOMPARE(dialogs.banners.value(0).second, refusal);
        QVERIFY(window);
        // The halves as proposed: the refusal left the keys in the first row; Tab to the card.
        QCOMPARE(QApplication::focusWidget(), cash);
        QTest::keyClick(cash, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card);
        QTest::keyClicks(card, "3.5");
        QCOMPARE(cash->text(), QStringLiteral("2.50"));
        QTest::keyClick(card, Qt::Key_Space);
        QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
                 qPrintable(dialogs.banners.isEmpty() ? QString() : dialogs.banners.last().second));
    }
    double cashBack = 0, cardBack = 0;
    for (const QVariantList &row : db.rows("SELECT r.return_json FROM sale_return r JOIN sale_bill s ON s.sale_id ="
                                           " r.sale_id WHERE s.sale_no = 'XSDEMO05' AND s.contact_id = r.contact_id",
                                           {})) {
        const QJsonObject r = StringUtil::QStringToQJson(row.at(0).toString());
        cashBack += r.value("CashAmt").toDouble();
        cardBack += r.value("BankAmt").toDouble();
    }
    QCOMPARE(money(cashBack), QStringLiteral("5.00"));
    QCOMPARE(money(cardBack), QStringLiteral("7.00"));
}

void TestE2eRefundParts::shortRefundToAMemberIsAsked()
{
    CounterFixtureOf<PicturedQuestions> till;
    PicturedQuestions &questions = till.questions();
    Sale *sale = logInOverDemoBills(till, "store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");
    const auto balance = [&] {
        return db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble();
    };
    const double before = balance();

    QPointer<AddSaleReturnBySale> window = openBill(sale, "XSDEMO10");
    QVERIFY(window);
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("张敏"));
    auto *dialog = openSettlement(window);
    QVERIFY(dialog);
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("现金"));
    QCOMPARE(cash->text(), QStringLiteral("11.70"));
    QCOMPARE(QApplication::focusWidget(), cash);
    QTest::keyClicks(cash, "1");   // over the selected amount
    QCOMPARE(cash->text(), QStringLiteral("1"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "GivechangeAmt")->text(), QStringLiteral("-10.70"));
    const QString question =
        QStringLiteral("【提醒内容】应退金额 11.70 元，实退金额 1.00 元，差额 10.70 元将记入会员张敏的账户余额，确认结算吗？");

    // Return on the question: its default goes back, nothing is booked, the amount stays.
    questions.picture = shot("short_refund_question.png");
    questions.queueKey(Qt::Key_Return);
    QTest::keyClick(cash, Qt::Key_Space);
    QCOMPARE(questions.confirms, QStringList{question});
    QCOMPARE(questions.focusedButtons, QStringList{QStringLiteral("返回修改")});
    QCOMPARE(questions.unanswered, 0);
    QVERIFY(window);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 0);
    QCOMPARE(cash->text(), QStringLiteral("1"));
    QTRY_COMPARE(QApplication::focusWidget(), cash);
    // Escape too.
    questions.queueKey(Qt::Key_Escape);
    QTest::keyClick(cash, Qt::Key_Space);
    QCOMPARE(questions.confirms.size(), 2);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 0);
    QCOMPARE(balance(), before);

    // Confirmed: booked once, 1.00 in cash and 10.70 onto the member's account.
    QTRY_COMPARE(QApplication::focusWidget(), cash);
    QTest::keyClick(cash, Qt::Key_Space);
    QTRY_VERIFY(!window);
    QCOMPARE(questions.confirms.size(), 3);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 1);
    const QJsonObject booked = StringUtil::QStringToQJson(db.value("SELECT return_json FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toString());
    QCOMPARE(booked.value("CashAmt").toDouble(), 1.0);
    QCOMPARE(booked.value("ReceAmt").toDouble(), 1.0);
    QCOMPARE(booked.value(wire::ReturnDocument.amountKey).toDouble(), 11.7);
    QCOMPARE(money(balance()), money(before + 10.7));
}

void TestE2eRefundParts::shortRefundRefusedByTheChainTill()
{
    CounterFixtureOf<KeyedQuestions> till;
    KeyedQuestions &questions = till.questions();
    Sale *sale = logInOverDemoBills(till, "branch001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d11");
    const double before = db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble();

    QPointer<AddSaleReturnBySale> window = openBill(sale, "XSDEMO10");
    QVERIFY(window);
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("陈静"));
    auto *dialog = openSettlement(window);
    QVERIFY(dialog);
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QCOMPARE(QApplication::focusWidget(), cash);
    QTest::keyClicks(cash, "1");
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "GivechangeAmt")->text(), QStringLiteral("-10.70"));
    QTest::keyClick(cash, Qt::Key_Space);
    QVERIFY(questions.hasBanner(2, QStringLiteral("【提醒内容】实退金额小于应退金额，不允许结算。")));
    QVERIFY(questions.confirms.isEmpty());
    grabShot(window, "chain_short_refund_refused.png");
    QVERIFY(window);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 0);
    QCOMPARE(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble(), before);
    // Escape leaves the dialog; the return stays on the window, unbooked.
    QTest::keyClick(cash, Qt::Key_Escape);
    QTRY_VERIFY(!window->findChild<SaleReturnCheckOut *>());
    QVERIFY(window);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 0);
}

QTEST_MAIN(TestE2eRefundParts)
#include "tst_e2e_refund_parts.moc"
