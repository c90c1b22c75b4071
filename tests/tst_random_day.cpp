// A cashier's day made up at random from a seed and worked through the real windows on the
// embedded back office, in either edition: carts of random products and quantities, scale
// labels, members, whole-bill rates and amounts, promotions; settled by random tenders and
// splits, short onto a member's account; returns of random parts of booked bills by random
// tenders, whole, short onto the account, and free returns; top-ups; parked bills; handovers
// (the box acknowledged or closed, and what the window left up then still does). One day in
// three runs against an office that sends a bill's detail with only the keys the Parts name.
// Further afield: the store's rounding and price digits change between days, parked bills
// hold gift lines and take scans after they come back, cart lines are edited, bills are paid
// short onto members' accounts, refunds go to stored value or are split as typed; the return
// window lowers refunds by its own whole-bill discount and a line's price, a member is chosen
// in a free return's refund dialog, coupons are typed and payment codes scanned at the
// settlement, lines are taken off the cart or the cart cleared before it, and the back office
// is away while a bill is saved (the bill kept, and booked after the next one). The return
// window's mode button is pressed both ways and its box emptied and typed again, the refund
// held to what the goods took less the cashier's own discount; a member who left a bill owing
// tops up before it comes back; a return kept by the counter lands after a handover; a bill of
// a member who owes on another comes back whole onto her account; a member's bill and a
// return of hers kept by the counter land after her top-up and another return of hers; a
// coupon leaves the bill as its rules give. Every day closes with a handover.
// Beside the books audit after every step the day keeps a tally of its own (DayTally): each
// step's typed tenders against the dialog's rows, each booked bill, return, top-up and
// handover against what the screen showed and was paid, the cart (every row) against what
// was scanned, the parked bill as it comes back, and each bill whose goods have all come back
// against what it took. A broken rule, a tally that does not add up or a step the counter
// would not do fails with the seed, the step and what the step did, so the day can be replayed:
//     RANDOM_DAY_SEEDS=<seed> RANDOM_DAY_STEPS=<step> tst_random_day
// RANDOM_DAY_SEEDS takes seeds separated by commas (default: the suite's fixed seeds),
// RANDOM_DAY_STEPS the steps of each day (default 20); RANDOM_DAY_GO_ON lets a day go on past
// a broken step, RANDOM_DAY_TRACE shows what the cashier does as it happens, RANDOM_DAY_PLAIN
// keeps the day to its first ways (no store settings changed, no parked gift lines, no line
// edits, no short bills sought, no stored value or typed split in the refund dialog, none of
// the ways of the second round).
// With a PostgreSQL cluster named (BO_TEST_POSTGRES), a day's SQLite books are then moved into
// new books there (dayMovedToPostgres): the same office answers alike from both.
#include "AppProperty.h"
#include "BoDemoBills.h"
#include "BoImport.h"
#include "BooksAudit.h"
#include "Client/ClientPayForm.h"
#include "Client/SelectClientCheckOut.h"
#include "CounterFixture.h"
#include "DayTally.h"
#include "FilePeek.h"
#include "KolvarineAlert.h"
#include "Ledger/PendingBills.h"
#include "LogicDataDBHelper.h"
#include "MemberField.h"
#include "MovedBooks.h"
#include "MoneyRules/CartMath.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "OpenQuestion.h"
#include "PayDialogDriver.h"
#include "PrintFixture.h"
#include "ReturnWindow.h"
#include "OneReplyReplaced.h"
#include "RewrittenOffice.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "Sale/TableModelFactory.h"
#include "Sale/coupon.h"
#include "UserLoginInfo.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "Seams.h"
#include "ServerProcess.h"
#include "Settle.h"
#include "Shift/UserShift.h"
#include "TestBooks.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// Days that come to every kind of step between them and add up on today's counter: 40 and 1
// in the single store (40 every kind of step), 26 at the chain till.
const QList<quint32> FixedSeeds{40, 26, 1};
const int DefaultSteps = 20;

struct Product {
    const char *name;
    const char *code;    // barcode, or the scale's product code of a weighed product
    double price;        // a weighed product's price per kilogram
    bool weighed;
    int most;            // the most of it one cart takes
};

// The demo stores' products a day sells (the out-of-stock, disabled and shared codes left out).
const Product Products[] = {
    {"cola", "6901234567892", 3.0, false, 4},       {"cola case", "6901234567809", 33.0, false, 1},
    {"water", "6902345678903", 2.0, false, 4},      {"water case", "6902345678910", 22.0, false, 2},
    {"tea", "6903456789014", 3.5, false, 3},        {"chips", "6904567890125", 6.5, false, 3},
    {"biscuit", "6905678901236", 12.8, false, 2},   {"gum", "6906789012347", 1.5, false, 3},
    {"tissue", "6907890123458", 15.9, false, 7},    {"milk", "6911000000010", 3.2, false, 4},
    {"milk case", "6911000000027", 72.0, false, 1}, {"detergent", "6912000000017", 8.5, false, 3},
    {"apples", "00321", 9.8, true, 1},              {"bananas", "00322", 6.6, true, 1},
    {"pork", "00410", 32.0, true, 1},
};

const Product &Milk = Products[9];

QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// Two problems of a step as one; empty when neither is one.
QString both(const QString &one, const QString &other)
{
    if (one.isEmpty() || other.isEmpty())
        return one + other;
    return one + QStringLiteral("; ") + other;
}

// An amount in cents as a receipt prints it at the store's price digits: fixed-point, half a
// unit of the last digit away from zero.
QString printedMoney(qint64 cents, int digits)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = qAbs(cents);
    if (digits >= 2)
        return sign + QString::number(a / 100) + QLatin1Char('.')
            + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0')).leftJustified(digits, QLatin1Char('0'));
    if (digits == 1)
        return sign + QStringLiteral("%1.%2").arg((a + 5) / 10 / 10).arg((a + 5) / 10 % 10);
    return sign + QString::number((a + 50) / 100);
}

// A sale receipt's title of the bill's number, as the printer gets it.
QByteArray billNumberTitle()
{
    return QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("单据号："));
}

QJsonObject jsonOf(const QVariant &stored)
{
    return QJsonDocument::fromJson(stored.toString().toUtf8()).object();
}

// Where a key the cashier presses lands: the widget with the keys, else the window given.
QWidget *keysIn(QWidget *window)
{
    QWidget *focused = QApplication::focusWidget();
    return focused ? focused : window;
}

// The keys go to the dialog: where they are elsewhere (a window closed before, a notice),
// the dialog's first shown amount takes them, as the cashier's click into it would.
QWidget *keysInDialog(QWidget *dialog)
{
    QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == dialog || dialog->isAncestorOf(focused)))
        return focused;
    QApplication::setActiveWindow(dialog->window());
    for (const char *name : {"txPayType1", "txPayType2"})
        if (auto *row = dialog->findChild<QLineEdit *>(QLatin1String(name)); row && row->isVisible()) {
            row->setFocus();
            return row;
        }
    return dialog;
}

// Whether the dialog shows both tender rows (a question or the proposal put them there).
bool twoRows(QWidget *dialog)
{
    auto *row = dialog->findChild<QLineEdit *>(QStringLiteral("txPayType2"));
    auto *first = dialog->findChild<QLineEdit *>(QStringLiteral("txPayType1"));
    return row && !row->isHidden() && first && !first->isHidden();
}

// Whether combined pay is on, as its button shows it (ticked, not the empty mark).
bool splitOn(QWidget *dialog)
{
    auto *button = dialog->findChild<QPushButton *>(QStringLiteral("openGroupPay"));
    return button && !button->styleSheet().contains(QLatin1String("nochose"));
}

// The shown row ("1" or "2") whose title names the tender; empty when no shown row does.
QString shownRowOf(QWidget *dialog, const QString &title)
{
    for (const char *n : {"1", "2"}) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("txPayType") + QLatin1String(n));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("txPayType%1Title").arg(QLatin1String(n)));
        if (edit && label && !edit->isHidden() && label->text() == title)
            return QLatin1String(n);
    }
    return QString();
}

// A key of a settlement dialog (see PayDialogDriver), pressed where the keys are.
void pressIn(QWidget *dialog, const QString &key, QStringList &done)
{
    QTest::keyClick(keysInDialog(dialog), Qt::Key(Qt::Key_F1 + key.mid(1).toInt() - 1));
    done << key;
    if (qEnvironmentVariableIsSet("RANDOM_DAY_TRACE"))
        qInfo().noquote() << "     " << key << "->" << readScreen(dialog).rows;
}

// What the cashier means in a settlement dialog, done with the keys that do it there:
//   "F1", "F2", "F3"  that tender alone; combined pay is left first (F4), since there the
//                     tender keys add and drop tenders beside the others;
//   "F4+"             two tenders: combined pay on, and where it shows one row still, the
//                     card added (or cash, beside a card);
//   "<title>:<amount>" the amount typed into the shown row of that tender;
//   "1:" / "2:"       the amount typed into that row, which must be shown;
//   "c:<button>"      a click on that button of the dialog (a wallet for the whole, combined
//                     pay left first).
// The keys and rows as done go into done; a step the dialog gives no row for is returned as a
// problem (the day's own fault: it meant what it cannot do).
QString cashierStep(QWidget *dialog, const QString &s, QStringList &done)
{
    if (s == QLatin1String("F4+")) {
        if (!splitOn(dialog))
            pressIn(dialog, QStringLiteral("F4"), done);
        if (!twoRows(dialog))
            pressIn(dialog, shownRowOf(dialog, CheckoutMath::tenderTitle(CheckoutMath::BankCard)).isEmpty()
                                ? QStringLiteral("F2")
                                : QStringLiteral("F1"),
                    done);
        return twoRows(dialog) ? QString() : QStringLiteral("\"%1\" left one row (%2)").arg(s, readScreen(dialog).rows);
    }
    if (s.startsWith(QLatin1String("c:"))) {
        // A wallet for the whole, as a tender key: combined pay is left first.
        if (splitOn(dialog))
            pressIn(dialog, QStringLiteral("F4"), done);
        step(dialog, s);
        done << s;
        return QString();
    }
    if (s.startsWith(QLatin1Char('F'))) {
        if (splitOn(dialog))
            pressIn(dialog, QStringLiteral("F4"), done);
        pressIn(dialog, s, done);
        return QString();
    }
    const QString where = s.section(QLatin1Char(':'), 0, 0);
    const QString row = where == QLatin1String("1") || where == QLatin1String("2") ? where : shownRowOf(dialog, where);
    auto *edit = row.isEmpty() ? nullptr : dialog->findChild<QLineEdit *>(QStringLiteral("txPayType") + row);
    if (!edit || edit->isHidden())
        return QStringLiteral("\"%1\": no such row shown (%2)").arg(s, readScreen(dialog).rows);
    const QString typed = row + QLatin1Char(':') + s.section(QLatin1Char(':'), 1);
    step(dialog, typed);
    done << typed;
    if (qEnvironmentVariableIsSet("RANDOM_DAY_TRACE"))
        qInfo().noquote() << "     " << typed << "->" << readScreen(dialog).rows;
    return QString();
}

// The cashier's steps in turn; the keys and rows as done go into done.
QString cashierSteps(QWidget *dialog, const QStringList &steps, QStringList &done)
{
    for (const QString &s : steps)
        if (const QString problem = cashierStep(dialog, s, done); !problem.isEmpty())
            return QStringLiteral("the day could not do ") + problem;
    return QString();
}

// Message boxes answered as the cashier of the day answers them, every text kept.
class DayDialogs : public ScriptedDialogs
{
public:
    int confirm(const QString &text, const QString &, const QString &) override
    {
        confirms << text;
        // No top-up for a member without a balance: the bill is settled as it is.
        if (text == QStringLiteral("当前会员没有余额"))
            return 0;
        return 1;   // park, the arrears, a short refund onto the account, a top-up: go on
    }
    // What was shown since the mark, for a step's report.
    QString since(int bannerMark, int alertMark, int confirmMark) const
    {
        QStringList shown;
        for (int i = bannerMark; i < banners.size(); ++i)
            shown << QStringLiteral("banner \"%1\"").arg(banners.at(i).second);
        for (int i = alertMark; i < alerts.size(); ++i)
            shown << QStringLiteral("alert \"%1\"").arg(alerts.at(i));
        for (int i = confirmMark; i < confirms.size(); ++i)
            shown << QStringLiteral("question \"%1\"").arg(confirms.at(i));
        return shown.join(QStringLiteral(", "));
    }
};

struct Member {
    QString id, code, name;
    double balance = 0;
};

class Day
{
public:
    // The day's ways further afield draw from a generator of their own: a seed's main
    // course of steps stays the one it was before they came.
    Day(CounterFixtureOf<DayDialogs> &till, std::shared_ptr<PrintFixture::FakeSpooler> spooler, quint32 seed)
        : m_till(till), m_spooler(std::move(spooler)), m_rng(seed), m_more(seed ^ 0x5bd1e995u),
          m_late(seed ^ 0x27d4eb2du), m_seed(seed)
    {
    }

    QString account;
    QStringList actions;   // of the step under way

    // What the cashier did, kept for the step's report (and shown as it happens with
    // RANDOM_DAY_TRACE set).
    void did(const QString &action)
    {
        actions << action;
        if (qEnvironmentVariableIsSet("RANDOM_DAY_TRACE"))
            qInfo().noquote() << "  " << action;
    }

    bool start()
    {
        account = m_rng.bounded(2) == 0 ? QStringLiteral("store001") : QStringLiteral("branch001");
        // One day in three (the seeds that three divides) the office sends what the Parts
        // name and nothing more: a bill's detail without what its returns so far refunded per
        // tender (keys only the embedded office adds).
        if (m_seed % 3 == 0) {
            officeRules(false);
            account += QStringLiteral(", an office without the refunded keys");
        }
        // The demo stores' earlier bills are there to come back too (paid by every tender,
        // three at once among them).
        if (!bo::seedDemoSaleBills(m_till.officeDb()))
            return false;
        const QString login = account.section(QLatin1Char(','), 0, 0);
        newSettings(FilePeek(m_till.officeDb())
                        .value(QStringLiteral("SELECT contact_id FROM store WHERE merchant_login = ?"), {login})
                        .toString());
        account += QStringLiteral(", ") + m_settings;
        m_sale = m_till.logIn(login, true, QStringLiteral("1000"));
        if (!m_sale)
            return false;
        m_store = AppProperty::userLoginInfo->ContactId;
        return true;
    }

    // One step of the day; an empty text when it went as the counter should go.
    QString step()
    {
        actions.clear();
        m_bannerMark = m_till.dialogs.banners.size();
        m_alertMark = m_till.dialogs.alerts.size();
        m_confirmMark = m_till.dialogs.confirms.size();
        m_notes.clear();
        const int roll = m_rng.bounded(100);
        QString problem;
        if (roll < 45)
            problem = sale();
        else if (roll < 70)
            problem = lateLanding() ? keptLandLate()
                                    : single() && more(12) ? returnOntoDebtElsewhere() : returnBill();
        else if (roll < 77)
            problem = freeReturn();
        else if (roll < 87)
            problem = topUp();
        else if (roll < 94)
            problem = park();
        else
            problem = handOver();
        settleRequests();
        acknowledgeTips();
        return both(m_notes.join(QStringLiteral("; ")), problem);
    }
    // The day's close: a handover, unless nothing was booked since the last one, so that
    // nothing the day booked goes unchecked by one. No actions where none was needed.
    QString closingHandover()
    {
        actions.clear();
        m_bannerMark = m_till.dialogs.banners.size();
        m_alertMark = m_till.dialogs.alerts.size();
        m_confirmMark = m_till.dialogs.confirms.size();
        m_notes.clear();
        if (m_handedOverAt == documents())
            return QString();
        did(QStringLiteral("the day closes with a handover"));
        if (cartLines() > 0) {
            did(QStringLiteral("Ctrl+Delete clears the cart left"));
            barcode()->setFocus();
            QTest::keyClick(barcode(), Qt::Key_Delete, Qt::ControlModifier);
            settleRequests();
            m_want.clear();
        }
        ++kinds[QStringLiteral("handover")];
        const QString problem = handOverSteps(nullptr, true);
        settleRequests();
        acknowledgeTips();
        return both(m_notes.join(QStringLiteral("; ")), problem);
    }
    // How often each kind of step ran (a step that could not run as drawn ran as a sale).
    QMap<QString, int> kinds;
    // What was shown since the step began, and the windows up now.
    QString shown() const
    {
        QStringList up;
        for (QWidget *w : QApplication::allWidgets())
            if (w->isVisible() && (w->isWindow() || (m_sale && w->parentWidget() == m_sale.data()))
                && !QByteArray(w->metaObject()->className()).startsWith('Q'))
                up << QString::fromLatin1(w->metaObject()->className());
        up.sort();
        return m_till.questions().since(m_bannerMark, m_alertMark, m_confirmMark) + QStringLiteral("; up: ")
            + up.join(QLatin1Char(' '));
    }

private:
    bool single() const { return account.startsWith(QLatin1String("store001")); }

    // A tip left up (the return window's word on a bill's discounts) is acknowledged.
    void acknowledgeTips()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *tip = qobject_cast<KolvarineAlert *>(w); tip && tip->isVisible()) {
                did(QStringLiteral("a tip acknowledged"));
                tip->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- what the counter shows and the office holds ----

    QLineEdit *barcode() { return WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode"); }
    void key(int k)
    {
        barcode()->setFocus();
        QTest::keyClick(barcode(), Qt::Key(k));
    }
    // Every row of the cart the window shows, blank ones too: a row is a line where any of
    // its number, code, name, count or product shows.
    QList<RandomDay::CartRow> cart()
    {
        namespace C = CartModelColumns;
        const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(m_sale, "selectedProduct")->model();
        QList<RandomDay::CartRow> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto cell = [&](int column) { return model->index(row, column).data().toString(); };
            RandomDay::CartRow r;
            r.row = row;
            r.number = cell(C::RowNumber);
            r.code = cell(C::BarCode);
            r.name = cell(C::ProductName);
            r.productId = cell(C::ProductId);
            r.remark = cell(C::Remark);
            r.count = cell(C::Count).toDouble();
            r.price = cell(C::Price).toDouble();
            r.subtotal = CheckoutMath::moneyCents(cell(C::Subtotal).toDouble());
            if (r.number.isEmpty() && r.code.isEmpty() && r.name.isEmpty() && r.productId.isEmpty()
                && cell(C::Count).isEmpty())
                continue;
            rows << r;
        }
        return rows;
    }
    int cartLines() { return cart().size(); }
    // The cart against what the day put on it; empty where it holds just that.
    QString cartProblem()
    {
        const QStringList faults = RandomDay::cartFaults(cart(), m_want);
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }
    QString text(QWidget *root, const char *name)
    {
        QWidget *w = WidgetDriver::findIn<QWidget>(root, name);
        return w ? w->property("text").toString() : QString();
    }
    int count(const QString &sql)
    {
        return FilePeek(m_till.officeDb()).value(sql).toInt();
    }
    QList<Member> members()
    {
        QList<Member> out;
        FilePeek db(m_till.officeDb());
        for (const QVariantList &row : db.rows(QStringLiteral("SELECT client_id, client_code, client_name, (pre_amt_cents - rece_amt_cents) / 100.0"
                                                              " FROM client WHERE contact_id = ? AND client_state = 1"
                                                              " ORDER BY client_code"),
                                               {m_store}))
            out << Member{row.at(0).toString(), row.at(1).toString(), row.at(2).toString(), row.at(3).toDouble()};
        return out;
    }
    template <typename T>
    const T &pick(const QList<T> &list) { return list.at(int(draw().bounded(quint32(list.size())))); }
    int between(int low, int high) { return low + int(draw().bounded(quint32(high - low + 1))); }
    bool chance(int percent) { return int(draw().bounded(100)) < percent; }
    // The generator the day's first ways draw from. A way further afield that walks them (a
    // top-up, a return) turns it to its own while it does (Drawing), so that a seed's main
    // course of steps stays the one it was.
    QRandomGenerator &draw() { return *m_draw; }
    struct Drawing {
        explicit Drawing(Day *day) : m_day(day), m_was(day->m_draw) { day->m_draw = &day->m_more; }
        ~Drawing() { m_day->m_draw = m_was; }
        Drawing(const Drawing &) = delete;
        Drawing &operator=(const Drawing &) = delete;
        Day *m_day;
        QRandomGenerator *m_was;
    };
    // How far a refund the window shows may stand from one worked out to the cent: a rate's
    // rounding, or the store's price digits where the window writes them.
    qint64 shownSlack() const { return m_digits >= 2 ? 1 : m_digits == 1 ? 5 : 50; }
    // A way further afield, taken by chance; never on a plain day (RANDOM_DAY_PLAIN), which
    // walks only the day's first ways, as the seeds found before the further ones replay.
    bool more(int percent) { return !m_plain && int(m_more.bounded(100)) < percent; }
    int moreBetween(int low, int high) { return low + int(m_more.bounded(quint32(high - low + 1))); }

    // The store's rounding ("Fraction") and price digits ("PriceDecimalDigits") for the day
    // to come: half the days as the demo stores have them (1 and 2), the others any of 1-5
    // and 0-3. Set at the office, and at the counter as the settings poll brings a change.
    void newSettings(const QString &store)
    {
        int fraction = 1, digits = 2;
        if (more(50)) {
            fraction = moreBetween(1, 5);
            digits = moreBetween(0, 3);
        }
        const QList<QPair<QString, int>> values{{QStringLiteral("Fraction"), fraction},
                                                {QStringLiteral("PriceDecimalDigits"), digits}};
        FilePeek db(m_till.officeDb());
        for (const auto &v : values)
            db.exec(QStringLiteral("UPDATE sys_config SET value = ? WHERE contact_id = ? AND code = ?"),
                    {QString::number(v.second), store, v.first});
        if (m_sale) {
            QJsonObject settings = LogicDataDBHelper::snapshotPart(QStringLiteral("Settings")).toObject();
            for (const auto &v : values)
                settings.insert(v.first, QString::number(v.second));
            m_till.home.setStoreSettings(settings);
        }
        m_settings = QStringLiteral("Fraction %1, price digits %2").arg(fraction).arg(digits);
        m_fraction = fraction;
        m_digits = digits;
    }

    // ---- the selling window ----

    QString putMember(const Member &m)
    {
        did(QStringLiteral("member %1 (%2, balance %3)").arg(m.code, m.name, money(m.balance)));
        enterMember(m_sale, m.code);
        const bool shown = WidgetDriver::waitFor([&] {
            return text(m_sale, "clientName") == m.name && (!single() || !text(m_sale, "lbl_balance").isEmpty());
        }, 10000);
        return shown ? QString() : QStringLiteral("the member did not come onto the bill");
    }
    void dropMember()
    {
        auto *field = WidgetDriver::findIn<QLineEdit>(m_sale, "scanClient");
        if (field->text().isEmpty())
            return;
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        did(QStringLiteral("member off"));
    }
    // Scans a few goods; the cart against the tally after each (empty: as scanned).
    QString scanSome()
    {
        const int kinds = between(1, 4);
        for (int i = 0; i < kinds; ++i) {
            const Product &p = Products[draw().bounded(quint32(sizeof(Products) / sizeof(Products[0])))];
            if (const QString problem = scanProduct(p); !problem.isEmpty())
                return problem;
        }
        return QString();
    }
    // Scans a product: a scale label of a weighed one, a packed one the times given (0: as
    // many as the day draws).
    QString scanProduct(const Product &p, int given = 0)
    {
        const int banners = m_till.dialogs.banners.size();
        if (p.weighed) {
            if (!single())
                return QString();   // the chain till reads no scale labels
            int grams = between(150, 2500);
            if (grams == 500)
                grams = 510;   // 0.500 kg of apples is also the code of apple chips
            const qint64 cents = CheckoutMath::moneyCents(grams / 1000.0 * p.price);
            const QString label = QStringLiteral("20%1%2%3").arg(QLatin1String(p.code))
                                      .arg(grams, 5, 10, QLatin1Char('0'))
                                      .arg(cents, 5, 10, QLatin1Char('0'))
                                  + QLatin1Char('0');
            did(QStringLiteral("scale label %1 (%2, %3 kg)").arg(label, QLatin1String(p.name))
                                                                  .arg(grams / 1000.0, 0, 'f', 3));
            SellingCounter::scan(label);
        } else {
            const int times = given > 0 ? given : between(1, p.most);
            did(QStringLiteral("scan %1 x%2 (%3)").arg(QLatin1String(p.code)).arg(times).arg(QLatin1String(p.name)));
            SellingCounter::scan(QLatin1String(p.code), times);
            m_want[QLatin1String(p.code)] += times;
        }
        settleRequests();
        // A question the scan raised (a chooser, a picker) is not the day's business, nor a
        // scan refused with a word (no stock left): what they left on the cart is.
        const bool refused = m_till.dialogs.banners.size() > banners;
        if (refused)
            did(QStringLiteral("refused: banner \"%1\"").arg(m_till.dialogs.banners.last().second));
        auto *box = question();
        if (box)
            box->close();
        if (box || refused) {
            if (!p.weighed) {
                double now = 0;
                for (const RandomDay::CartRow &r : cart())
                    if (r.code == QLatin1String(p.code))
                        now += r.count;
                m_want[QLatin1String(p.code)] = now;
            }
        }
        return cartProblem();
    }
    // A line of the cart edited in the line editor (a second click on it): its count, its
    // rate or its price after the discount. The cart against the tally after it.
    QString editLine()
    {
        QList<RandomDay::CartRow> rows;
        for (const RandomDay::CartRow &r : cart())
            if (!r.gift() && !r.productId.isEmpty())
                rows << r;
        if (rows.isEmpty())
            return QString();
        const RandomDay::CartRow line = rows.at(int(m_more.bounded(quint32(rows.size()))));
        auto *table = WidgetDriver::findIn<QTableView>(m_sale, "selectedProduct");
        const QPoint at = table->visualRect(table->model()->index(line.row, CartModelColumns::Discount)).center();
        // A click on the row clicked before opens the editor at once (the first two clicks
        // ever take both); the editor then covers the cart, so a cashier's second click lands
        // on it, never on the table. A test's click would reach the table and open a second
        // editor, left over the cart once the first is answered, with its line's old figures.
        for (int click = 0; click < 2 && !m_sale->findChild<SaleEditProduct *>(); ++click)
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QPointer<SaleEditProduct> editor = m_sale->findChild<SaleEditProduct *>();
        if (!editor)
            return QString();   // a line the editor does not open for (a weighed one, a gift's)
        const int what = m_more.bounded(3);
        const bool packed = m_want.contains(line.code) && qAbs(line.count - qRound(line.count)) < 0.0005;
        QString field, typed;
        if (what == 0 && packed) {
            field = QStringLiteral("count");
            typed = QString::number(moreBetween(1, 4));
        } else if (what == 1) {
            field = QStringLiteral("discount");
            typed = QString::number(moreBetween(50, 99));
        } else {
            field = QStringLiteral("afterDiscountPrice");
            typed = money(moreBetween(qMax(1, int(line.price * 50)), qMax(1, int(line.price * 100))) / 100.0);
        }
        did(QStringLiteral("line %1 (%2 x%3) edited: %4 %5").arg(line.number, line.code).arg(line.count).arg(field, typed));
        // Into the field as the cashier types: the editor works out the others from the one
        // that has the keys. The cashier's clicks on the line made its window the active one
        // (a test's clicks do not): keys typed into a window without the keyboard reach no
        // field the editor can name, and it would take the field's emptied text for the price.
        auto *edit = editor->findChild<QLineEdit *>(field);
        if (!edit)
            return QStringLiteral("the line editor has no field %1").arg(field);
        QApplication::setActiveWindow(edit->window());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        if (!WidgetDriver::waitFor([&] { return editor.isNull(); }, 5000)) {
            did(QStringLiteral("the editor stayed open (%1); closed").arg(shown()));
            WidgetDriver::click(editor, "close");
            WidgetDriver::waitFor([&] { return editor.isNull(); }, 5000);
            return QString();
        }
        settleRequests();
        // The count typed is the line's; what else of the good is on the cart stays.
        if (field == QLatin1String("count"))
            m_want[line.code] += typed.toDouble() - line.count;
        return cartProblem();
    }

    void billDiscount()
    {
        auto *field = WidgetDriver::findIn<QLineEdit>(m_sale, "discountRateOrAmt");
        const double total = text(m_sale, "totalAmt").toDouble();
        const bool amountMode = text(m_sale, "discountChar") == QStringLiteral("元");
        const bool wantAmount = chance(50) && total > 0.5;
        if (wantAmount != amountMode)
            WidgetDriver::click(m_sale, "billDiscount");
        QString typed;
        if (wantAmount) {
            const int most = int(qMin(total * 100 - 1, 500.0));
            typed = money(between(1, qMax(1, most)) / 100.0);
        } else {
            typed = QString::number(between(50, 99));
        }
        did(QStringLiteral("whole-bill %1 %2").arg(wantAmount ? "amount" : "rate", typed));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        barcode()->setFocus();
    }

    QString sale()
    {
        ++kinds[QStringLiteral("sale")];
        if (cartLines() == 0 && more(4))
            note(reprint());
        if (m_parked && cartLines() == 0 && chance(60)) {
            did(QStringLiteral("F9 takes the parked bill back"));
            key(Qt::Key_F9);
            settleRequests();
            m_parked = cartLines() == 0;
            if (!m_parked) {
                m_want = m_parkedWant;
                // The parked bill comes back as it was parked, and holds what went on it.
                const QStringList faults = RandomDay::parkedFaults(m_parkedCart, cart());
                if (!faults.isEmpty())
                    note(QStringLiteral("the tally: ") + faults.join(QStringLiteral("; ")));
                note(cartProblem());
                // Scans on after it came back: a good it holds (a gift's among them) joins
                // its line, priced as a fresh cart would.
                if (more(60)) {
                    const QList<RandomDay::CartRow> rows = cart();
                    const QString code = rows.isEmpty() ? QString() : rows.at(int(m_more.bounded(quint32(rows.size())))).code;
                    const Product *again = &Milk;
                    for (const Product &p : Products)
                        if (!p.weighed && code == QLatin1String(p.code))
                            again = &p;
                    note(scanProduct(*again, 1));
                }
            }
        }
        if (cartLines() == 0 && chance(55)) {
            const QList<Member> all = members();
            Member m = pick(all);
            // Now and then a member who owes already or has nothing on the account: the one a
            // bill paid short goes onto.
            QList<Member> owing;
            for (const Member &o : all)
                if (o.balance < 0.005)
                    owing << o;
            if (!owing.isEmpty() && more(30))
                m = owing.at(int(m_more.bounded(quint32(owing.size()))));
            const QString problem = putMember(m);
            if (!problem.isEmpty())
                return problem;
        }
        note(scanSome());
        // Further afield: the program ends with goods on the cart, and a new run starts.
        if (cartLines() > 0 && more(4))
            return newRun(QStringLiteral("with %1 lines on the cart").arg(cartLines()));
        // Further afield: a void before the settlement; a coupon at it, with the goods of a
        // coupon activity on the cart more often than not (crackers over its threshold, or
        // detergent for the buy-two-get-one).
        if (cartLines() > 0 && more(12))
            note(voidSome());
        m_withCoupon = single() && more(15);
        if (m_withCoupon && more(60))
            note(more(70) ? scanProduct(Products[6], 4) : scanProduct(Products[11], 3));
        if (cartLines() == 0)
            return QString();   // nothing could be sold: nothing to settle
        if (more(25))
            note(editLine());
        if (chance(30))
            billDiscount();
        if (m_notes.isEmpty())
            note(cartProblem());
        m_owingSaleNo.clear();
        const QString problem = settle();
        // Further afield: the member who left the bill owing tops up, and the bill comes back
        // after it (her debt paid, what comes back onto the account is stored value).
        if (problem.isEmpty() && !m_owingSaleNo.isEmpty() && single() && more(30))
            return topUpThenReturn();
        // Further afield: the bill printed again.
        if (problem.isEmpty() && more(10))
            return reprint();
        return problem;
    }

    // The settlement dialog: a random way through its tenders, then Space.
    QString settle()
    {
        const QString due = WidgetDriver::findIn<QLineEdit>(m_sale, "fareceAmt")->text();
        const int before = count(QStringLiteral("SELECT count(*) FROM sale_bill"));
        const bool member = !text(m_sale, "clientName").isEmpty() && text(m_sale, "clientName") != QStringLiteral("来宾");
        key(Qt::Key_Space);
        QPointer<Checkout> checkout = m_sale->findChild<Checkout *>();
        if (!checkout) {
            // The stock is short of the cart (the store sells none it has not): a refusal the
            // cashier answers by taking the lines off.
            const bool stockShort = m_till.dialogs.banners.size() > m_bannerMark
                && m_till.dialogs.banners.last().second.contains(QStringLiteral("库存不足"));
            if (!stockShort)
                return QStringLiteral("no settlement dialog for a cart due %1 (%2)").arg(due, shown());
            did(QStringLiteral("refused (%1); the lines taken off").arg(shown()));
            emptyCart();
            return cartLines() == 0 ? QString() : QStringLiteral("the lines did not come off the cart");
        }
        settleRequests();
        // The member's balance is short: stored value with cash.
        if (answerShortBalance())
            did(QStringLiteral("short balance: 组合支付"));
        m_coupon.clear();
        if (m_withCoupon) {
            typeCoupon(checkout);
            // The amount the coupon leaves is priced afresh, and a balance still short is
            // asked about again: answered as before.
            if (answerShortBalance())
                did(QStringLiteral("short balance asked again: 组合支付"));
        }
        // What the dialog asks (the store's rounding applied, in cents whatever the digits
        // the window shows).
        // A bill the store's rounding takes down to nothing asks 0.00, and nothing is split.
        const auto *askedLabel = WidgetDriver::findIn<QLabel>(checkout, "FAReceAmt");
        const double amount = askedLabel && !askedLabel->text().isEmpty() ? readScreen(checkout).due : due.toDouble();
        const double balance = text(m_sale, "lbl_balance").toDouble()
            * (text(m_sale, "lblBalanceType").trimmed() == QLatin1String("2") ? -1 : 1);
        QStringList steps;
        RandomDay::Meant meant;
        bool owedMeant = false;
        int way = draw().bounded(5);
        // A member's bill is paid short onto the account more often than one way in five.
        if (single() && member && amount >= 0.01 && more(25))
            way = 4;
        if (way == 1) {
            const QString typed = money(amount + between(0, 3000) / 100.0);
            steps << QStringLiteral("F1") << QStringLiteral("现金:") + typed;
            meant = {RandomDay::Meant::Typed, CheckoutMath::Cash, CheckoutMath::moneyCents(typed.toDouble()), {}};
        } else if (way == 2) {
            steps << QStringLiteral("F2");
            meant = {RandomDay::Meant::OneTender, CheckoutMath::BankCard, 0, {}};
        } else if (way == 3 && amount >= 0.02) {
            const QString part = money(between(1, int(amount * 100) - 1) / 100.0);
            // Two rows already (the short balance's question chose them): as they are.
            if (!twoRows(checkout)) {
                steps << QStringLiteral("F4+") << QStringLiteral("1:") + part;
                meant = {RandomDay::Meant::Split, 0, CheckoutMath::moneyCents(part.toDouble()), {}};
            }
        } else if (way == 4 && single() && member && (balance <= 0 || more(50)) && amount >= 0.01) {
            // Paid short: the rest goes onto the member's account, as the question offers.
            const QString typed = money(between(0, int(amount * 100) - 1) / 100.0);
            steps << QStringLiteral("F1") << QStringLiteral("现金:") + typed;
            meant = {RandomDay::Meant::Typed, CheckoutMath::Cash, CheckoutMath::moneyCents(typed.toDouble()), {}};
            owedMeant = true;
        }
        // Further afield: the customer's payment code for the whole.
        const bool wantCode = more(12);
        const bool alipay = wantCode && m_more.bounded(2) == 0;
        // The wallets a till takes (the chain till's dialog has none).
        auto *wallet = wantCode ? checkout->findChild<QPushButton *>(alipay ? QStringLiteral("pb_alipay")
                                                                            : QStringLiteral("pb_wechatpay"))
                                : nullptr;
        const bool byCode = wallet && wallet->isVisible() && wallet->isEnabled();
        if (byCode) {
            steps = QStringList{alipay ? QStringLiteral("c:pb_alipay") : QStringLiteral("c:pb_wechatpay")};
            meant = {RandomDay::Meant::OneTender, alipay ? CheckoutMath::Alipay : CheckoutMath::WeChatPay, 0, {}};
            owedMeant = false;
        }
        QStringList done;
        const QString undone = cashierSteps(checkout.data(), steps, done);
        if (!undone.isEmpty()) {
            QTest::keyClick(checkout.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return checkout.isNull(); }, 5000);
            return undone;
        }
        steps = done;
        meant.what = steps.join(QLatin1Char(' '));
        RandomDay::Screen screen = RandomDay::screenOf(readScreen(checkout));
        did(QStringLiteral("settle %1 due %2: %3 Space (rows %4)")
                       .arg(member ? text(m_sale, "clientName") + QStringLiteral("'s bill (balance ") + text(m_sale, "lbl_balance") + ")"
                                   : QStringLiteral("a guest's bill"),
                            due,
                            steps.isEmpty() ? QStringLiteral("as proposed") : steps.join(' '), screen.text));
        // The step does what it meant: a bill booked with other tenders than the ones typed
        // breaks it (one the dialog refuses is settled as the dialog proposes).
        QString unmeant = RandomDay::unmeant(meant, screen);
        // Further afield: the back office away while a bill settled as proposed is saved.
        if (!byCode && steps.isEmpty() && m_coupon.isEmpty() && screen.rows.stored == 0 && single() && more(10))
            return both(unmeant, more(40) ? crashThrough(checkout, screen, owedMeant) : keepThrough(checkout, screen, owedMeant));
        if (byCode)
            unmeant = both(unmeant, payByCode(checkout, alipay));
        else
            QTest::keyClick(keysInDialog(checkout), Qt::Key_Space);
        if (!WidgetDriver::waitFor([&] { return checkout.isNull(); }, 10000) && !steps.isEmpty()) {
            unmeant.clear();
            // Refused as typed (a member's account that may not owe more, a short balance):
            // the cashier takes the tenders the dialog proposes.
            did(QStringLiteral("refused (%1); settled as proposed").arg(shown()));
            m_bannerMark = m_till.dialogs.banners.size();
            if (checkout)
                QTest::keyClick(checkout.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return checkout.isNull(); }, 5000);
            key(Qt::Key_Space);
            checkout = m_sale->findChild<Checkout *>();
            if (!checkout)
                return QStringLiteral("no settlement dialog the second time (%1)").arg(shown());
            settleRequests();
            answerShortBalance();
            screen = RandomDay::screenOf(readScreen(checkout));
            owedMeant = false;
            did(QStringLiteral("rows %1").arg(screen.text));
            QTest::keyClick(keysInDialog(checkout), Qt::Key_Space);
            WidgetDriver::waitFor([&] { return checkout.isNull(); }, 10000);
        }
        if (checkout) {
            const QString why = QStringLiteral("the settlement stayed open (%1)").arg(shown());
            if (checkout) {
                QTest::keyClick(checkout.data(), Qt::Key_Escape);
                WidgetDriver::waitFor([&] { return checkout.isNull(); }, 5000);
            }
            return why;
        }
        settleRequests();
        if (count(QStringLiteral("SELECT count(*) FROM sale_bill")) != before + 1)
            return both(QStringLiteral("the settled bill was not booked (%1)").arg(shown()), couponBooked(false));
        m_want.clear();
        const QVariantList booked = FilePeek(m_till.officeDb()).rows(
            QStringLiteral("SELECT sale_no, bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1")).value(0);
        did(QStringLiteral("booked %1").arg(booked.value(0).toString()));
        bookedLast(booked);
        // A member's bill left owing: the one her top-up and its return may follow.
        m_owingSaleNo.clear();
        if (const QJsonObject bill = jsonOf(booked.value(1)); !bill.value(QStringLiteral("ClientId")).toString().isEmpty()
            && RandomDay::bookedCents(bill, wire::SaleDocument.amountKey) > RandomDay::bookedCents(bill, "ReceAmt"))
            m_owingSaleNo = booked.value(0).toString();
        QStringList faults = m_tally.sale(booked.value(0).toString(), screen, jsonOf(booked.value(1)), owedMeant);
        if (!unmeant.isEmpty())
            faults.prepend(unmeant + QStringLiteral(", and it was booked so"));
        if (const QString used = couponBooked(true); !used.isEmpty())
            faults << used;
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }

    void emptyCart()
    {
        auto *table = WidgetDriver::findIn<QTableView>(m_sale, "selectedProduct");
        for (int tries = 0; cartLines() > 0 && tries < 50; ++tries) {
            table->setCurrentIndex(table->model()->index(0, 0));
            WidgetDriver::click(m_sale, "deleteSelectBtn");
            settleRequests();
        }
        m_want.clear();
    }

    QString park()
    {
        if (m_parked || cartLines() > 0)
            return sale();
        ++kinds[QStringLiteral("park")];
        // Now and then the bill parked holds a gift line: three milk boxes, buy 2 get 1.
        if (more(35))
            note(scanProduct(Milk, 3));
        note(scanSome());
        if (cartLines() == 0)
            return QString();
        if (chance(30))
            billDiscount();
        const QList<RandomDay::CartRow> parking = cart();
        did(QStringLiteral("F8 parks the bill"));
        key(Qt::Key_F8);
        settleRequests();
        if (cartLines() != 0)
            return QStringLiteral("the bill was not parked (%1)").arg(shown());
        m_parked = true;
        m_parkedCart = parking;
        m_parkedWant = m_want;
        m_want.clear();
        return QString();
    }

    // A top-up of a member drawn at random, or of the one given.
    QString topUp(const Member *given = nullptr)
    {
        if (!single() || cartLines() > 0)
            return given ? QString() : sale();
        ++kinds[QStringLiteral("top-up")];
        QList<Member> all = members();
        const Member member = given ? *given : pick(all);
        const QString problem = putMember(member);
        if (!problem.isEmpty())
            return problem;
        const int receivesBefore = count(QStringLiteral("SELECT count(*) FROM client_receive"));
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(m_sale, "pb_topup"), Qt::LeftButton);
        QPointer<ClientPayForm> form = m_sale->findChild<ClientPayForm *>();
        if (!form)
            return QStringLiteral("no top-up window");
        const QString amount = QString::number(between(1, 20) * 10);
        const QString gift = chance(40) ? QString::number(between(1, 5)) : QString();
        const bool card = chance(30);
        did(QStringLiteral("top-up %1%2%3").arg(amount, gift.isEmpty() ? QString() : " gift " + gift,
                                                       card ? QStringLiteral(" by card") : QString()));
        // Keys into the top-up window, wherever a notice that came up meanwhile left them.
        if (card)
            QTest::keyClick(keysInDialog(form), Qt::Key_F2);
        const auto type = [&](const char *name, const QString &value) {
            auto *edit = form->findChild<QLineEdit *>(QLatin1String(name));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, value);
        };
        type("tx_balance", amount);
        if (!gift.isEmpty())
            type("tx_giving", gift);
        QTest::keyClick(keysInDialog(form), Qt::Key_Return);
        if (!WidgetDriver::waitFor([&] { return form.isNull(); }, 10000)) {
            const QString why = QStringLiteral("the top-up window stayed open (%1)").arg(shown());
            if (form)
                QTest::keyClick(keysIn(form), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return form.isNull(); }, 5000);
            return why;
        }
        dropMember();
        settleRequests();
        if (count(QStringLiteral("SELECT count(*) FROM client_receive")) != receivesBefore + 1)
            return QStringLiteral("the top-up was not booked (%1)").arg(shown());
        const QVariantList booked = FilePeek(m_till.officeDb()).rows(
            QStringLiteral("SELECT (amt_cur_receive_cents / 100.0), (fav_amt_cents / 100.0), top_up_type FROM client_receive ORDER BY rowid DESC LIMIT 1")).value(0);
        double after = 0;
        for (const Member &m : members())
            if (m.id == member.id)
                after = m.balance;
        using CheckoutMath::moneyCents;
        const QStringList faults = m_tally.topUp(moneyCents(amount.toDouble()), moneyCents(gift.toDouble()), card,
                                                 moneyCents(booked.value(0).toDouble()), moneyCents(booked.value(1).toDouble()),
                                                 booked.value(2).toInt(), moneyCents(member.balance), moneyCents(after));
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }

    // ---- returns ----

    // Sets each row's count; 0 takes the row off.
    void returnCounts(AddSaleReturnBySale *window, const QList<double> &counts)
    {
        auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        const QAbstractItemModel *lines = table->model();
        for (int row = counts.size() - 1; row >= 0; --row) {
            const double shown = lines->index(row, 4).data().toString().toDouble();
            const double wanted = counts.at(row);
            if (qAbs(wanted - shown) < 0.0005)
                continue;
            const QRect cell = table->visualRect(lines->index(row, 4));
            if (wanted == 0) {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                table->setCurrentIndex(lines->index(row, 0));
                QTest::keyClick(scan, Qt::Key_Delete);
                continue;
            }
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            auto *editor = window->findChild<SaleEditProduct *>();
            if (!editor)
                continue;
            WidgetDriver::typeInto(editor, "count", QString::number(wanted));
            QTest::keyClick(editor, Qt::Key_Return);
            WidgetDriver::waitFor([&] { return !window->findChild<SaleEditProduct *>(); }, 5000);
        }
    }

    // The refund dialog: a random way through its tenders; where the dialog refuses it, the
    // tenders it proposes.
    QString refund(QPointer<AddSaleReturnBySale> window, bool member, const QString &saleNo = QString())
    {
        const int before = count(QStringLiteral("SELECT count(*) FROM sale_return"));
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        QTest::keyClick(scan, Qt::Key_Space);
        QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
        if (!dialog)
            return QStringLiteral("no refund dialog (%1)").arg(shown());
        if (m_pickInDialog) {
            pickInDialog(dialog, window);
            member = member || !m_picked.id.isEmpty();
        }
        const QString proposed = readScreen(dialog).rows;
        const double due = text(dialog, "FAReceAmt").toDouble();
        // The refund lowered in the return window: the dialog asks what the window showed
        // (rounded by the store's rounding where it rounds).
        if (m_lowered && m_fraction == 1 && CheckoutMath::moneyCents(due) != m_loweredTo)
            note(QStringLiteral("the return window showed %1 to refund, the refund dialog asks %2")
                     .arg(money(m_loweredTo / 100.0), money(due)));
        QStringList steps;
        RandomDay::Meant meant;
        bool owedMeant = false;
        const int way = draw().bounded(5);
        if (way == 1) {
            steps << QStringLiteral("F1");
            meant = {RandomDay::Meant::OneTender, CheckoutMath::Cash, 0, {}};
        } else if (way == 2) {
            steps << QStringLiteral("F2");
            meant = {RandomDay::Meant::OneTender, CheckoutMath::BankCard, 0, {}};
        } else if (way == 3) {
            const QString typed = money(due + between(1, 2000) / 100.0);
            steps << QStringLiteral("F1") << QStringLiteral("现金:") + typed;
            meant = {RandomDay::Meant::Typed, CheckoutMath::Cash, CheckoutMath::moneyCents(typed.toDouble()), {}};
        } else if (way == 4 && member && single() && due >= 0.01) {
            const QString typed = money(between(0, int(due * 100) - 1) / 100.0);
            steps << QStringLiteral("F1") << QStringLiteral("现金:") + typed;
            meant = {RandomDay::Meant::Typed, CheckoutMath::Cash, CheckoutMath::moneyCents(typed.toDouble()), {}};
            owedMeant = true;
        }
        // Further afield, a member's refund to stored value (F3) for the whole or typed short
        // onto the account; two tenders (F4) with the first typed; an exact amount in cash.
        if (more(35)) {
            steps.clear();
            meant = RandomDay::Meant();
            owedMeant = false;
            const int dueCents = int(CheckoutMath::moneyCents(due));
            const int other = m_more.bounded(4);
            if (other == 0 && single() && member) {
                steps << QStringLiteral("F3");
                meant = {RandomDay::Meant::OneTender, CheckoutMath::ValueCard, 0, {}};
            } else if (other == 1 && single() && member && dueCents >= 1) {
                const QString typed = money(moreBetween(0, dueCents - 1) / 100.0);
                steps << QStringLiteral("F3") << QStringLiteral("储值卡:") + typed;
                meant = {RandomDay::Meant::Typed, CheckoutMath::ValueCard, CheckoutMath::moneyCents(typed.toDouble()), {}};
                owedMeant = true;
            } else if (other == 2 && dueCents >= 2) {
                const QString typed = money(moreBetween(1, dueCents - 1) / 100.0);
                if (!twoRows(dialog)) {
                    // Two tenders, the first typed.
                    steps << QStringLiteral("F4+") << QStringLiteral("1:") + typed;
                    meant = {RandomDay::Meant::Split, 0, CheckoutMath::moneyCents(typed.toDouble()), {}};
                }
            } else {
                steps << QStringLiteral("F1") << QStringLiteral("现金:") + money(due);
                meant = {RandomDay::Meant::Typed, CheckoutMath::Cash, CheckoutMath::moneyCents(due), {}};
            }
        }
        // A bill of a member who owes on another comes back with nothing paid out: all of it
        // onto her account (F1, the cash row emptied to 0, Space, 记入余额).
        if (m_wholeOntoAccount && member && single()) {
            steps = QStringList{QStringLiteral("F1"), QStringLiteral("现金:0.00")};
            meant = {RandomDay::Meant::Typed, CheckoutMath::Cash, 0, {}};
            owedMeant = true;
        }
        // A return to be kept is refunded as the dialog proposes: one it refuses is no return
        // to keep.
        if (m_keepReturn) {
            steps.clear();
            meant = RandomDay::Meant();
            owedMeant = false;
        }
        QStringList done;
        const QString undone = cashierSteps(dialog.data(), steps, done);
        if (!undone.isEmpty()) {
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return dialog.isNull(); }, 5000);
            QTest::keyClick(scan, Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return window.isNull(); }, 5000);
            return undone;
        }
        steps = done;
        meant.what = steps.join(QLatin1Char(' '));
        meant.accountTakesRest = member;
        RandomDay::Screen screen = RandomDay::screenOf(readScreen(dialog));
        // One tender for the whole of a member's bill: what it owed or took from the account
        // goes back there, the tender gives the rest.
        if (meant.kind == RandomDay::Meant::OneTender && screen.rows.sum() < screen.due && member)
            owedMeant = true;
        bool proposedTenders = steps.isEmpty();
        did(QStringLiteral("refund due %1 (proposed %2): %3 (rows %4)")
                       .arg(money(due), proposed, steps.isEmpty() ? QStringLiteral("as proposed") : steps.join(' '),
                            screen.text));
        QString unmeant = RandomDay::unmeant(meant, screen);
        // The members' accounts as the return is booked: what a member owes then.
        const QList<Member> accounts = members();
        if (m_keepReturn)
            return both(unmeant, keepRefund(window, dialog, screen, owedMeant, proposedTenders));
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
        if (!WidgetDriver::waitFor([&] { return window.isNull(); }, 10000) && !steps.isEmpty()) {
            unmeant.clear();
            did(QStringLiteral("refused (%1); settled as proposed").arg(shown()));
            m_bannerMark = m_till.dialogs.banners.size();
            acknowledgeTips();
            if (dialog)
                QTest::keyClick(dialog.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return dialog.isNull(); }, 5000);
            QTest::keyClick(scan, Qt::Key_Space);
            dialog = window->findChild<SaleReturnCheckOut *>();
            if (!dialog)
                return QStringLiteral("no refund dialog the second time (%1)").arg(shown());
            screen = RandomDay::screenOf(readScreen(dialog));
            proposedTenders = true;
            owedMeant = false;
            did(QStringLiteral("rows %1").arg(screen.text));
            QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
            WidgetDriver::waitFor([&] { return window.isNull(); }, 10000);
        }
        if (window) {
            const QString why = QStringLiteral("the return was not settled (%1)").arg(shown());
            acknowledgeTips();
            if (dialog)
                QTest::keyClick(dialog.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return dialog.isNull(); }, 5000);
            if (window)
                QTest::keyClick(scan, Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return window.isNull(); }, 5000);
            return why;
        }
        settleRequests();
        if (count(QStringLiteral("SELECT count(*) FROM sale_return")) != before + 1)
            return QStringLiteral("the settled return was not booked (%1)").arg(shown());
        FilePeek db(m_till.officeDb());
        const QVariantList booked =
            db.rows(QStringLiteral("SELECT return_no, return_json FROM sale_return ORDER BY rowid DESC LIMIT 1")).value(0);
        QJsonObject document = jsonOf(booked.value(1));
        document.insert(QStringLiteral("ReturnNo"), booked.value(0).toString());
        did(QStringLiteral("booked %1").arg(booked.value(0).toString()));
        QStringList faults = m_tally.refund(saleNo, screen, document, owedMeant, allBack(saleNo), proposedTenders, m_lowered,
                                            owes(accounts, document));
        // The booked return says the refund it gave: its discount keys and its refund agree.
        if (m_ownDiscount && qAbs(RandomDay::bookedCents(document, "DiscountAmt") - m_loweredTo) > shownSlack())
            faults << QStringLiteral("return %1 booked with \"DiscountAmt\" %2 (\"FavAmt\" %3, \"DiscountRate\" %4) beside "
                                     "the %5 the return window gave back")
                          .arg(booked.value(0).toString(), money(RandomDay::bookedCents(document, "DiscountAmt") / 100.0),
                               money(RandomDay::bookedCents(document, "FavAmt") / 100.0),
                               document.value(QStringLiteral("DiscountRate")).toVariant().toString(),
                               money(m_loweredTo / 100.0));
        if (!unmeant.isEmpty())
            faults.prepend(unmeant + QStringLiteral(", and it was booked so"));
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }

    // Whether a bill has no goods left to return.
    bool allBack(const QString &saleNo)
    {
        return !saleNo.isEmpty()
            && FilePeek(m_till.officeDb())
                       .value(QStringLiteral("SELECT COALESCE(sum(l.no_return_count), 0) FROM sale_line l JOIN sale_bill b"
                                             " ON b.sale_id = l.sale_id WHERE b.sale_no = ? AND b.contact_id = ?"),
                              {saleNo, m_store})
                       .toDouble()
                < 0.0005;
    }
    // What the member of a document owed on her account as the accounts were read (-1: a
    // guest's, or a member the day does not list).
    static qint64 owes(const QList<Member> &accounts, const QJsonObject &document)
    {
        const QString id = document.value(QStringLiteral("ClientId")).toString();
        for (const Member &m : accounts)
            if (!id.isEmpty() && m.id == id)
                return qMax<qint64>(0, -CheckoutMath::moneyCents(m.balance));
        return -1;
    }

    // A return against a booked bill: one with goods left drawn at random, or the one given
    // (nothing when it has none left).
    QString returnBill(const QString &given = QString())
    {
        if (cartLines() > 0)
            return given.isEmpty() ? sale() : QString();
        QList<QVariantList> open = FilePeek(m_till.officeDb()).rows(
            QStringLiteral("SELECT b.sale_no, b.client_id FROM sale_bill b WHERE b.contact_id = ?"
                           " AND (SELECT sum(no_return_count) FROM sale_line l WHERE l.sale_id = b.sale_id) > 0.0005"
                           " ORDER BY b.rowid"),
            {m_store});
        if (!given.isEmpty()) {
            QList<QVariantList> that;
            for (const QVariantList &b : open)
                if (b.at(0).toString() == given)
                    that << b;
            if (that.isEmpty())
                return QString();
            open = that;
        }
        if (open.isEmpty())
            return sale();
        ++kinds[QStringLiteral("return")];
        const QVariantList bill = pick(open);
        did(QStringLiteral("F7, bill %1 (%2)").arg(bill.at(0).toString(), bill.at(1).toString().isEmpty()
                                                                              ? QStringLiteral("a guest's")
                                                                              : QStringLiteral("a member's")));
        QPointer<AddSaleReturnBySale> window = ReturnWindow::open(m_sale);
        if (!window)
            return QStringLiteral("F7 opened no return window");
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        QTest::keyClicks(scan, bill.at(0).toString());
        QTest::keyClick(scan, Qt::Key_Return);
        settleRequests();
        auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
        const QAbstractItemModel *lines = table->model();
        if (!WidgetDriver::waitFor([&] { return !lines->index(0, 10).data().toString().isEmpty(); }, 10000)) {
            const QString why = QStringLiteral("bill %1 did not open in the return window (%2)")
                                    .arg(bill.at(0).toString(), shown());
            QTest::keyClick(scan, Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return window.isNull(); }, 5000);
            return why;
        }
        acknowledgeTips();
        QList<double> counts;
        QStringList shownCounts;
        for (int row = 0; !lines->index(row, 10).data().toString().isEmpty(); ++row) {
            const double left = lines->index(row, 4).data().toString().toDouble();
            shownCounts << lines->index(row, 4).data().toString();
            counts << left;
        }
        const bool whole = m_wholeOntoAccount || chance(40);
        if (!whole) {
            bool any = false;
            for (double &c : counts) {
                const bool pieces = qAbs(c - qRound(c)) < 0.0005;
                if (chance(35))
                    c = 0;
                else if (pieces && c > 1)
                    c = between(1, qRound(c));
                any = any || c > 0;
            }
            if (!any)
                counts[int(draw().bounded(quint32(counts.size())))] = counts.isEmpty() ? 0 : 1;
            for (int i = 0; i < counts.size(); ++i)
                if (counts[i] > shownCounts[i].toDouble())
                    counts[i] = shownCounts[i].toDouble();
        }
        QStringList wanted;
        for (double c : counts)
            wanted << QString::number(c);
        did(QStringLiteral("the bill shows %1, returns %2").arg(shownCounts.join(','), wanted.join(',')));
        if (!whole)
            returnCounts(window, counts);
        m_lowered = false;
        m_ownDiscount = false;
        m_pickInDialog = false;
        if (!m_wholeOntoAccount && more(30))
            note(lowerReturn(window));
        const QString saleNo = bill.at(0).toString();
        if (!m_tally.knows(saleNo)) {
            FilePeek db(m_till.officeDb());
            const QVariantList sold = db.rows(QStringLiteral("SELECT sale_id, bill_json FROM sale_bill"
                                                             " WHERE sale_no = ? AND contact_id = ?"),
                                              {saleNo, m_store})
                                          .value(0);
            QList<QJsonObject> earlier;
            for (const QVariantList &r : db.rows(QStringLiteral("SELECT return_no, return_json FROM sale_return"
                                                                " WHERE sale_id = ? ORDER BY rowid"),
                                                 {sold.value(0)})) {
                QJsonObject document = jsonOf(r.value(1));
                document.insert(QStringLiteral("ReturnNo"), r.value(0).toString());
                earlier << document;
            }
            m_tally.knowBill(saleNo, jsonOf(sold.value(1)), !bill.at(1).toString().isEmpty(), earlier);
        }
        return refund(window, !bill.at(1).toString().isEmpty(), saleNo);
    }

    QString freeReturn()
    {
        if (cartLines() > 0)
            return sale();
        ++kinds[QStringLiteral("free return")];
        QPointer<AddSaleReturnBySale> window = ReturnWindow::open(m_sale);
        if (!window)
            return QStringLiteral("F7 opened no return window");
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        bool member = false;
        QTest::keyClick(scan, Qt::Key_F1);   // not against a bill
        if (chance(50)) {
            const Member m = pick(members());
            auto *box = WidgetDriver::findIn<QLineEdit>(window, "scanClient");
            QTest::keyClicks(box, m.code);
            QTest::keyClick(box, Qt::Key_Return);
            settleRequests();
            member = true;
            did(QStringLiteral("free return for member %1").arg(m.code));
        } else {
            did(QStringLiteral("free return"));
        }
        m_lowered = false;
        m_ownDiscount = false;
        m_picked = Member();
        m_pickInDialog = !member && single() && more(40);
        const QAbstractItemModel *lines = WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model();
        const auto rows = [lines] {
            int n = 0;
            while (!lines->index(n, 10).data().toString().isEmpty())
                ++n;
            return n;
        };
        const int kinds = between(1, 2);
        for (int i = 0; i < kinds; ++i) {
            const Product &p = Products[draw().bounded(12)];   // the packed ones
            did(QStringLiteral("scan %1 (%2)").arg(QLatin1String(p.code), QLatin1String(p.name)));
            const int before = rows();
            scan->setFocus();
            scan->clear();
            QTest::keyClicks(scan, QLatin1String(p.code));
            QTest::keyClick(scan, Qt::Key_Return);
            settleRequests();
            WidgetDriver::waitFor([&] { return rows() > before; }, 3000);
        }
        scan->clear();
        if (lines->index(0, 10).data().toString().isEmpty()) {
            QTest::keyClick(scan, Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return window.isNull(); }, 5000);
            return QStringLiteral("no line on the free return (%1)").arg(shown());
        }
        const int returnsBefore = count(QStringLiteral("SELECT count(*) FROM sale_return"));
        const QString problem = refund(window, member);
        return both(problem, pickedBooked(returnsBefore));
    }

    // ---- the handover ----

    QString handOver()
    {
        if (cartLines() > 0)
            return sale();
        ++kinds[QStringLiteral("handover")];
        // Further afield: a bill still kept as the handover screen opens (the office takes
        // everything but the counter's bills). Either the office stays so through the handover:
        // the counter says the bill is kept and hands over without it, and the bill is booked
        // after, into the next period, once. Or the office is back before Return: the bill is
        // booked as the shift is handed over, and the handover counts it.
        // Further afield: a return the counter keeps (the office away as it is saved) lands
        // after the handover, into the next period.
        if (more(15))
            if (const QString owing = returnableBill(); !owing.isEmpty())
                return keptReturnOverHandover(owing);
        if (!more(20))
            return handOverSteps(nullptr);
        KeptBill kept;
        kept.way = m_more.bounded(2) == 0 ? KeptBill::Handed : KeptBill::Landed;
        officeRules(true);
        if (const QString problem = keepCola(&kept.screen); !problem.isEmpty()) {
            officeRules(false);
            return problem;
        }
        kept.mark = lastBillRow();
        const int confirms = m_till.dialogs.confirms.size();
        QStringList faults;
        if (const QString problem = handOverSteps(&kept); !problem.isEmpty())
            faults << problem;
        officeRules(false);
        bool told = false;
        for (int i = confirms; i < m_till.dialogs.confirms.size(); ++i)
            told = told || m_till.dialogs.confirms.at(i).startsWith(QStringLiteral("还有1张单据未上传到后台"));
        if (kept.way == KeptBill::Handed) {
            if (!told)
                faults << QStringLiteral("the handover did not say a bill was still kept (%1)").arg(shown());
            if (const QString problem = bookedOnce(kept.mark, kept.screen, false, QStringLiteral("the bill kept over the handover"));
                !problem.isEmpty())
                faults << problem;
        } else if (told) {
            faults << QStringLiteral("the handover said a bill was still kept after the office took it");
        }
        return faults.join(QStringLiteral("; "));
    }

    // A bill kept as the handover screen opens (see handOver()): kept over the handover, or
    // sent as the shift is handed over; what its dialog showed, and the office's last bill
    // before it.
    struct KeptBill {
        enum Way { Handed, Landed } way = Handed;
        RandomDay::Screen screen;
        qint64 mark = 0;
    };

    // Esc, Return: the handover, with the bill kept as the screen opens where there is one.
    QString handOverSteps(const KeptBill *kept, bool closing = false)
    {
        key(Qt::Key_Escape);
        QPointer<UserShift> shift = m_sale->findChild<UserShift *>();
        if (!shift)
            return QStringLiteral("Esc opened no handover screen (%1)").arg(shown());
        settleRequests();
        if (kept && kept->way == KeptBill::Landed) {
            did(QStringLiteral("the office takes the counter's bills again"));
            officeRules(false);
        }
        const bool acknowledged = closing || chance(70);
        if (!acknowledged)
            m_till.dialogs.queueAlertAnswer(0);
        did(QStringLiteral("Esc, Return hands over; the box %1").arg(acknowledged ? "acknowledged" : "closed by Esc"));
        const int restartsBefore = m_till.home.restarts();
        const int handoversBefore = count(QStringLiteral("SELECT count(*) FROM shift_handover"));
        shift->setFocus();
        QTest::keyClick(shift.data(), Qt::Key_Return);
        settleRequests();
        QStringList faults;
        // The kept bill's office takes bills again once the handover is made; where it took
        // them before, the bill went as the shift was handed over, into this period.
        if (kept && kept->way == KeptBill::Handed)
            officeRules(false);
        // A return kept over the handover: the office takes it again once the handover is
        // made (the accounts as they stand before it lands).
        if (m_keptDropped) {
            m_accountsAtLanding = members();
            did(QStringLiteral("the office takes the kept return"));
            restoreOffice();
        }
        if (kept && kept->way == KeptBill::Landed)
            if (const QString problem = bookedOnce(kept->mark, kept->screen, false,
                                                   QStringLiteral("the bill sent as the shift is handed over"));
                !problem.isEmpty())
                faults << problem;
        const bool handedOver = count(QStringLiteral("SELECT count(*) FROM shift_handover")) == handoversBefore + 1;
        if (handedOver) {
            m_lastSaleNo.clear();   // the next period has no bill yet
            m_handedOverAt = documents();
        }
        if (handedOver)
            faults << m_tally.handover(jsonOf(FilePeek(m_till.officeDb())
                                                 .value(QStringLiteral("SELECT figures_json FROM shift_handover ORDER BY rowid DESC LIMIT 1"))));
        const QString tallied = faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
        if (!acknowledged && chance(60)) {
            // What the cashier could still do on the window left up, if one is. A program
            // that has asked to start again has ended: here only its windows stay behind.
            if (shift)
                QTest::keyClick(shift.data(), Qt::Key_Escape);
            settleRequests();
            QLineEdit *field = m_sale ? barcode() : nullptr;
            if (m_till.home.restarts() > restartsBefore) {
                did(QStringLiteral("the program ends to start again"));
                return both(tallied, restart());
            }
            if (!field || !field->isVisible() || !field->isEnabled()) {
                did(QStringLiteral("no window left to sell on"));
                return both(tallied, restart());
            }
            did(QStringLiteral("then a cola on the window left up"));
            SellingCounter::scan(QStringLiteral("6901234567892"));
            settleRequests();
            if (cartLines() > 0) {
                key(Qt::Key_Space);
                if (QPointer<Checkout> checkout = m_sale->findChild<Checkout *>()) {
                    QTest::keyClick(keysInDialog(checkout), Qt::Key_Space);
                    WidgetDriver::waitFor([&] { return checkout.isNull(); }, 10000);
                    if (checkout)
                        QTest::keyClick(checkout.data(), Qt::Key_Escape);
                }
                settleRequests();
            }
        }
        return both(tallied, restart());
    }

    // The program starts again, as after the handover: a new selling window opens the next
    // login period. A bill parked before stays parked at the office.
    QString restart()
    {
        m_want.clear();
        if (more(50)) {
            newSettings(m_store);
            did(QStringLiteral("the store's settings now: ") + m_settings);
        }
        delete AppProperty::MainWin;
        AppProperty::MainWin = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppProperty::TICKETLIST.clear();
        TestSeam<SaleTimers>::hold(SaleTimers::FirstLoginHelp);
        m_sale = new Sale;
        AppProperty::MainWin = m_sale.data();
        m_sale->show();
        QApplication::setActiveWindow(m_sale);
        settleRequests();
        did(QStringLiteral("the program starts again"));
        if (!QTest::qWaitForWindowActive(m_sale))
            return QStringLiteral("no selling window after the handover");
        return QString();
    }

    // ---- further afield, the second round: ways the day took none of before ----

    // A member's bill left owing, her top-up, and the bill back after it.
    QString topUpThenReturn()
    {
        const QString saleNo = m_owingSaleNo;
        m_owingSaleNo.clear();
        const QString id = FilePeek(m_till.officeDb())
                               .value(QStringLiteral("SELECT client_id FROM sale_bill WHERE sale_no = ? AND contact_id = ?"),
                                      {saleNo, m_store})
                               .toString();
        Member owing;
        for (const Member &m : members())
            if (m.id == id)
                owing = m;
        if (owing.id.isEmpty())
            return QString();
        did(QStringLiteral("%1 left %2 owing; she tops up before it comes back").arg(owing.code, saleNo));
        Drawing further(this);
        if (const QString problem = topUp(&owing); !problem.isEmpty())
            return problem;
        return returnBill(saleNo);
    }

    // A bill of a member who owes on another bill of hers, back whole and all of it onto her
    // account: it pays her debt whichever bill the debt is on, and only the rest is stored
    // value given back. Where no member owes so, a return as the day draws it.
    QString returnOntoDebtElsewhere()
    {
        if (cartLines() > 0)
            return returnBill();
        FilePeek peek(m_till.officeDb());
        const QList<QVariantList> bills = peek.rows(
            QStringLiteral("SELECT b.sale_no, c.client_code FROM sale_bill b JOIN client c ON c.client_id = b.client_id"
                           " AND c.contact_id = b.contact_id WHERE b.contact_id = ? AND (c.pre_amt_cents - c.rece_amt_cents) / 100.0 < -0.005"
                           " AND (SELECT sum(no_return_count) FROM sale_line l WHERE l.sale_id = b.sale_id) > 0.0005"
                           " AND EXISTS (SELECT 1 FROM sale_bill o WHERE o.contact_id = b.contact_id"
                           " AND o.client_id = b.client_id AND o.sale_id <> b.sale_id"
                           " AND (o.fa_rece_amt_cents / 100.0) - %1 > 0.005)"
                           " ORDER BY b.rowid")
                .arg(peek.json(QStringLiteral("o.bill_json"))),
            {m_store, peek.jsonKey("ReceAmt")});
        if (bills.isEmpty())
            return returnBill();
        const QVariantList bill = bills.at(int(m_more.bounded(quint32(bills.size()))));
        ++kinds[QStringLiteral("return onto a debt elsewhere")];
        did(QStringLiteral("%1 owes on another bill; %2 comes back whole onto her account")
                .arg(bill.at(1).toString(), bill.at(0).toString()));
        Drawing further(this);
        m_wholeOntoAccount = true;
        const QString problem = returnBill(bill.at(0).toString());
        m_wholeOntoAccount = false;
        return problem;
    }

    // A bill with goods left to return, a member's left owing where there is one; empty when
    // none has goods left.
    QString returnableBill()
    {
        QStringList any, owing;
        for (const QVariantList &b : FilePeek(m_till.officeDb())
                 .rows(QStringLiteral("SELECT b.sale_no, b.client_id, b.bill_json FROM sale_bill b WHERE b.contact_id = ?"
                                      " AND (SELECT sum(no_return_count) FROM sale_line l WHERE l.sale_id = b.sale_id) > 0.0005"
                                      " ORDER BY b.rowid"),
                       {m_store})) {
            any << b.at(0).toString();
            const QJsonObject bill = jsonOf(b.at(2));
            if (!b.at(1).toString().isEmpty()
                && RandomDay::bookedCents(bill, wire::SaleDocument.amountKey) > RandomDay::bookedCents(bill, "ReceAmt"))
                owing << b.at(0).toString();
        }
        const QStringList &from = owing.isEmpty() ? any : owing;
        return from.isEmpty() ? QString() : from.at(int(m_more.bounded(quint32(from.size()))));
    }

    // A return kept by the counter: saved while the office is away, kept (保留待传), then not
    // taken by the office until the handover is made (the counter takes no other return of
    // its bill meanwhile). It lands in the next period, once, as its dialog showed; what it
    // puts on the member's account clears what she still owes then.
    QString keptReturnOverHandover(const QString &saleNo)
    {
        QStringList faults;
        {
            Drawing further(this);
            m_keepReturn = true;
            m_kept = KeptReturn();
            const QString problem = returnBill(saleNo);
            m_keepReturn = false;
            if (!problem.isEmpty() || m_kept.key.isEmpty()) {
                restoreOffice();
                return problem;
            }
        }
        const int confirms = m_till.dialogs.confirms.size();
        faults << handOverSteps(nullptr);
        bool told = false;
        for (int i = confirms; i < m_till.dialogs.confirms.size(); ++i)
            told = told
                || (m_till.dialogs.confirms.at(i).startsWith(QStringLiteral("还有"))
                    && m_till.dialogs.confirms.at(i).contains(QStringLiteral("张单据未上传到后台")));
        if (!told)
            faults << QStringLiteral("the handover did not say a return was still kept (%1)").arg(shown());
        // The office took the counter's returns again once the handover was made: the kept one
        // lands, in the next period.
        if (m_keptDropped) {
            m_accountsAtLanding = members();
            did(QStringLiteral("the office takes the kept return"));
            restoreOffice();
        }
        faults << keptReturnLanded(saleNo, m_accountsAtLanding);
        faults.removeAll(QString());
        return faults.join(QStringLiteral("; "));
    }

    // The kept return of a bill booked once (waited for up to 20 s), as its dialog showed,
    // against the members' accounts as they stood before it landed.
    QString keptReturnLanded(const QString &saleNo, const QList<Member> &accounts)
    {
        const auto landed = [&] {
            return FilePeek(m_till.officeDb())
                .rows(QStringLiteral("SELECT return_no, return_json FROM sale_return WHERE return_json LIKE ?"),
                      {QStringLiteral("%") + m_kept.key + QStringLiteral("%")});
        };
        WidgetDriver::waitFor([&] { settleRequests(); return !landed().isEmpty(); }, 20000);
        QTest::qWait(100);
        settleRequests();
        const QList<QVariantList> rows = landed();
        if (rows.size() != 1)
            return QStringLiteral("the kept return of %1 was booked %2 times").arg(saleNo).arg(rows.size());
        QJsonObject document = jsonOf(rows.at(0).value(1));
        document.insert(QStringLiteral("ReturnNo"), rows.at(0).value(0).toString());
        did(QStringLiteral("the kept return booked as %1").arg(rows.at(0).value(0).toString()));
        const QStringList tallied = m_tally.refund(saleNo, m_kept.screen, document, m_kept.owedMeant, allBack(saleNo),
                                                   m_kept.proposed, m_kept.lowered, owes(accounts, document));
        return tallied.isEmpty() ? QString() : QStringLiteral("the tally: ") + tallied.join(QStringLiteral("; "));
    }

    // Now and then (never on a plain day) a return step keeps documents to land late.
    bool lateLanding() { return !m_plain && m_late.bounded(100) < 10; }

    // Documents kept by the counter that land after the member's others: her bill (paid
    // short onto her account where she holds nothing) and a return of one of her bills are
    // saved while the office is away and kept (保留待传); meanwhile she tops up and another
    // bill of hers comes back, booked at once. Then the office takes the kept two, in either
    // order, each booked once, as its dialog showed, against her account as it stands when
    // it lands. Where no member has two bills with goods left, a return as the day draws it.
    QString keptLandLate()
    {
        if (cartLines() > 0)
            return sale();
        QMap<QString, QStringList> billsOf;
        for (const QVariantList &b : FilePeek(m_till.officeDb())
                 .rows(QStringLiteral("SELECT b.sale_no, b.client_id FROM sale_bill b WHERE b.contact_id = ?"
                                      " AND b.client_id <> '' AND (SELECT sum(no_return_count) FROM sale_line l"
                                      " WHERE l.sale_id = b.sale_id) > 0.0005 ORDER BY b.rowid"),
                       {m_store}))
            billsOf[b.at(1).toString()] << b.at(0).toString();
        Member member;
        for (const Member &m : members())
            if (billsOf.value(m.id).size() >= 2 && (member.id.isEmpty() || m_late.bounded(2) == 0))
                member = m;
        if (member.id.isEmpty())
            return returnBill();
        ++kinds[QStringLiteral("kept documents landing late")];
        Drawing further(this);
        QStringList bills = billsOf.value(member.id);
        const QString keptBack = bills.takeAt(int(m_more.bounded(quint32(bills.size()))));
        const QString backNow = bills.at(int(m_more.bounded(quint32(bills.size()))));
        did(QStringLiteral("%1 (%2): her bill and her return of %3 kept; %4comes back before they land")
                .arg(member.code, member.name, keptBack, single() ? QStringLiteral("she tops up and ") + backNow + " "
                                                                   : backNow + QStringLiteral(" ")));
        // The counter sends what it keeps oldest first, and nothing past one that does not get
        // through: the two land in the order they were kept.
        const bool billFirst = m_more.bounded(2) == 0;
        RandomDay::Screen billScreen;
        bool owedMeant = false;
        // Her bill, kept: the bills the counter sends never arrive until its key is known.
        const auto keepBill = [&] {
            dropKept(true);
            if (const QString problem = putMember(member); !problem.isEmpty())
                return problem;
            if (const QString problem = keepMembersCola(member, &billScreen, &owedMeant); !problem.isEmpty())
                return problem;
            for (const PendingBills::State state : {PendingBills::State::Open, PendingBills::State::Waiting})
                for (const PendingBills::Entry &e : PendingBills().entries(state))
                    if (e.kind == QString::fromLatin1(PendingBills::saleKind().name))
                        m_keptSales << e.key;
            dropKept();
            return m_keptSales.size() == 1
                ? QString()
                : QStringLiteral("%1 bills kept at the counter after one was kept").arg(m_keptSales.size());
        };
        // The return of one of her bills, kept.
        const auto keepReturn = [&] {
            m_keepReturn = true;
            m_kept = KeptReturn();
            const QString problem = returnBill(keptBack);
            m_keepReturn = false;
            return !problem.isEmpty() || !m_kept.key.isEmpty()
                ? problem
                : QStringLiteral("the return of %1 was not kept (%2)").arg(keptBack, shown());
        };
        for (const auto &keep : billFirst ? QList<std::function<QString()>>{keepBill, keepReturn}
                                          : QList<std::function<QString()>>{keepReturn, keepBill})
            if (const QString problem = keep(); !problem.isEmpty()) {
                restoreOffice();
                return problem;
            }
        // Her top-up and her other bill back, booked as they are made.
        QStringList faults;
        if (single()) {
            for (const Member &m : members())
                if (m.id == member.id)
                    member = m;
            faults << topUp(&member);
        }
        faults << returnBill(backNow);
        // The office takes the kept two, one after the other: each lands in the sending round
        // after the next bill the counter saves (a guest's cola).
        const auto landBill = [&] {
            did(QStringLiteral("the office takes the kept bill"));
            m_keptSales.clear();
            dropKept();
            qint64 cola = 0;
            if (const QString problem = colaBooked(&cola); !problem.isEmpty())
                return problem;
            return bookedOnce(cola, billScreen, owedMeant, QStringLiteral("the kept bill"));
        };
        const auto landReturn = [&] {
            did(QStringLiteral("the office takes the kept return"));
            m_keptReturns.clear();
            dropKept();
            qint64 cola = 0;
            const QList<Member> accounts = members();
            if (const QString problem = colaBooked(&cola); !problem.isEmpty())
                return problem;
            return keptReturnLanded(keptBack, accounts);
        };
        if (billFirst) {
            faults << landBill();
            faults << landReturn();
        } else {
            faults << landReturn();
            faults << landBill();
        }
        restoreOffice();
        faults.removeAll(QString());
        return faults.join(QStringLiteral("; "));
    }

    // A guest's cola in cash, booked and tallied; the office's row of it.
    QString colaBooked(qint64 *row)
    {
        did(QStringLiteral("a cola in cash"));
        const qint64 mark = lastBillRow();
        RandomDay::Screen cola;
        QString problem;
        QPointer<Checkout> checkout = colaInCash(&cola, &problem);
        if (!checkout)
            return problem;
        QTest::keyClick(keysInDialog(checkout), Qt::Key_Space);
        WidgetDriver::waitFor([&] { settleRequests(); return checkout.isNull() && !billsAfter(mark).isEmpty(); }, 15000);
        if (checkout) {
            QTest::keyClick(checkout.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return checkout.isNull(); }, 5000);
            return QStringLiteral("the cola's settlement stayed open (%1)").arg(shown());
        }
        const QList<QVariantList> rows = FilePeek(m_till.officeDb())
            .rows(QStringLiteral("SELECT rowid, sale_no, bill_json FROM sale_bill WHERE rowid > ? ORDER BY rowid LIMIT 1"),
                  {mark});
        if (rows.isEmpty())
            return QStringLiteral("the cola was not booked (%1)").arg(shown());
        *row = rows.at(0).value(0).toLongLong();
        const QString saleNo = rows.at(0).value(1).toString();
        did(QStringLiteral("booked %1").arg(saleNo));
        bookedLast({saleNo, rows.at(0).value(2)});
        const QStringList faults = m_tally.sale(saleNo, cola, jsonOf(rows.at(0).value(2)), false);
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }

    // A cola on the bill of the member put on it, settled in cash while the back office is
    // away and kept. What its dialog showed and whether it left her owing (never: paying short
    // onto her account needs the office).
    QString keepMembersCola(const Member &member, RandomDay::Screen *screen, bool *owedMeant)
    {
        did(QStringLiteral("a cola on her bill, settled while the back office is away"));
        QString problem;
        QPointer<Checkout> checkout = colaInCash(screen, &problem);
        if (!checkout)
            return problem;
        // Paying short onto her account needs the office, which is away when this bill is
        // settled: the dialog refuses it (tst_checkout), so her cola is paid in cash and kept.
        Q_UNUSED(member)
        *owedMeant = false;
        problem = saveFailing(checkout);
        m_till.backOffice().setReachable(true);
        return problem.isEmpty() ? keepFailed(checkout) : problem;
    }

    // The refund dialog settled while the office is away: the save fails, the cashier leaves
    // the dialog and the window and keeps the return; the office then takes everything but it.
    QString keepRefund(QPointer<AddSaleReturnBySale> window, QPointer<SaleReturnCheckOut> dialog,
                       const RandomDay::Screen &screen, bool owedMeant, bool proposed)
    {
        const int banners = m_till.dialogs.banners.size();
        const int before = count(QStringLiteral("SELECT count(*) FROM sale_return"));
        did(QStringLiteral("the back office unreachable; the refund settled"));
        m_till.backOffice().setReachable(false);
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
        const bool failed = WidgetDriver::waitFor([&] {
            settleRequests();
            return bannerStartingSince(banners, QStringLiteral("新增销售退货失败：")) || !window;
        }, 15000);
        QStringList keys;
        for (const PendingBills::Entry &e : PendingBills().entries(PendingBills::State::Open))
            if (e.kind == QString::fromLatin1(PendingBills::returnKind().name))
                keys << e.key;
        dropReturns(keys);
        m_till.backOffice().setReachable(true);
        auto *scan = window ? WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo") : nullptr;
        if (!failed || !window || keys.size() != 1) {
            const QString why = QStringLiteral("a refund settled while the office was away %1 (%2 returns open at the counter; %3)")
                                    .arg(window ? QStringLiteral("neither failed nor ended") : QStringLiteral("ended"))
                                    .arg(keys.size())
                                    .arg(shown());
            if (dialog)
                QTest::keyClick(keysInDialog(dialog), Qt::Key_Escape);
            if (window && scan)
                QTest::keyClick(scan, Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return window.isNull(); }, 5000);
            return why;
        }
        did(QStringLiteral("the save failed; Esc, Esc keeps the return"));
        QTest::keyClick(keysInDialog(dialog), Qt::Key_Escape);
        WidgetDriver::waitFor([&] { return dialog.isNull(); }, 5000);
        const int kept = m_till.dialogs.banners.size();
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Escape);
        WidgetDriver::waitFor([&] { return window.isNull(); }, 5000);
        settleRequests();
        QStringList faults;
        if (!bannerSince(kept, QStringLiteral("本次退货已保留，将自动上传")) || window)
            faults << QStringLiteral("the return was not kept (%1)").arg(shown());
        if (count(QStringLiteral("SELECT count(*) FROM sale_return")) != before)
            faults << QStringLiteral("the return was booked while the back office was unreachable");
        if (faults.isEmpty())
            m_kept = KeptReturn{keys.first(), screen, owedMeant, proposed, m_lowered};
        return faults.join(QStringLiteral("; "));
    }

    // The office's channel with the counter's posts of the returns given lost on their way
    // (the office never sees them); everything else as the day's office has it.
    void dropReturns(const QStringList &keys)
    {
        m_keptReturns = keys;
        dropKept();
    }
    // The office's channel with the counter's posts of the kept bills and returns lost on
    // their way; everything else, the member's other documents among it, gets through.
    // With allSales every bill the counter sends is lost, as a bill is being kept whose key
    // the day does not know yet.
    void dropKept(bool allSales = false)
    {
        m_keptDropped = true;
        m_office.reset();
        EmbeddedBackOffice &office = m_till.backOffice();
        const bool bare = m_seed % 3 == 0;
        const QStringList sales = m_keptSales, returns = m_keptReturns;
        MainControl::setChannel(
            [&office, sales, returns, bare, allSales](const QString &s, const QString &m, const QString &p,
                                                     const QString &r) {
                const bool sale = m == QLatin1String(wire::SaleDocument.method),
                           back = m == QLatin1String(wire::ReturnDocument.method);
                if (sale && allSales)
                    return QString();
                for (const QString &key : sale ? sales : back ? returns : QStringList())
                    if (p.contains(key))
                        return QString();
                const QString reply = office.post(s, m, p, r);
                const bool detail = m == QLatin1String(wire::request::QuerySaleDetail.method);
                return bare && detail ? withoutRefundedKeys(reply) : reply;
            },
            [&office] { return office.isReachable(); });
    }
    // The day's office again.
    void restoreOffice()
    {
        m_keptDropped = false;
        m_keptSales.clear();
        m_keptReturns.clear();
        m_office.reset();
        usePlainChannel(m_till.backOffice());
        officeRules(false);
    }

    // The return window's own whole-bill discount, or a lower price after discount on one of
    // its lines: what the cashier may take off a refund against a bill. The refund the window
    // shows may fall by it, never rise; the dialog then asks what the window shows (refund()).
    QString lowerReturn(AddSaleReturnBySale *window)
    {
        auto *shownDue = WidgetDriver::findIn<QLabel>(window, "fareceAmt");
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
        const QAbstractItemModel *lines = table->model();
        int rows = 0;
        while (!lines->index(rows, 10).data().toString().isEmpty())
            ++rows;
        if (rows == 0)
            return QString();
        const qint64 before = CheckoutMath::moneyCents(shownDue->text().toDouble());
        const qint64 listedBefore = CheckoutMath::moneyCents(text(window, "totalAmt").toDouble());
        // The least the refund may fall to by what the cashier did: a rate takes its share off,
        // an amount itself, a line's price what it takes off the line; the rest still gives
        // back what it took.
        qint64 floor = before;
        QString problem;
        if (m_more.bounded(2) == 0) {
            auto *box = WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt");
            const double total = text(window, "totalAmt").toDouble();
            RandomDay::OwnDiscount own;
            own.loadedAmount = text(window, "discountChar") == QStringLiteral("元");
            own.loadedText = box->text();
            const bool wantAmount = m_more.bounded(2) == 0 && total > 0.5;
            // The mode button to the mode wanted, and now and then both ways through it; each
            // press empties the box.
            const int presses = (wantAmount != own.loadedAmount ? 1 : 0) + (m_more.bounded(3) == 0 ? 2 : 0);
            for (int i = 0; i < presses; ++i)
                WidgetDriver::click(window, "billDiscount");
            own.switched = presses > 0;
            own.amount = text(window, "discountChar") == QStringLiteral("元");
            if (own.amount != wantAmount)
                problem = QStringLiteral("the mode button pressed %1 times left the box in %2 mode")
                              .arg(presses)
                              .arg(own.amount ? "amount" : "rate");
            // What the box held for the bill, in cents where it was an amount the cashier's own
            // then passes.
            const qint64 billAmount = own.amount && own.loadedAmount ? CheckoutMath::moneyCents(own.loadedText.toDouble()) : 0;
            // Never more than the goods took: the rule leaves a refund below nothing open.
            const qint64 most = qMax<qint64>(1, qMin(CheckoutMath::moneyCents(total), before) - 1);
            QString typed;
            const int how = m_more.bounded(8);
            if (how == 0) {
                // Emptied: no discount of her own.
            } else if (own.amount) {
                qint64 low = billAmount + 1, high = qMin(most, billAmount + 500);
                if (high < low)
                    low = 1, high = qMin<qint64>(most, 500);
                typed = money(moreBetween(int(low), int(qMax(low, high))) / 100.0);
            } else if (how == 1) {
                typed = QStringLiteral("0.5");
            } else {
                // A rate below the one it is taken against: the bill's while the box is in the
                // mode the bill came in, else 100.
                const double sold = own.loadedText.toDouble();
                const int base = !own.loadedAmount && sold >= 2 ? int(sold) : 100;
                typed = QString::number(moreBetween(qMax(1, base / 2), base - 1));
            }
            did(QStringLiteral("the return window's whole-bill box, as the bill loaded it %1 \"%2\": the mode button %3 "
                               "times, %4 %5 (the window showed %6 before)")
                    .arg(own.loadedAmount ? "amount" : "rate", own.loadedText)
                    .arg(presses)
                    .arg(own.amount ? "amount" : "rate", typed.isEmpty() ? QStringLiteral("emptied") : typed,
                         money(before / 100.0)));
            QApplication::setActiveWindow(window->window());
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            // Now and then typed, emptied and typed again.
            if (!typed.isEmpty() && m_more.bounded(4) == 0) {
                QTest::keyClicks(box, typed);
                box->selectAll();
                QTest::keyClick(box, Qt::Key_Backspace);
                did(QStringLiteral("typed, emptied, typed again"));
            }
            QTest::keyClicks(box, typed);
            if (box->text() != typed)
                did(QStringLiteral("the box shows \"%1\"").arg(box->text()));
            own.typed = box->text();
            scan->setFocus();
            // The refund is what the goods took less her own discount as the box says it; a
            // bill's full reduction comes off besides, which the day does not share out.
            m_ownDiscount = true;
            m_ownDue = RandomDay::refundAfterOwnDiscount(before, own);
            m_ownBox = own;
            floor = 0;
            if (WidgetDriver::findIn<QWidget>(window, "lblfcrshow") && WidgetDriver::findIn<QWidget>(window, "lblfcrshow")->isVisible()) {
                did(QStringLiteral("a full reduction on the bill: the refund is not checked to the cent"));
                m_ownDiscount = false;
            }
        } else {
            const int row = int(m_more.bounded(quint32(rows)));
            const double price = lines->index(row, 7).data().toString().toDouble();
            // A price as the store's price digits let it be typed, at least the least of them.
            const double step = std::pow(10.0, -m_digits);
            const double wanted = moreBetween(qMax(1, int(price * 50)), qMax(1, int(price * 100))) / 100.0;
            const QString typed = QString::number(qMax(step, std::floor(wanted / step + 1e-9) * step), 'f', m_digits);
            did(QStringLiteral("the return window's line %1 (%2, %3 at %4) at %5 after discount (the window showed %6)")
                    .arg(row + 1)
                    .arg(lines->index(row, 1).data().toString(), lines->index(row, 4).data().toString(),
                         lines->index(row, 7).data().toString(), typed, shownDue->text()));
            const qint64 lineBefore = CheckoutMath::moneyCents(lines->index(row, 8).data().toString().toDouble());
            // The price it was sold at: a return never gives back more a piece.
            const qint64 sold = CheckoutMath::moneyCents(lines->index(row, 14).data().toString().toDouble());
            const QPoint at = table->visualRect(lines->index(row, 7)).center();
            for (int click = 0; click < 2; ++click)
                QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QPointer<SaleEditProduct> editor = window->findChild<SaleEditProduct *>();
            auto *edit = editor ? editor->findChild<QLineEdit *>(QStringLiteral("afterDiscountPrice")) : nullptr;
            if (!edit || edit->isReadOnly()) {
                did(QStringLiteral("no price to edit on the line"));
                if (editor)
                    WidgetDriver::click(editor, "close");
                WidgetDriver::waitFor([&] { return editor.isNull(); }, 5000);
            } else {
                // The editor works out the others from the field with the keys: where a tip
                // closed before left no window active (offscreen no window manager gives it
                // back), the cashier's click into the field does.
                QApplication::setActiveWindow(editor->window());
                edit->setFocus();
                if (QApplication::focusWidget() != edit)
                    QTest::mouseClick(edit, Qt::LeftButton);
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, typed);
                if (qEnvironmentVariableIsSet("RANDOM_DAY_TRACE")) {
                    QStringList fields;
                    for (const char *name : {"salePrice", "discount", "afterDiscountPrice", "count", "totalAmt"})
                        if (auto *f = editor->findChild<QLineEdit *>(QLatin1String(name)))
                            fields << QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), f->text());
                    qInfo().noquote() << "      the editor shows" << fields.join(QStringLiteral(", "));
                }
                QTest::keyClick(edit, Qt::Key_Return);
                if (!WidgetDriver::waitFor([&] { return editor.isNull(); }, 5000)) {
                    did(QStringLiteral("the editor stayed open (%1); closed").arg(shown()));
                    WidgetDriver::click(editor, "close");
                    WidgetDriver::waitFor([&] { return editor.isNull(); }, 5000);
                } else {
                    // The price typed, or the price the goods were sold at where it was typed
                    // above it.
                    const double now = lines->index(row, 7).data().toString().toDouble();
                    did(QStringLiteral("the line shows %1 x%2 at %3, %4 % = %5 after discount, %6")
                            .arg(lines->index(row, 1).data().toString(), lines->index(row, 4).data().toString(),
                                 lines->index(row, 5).data().toString(), lines->index(row, 6).data().toString(),
                                 lines->index(row, 7).data().toString(), lines->index(row, 8).data().toString()));
                    const qint64 expected = qMin(CheckoutMath::moneyCents(typed.toDouble()), sold);
                    if (CheckoutMath::moneyCents(now) != expected)
                        problem = QStringLiteral("the return line shows %1 after discount where %2 was typed (sold at %3)")
                                      .arg(lines->index(row, 7).data().toString(), typed, money(sold / 100.0));
                    const double count = lines->index(row, 4).data().toString().toDouble();
                    // A line's take comes down in proportion to its price: where the bill's
                    // rounding made its lines take more than their prices show, so much more.
                    const qint64 cut = qMax<qint64>(0, lineBefore - CheckoutMath::moneyCents(typed.toDouble() * count));
                    const double took = listedBefore > 0 ? qMax(1.0, double(before) / double(listedBefore)) : 1.0;
                    floor = before - qint64(std::ceil(cut * took - 1e-9));
                }
            }
        }
        acknowledgeTips();
        m_lowered = true;
        m_loweredTo = CheckoutMath::moneyCents(shownDue->text().toDouble());
        did(QStringLiteral("the window shows %1 to refund").arg(shownDue->text()));
        if (m_ownDiscount && qAbs(m_loweredTo - m_ownDue) > shownSlack())
            problem = both(problem, QStringLiteral("the return window shows %1 to refund where %2 is due: the goods took %3, "
                                                   "and the box (%4 mode, \"%5\"%6) takes off what the cashier set")
                                        .arg(shownDue->text(), money(m_ownDue / 100.0), money(before / 100.0))
                                        .arg(m_ownBox.amount ? "amount" : "rate", m_ownBox.typed,
                                             m_ownBox.switched ? QStringLiteral(", after the mode button")
                                                               : QStringLiteral(", as the bill loaded it")));
        if (m_loweredTo > before)
            problem = both(problem, QStringLiteral("the return window raised the refund from %1 to %2")
                                        .arg(money(before / 100.0), shownDue->text()));
        else if (m_loweredTo < qMax<qint64>(0, floor) - 1)
            problem = both(problem, QStringLiteral("the return window lowered the refund from %1 to %2, below the %3 "
                                                   "the cashier's change leaves")
                                        .arg(money(before / 100.0), shownDue->text(), money(qMax<qint64>(0, floor) / 100.0)));
        return problem;
    }

    // A member chosen in the refund dialog of a free return (F3 with no member on it): the
    // member comes onto the return, and the refund goes to the account as the dialog shows it.
    void pickInDialog(SaleReturnCheckOut *dialog, AddSaleReturnBySale *window)
    {
        const QList<Member> all = members();
        if (all.isEmpty())
            return;
        const Member m = all.at(int(m_more.bounded(quint32(all.size()))));
        did(QStringLiteral("F3 in the refund dialog, member %1 (%2, balance %3) chosen").arg(m.code, m.name, money(m.balance)));
        QTest::keyClick(keysInDialog(dialog), Qt::Key_F3);
        QPointer<SelectClientCheckOut> picker = dialog->findChild<SelectClientCheckOut *>();
        if (!picker) {
            note(QStringLiteral("F3 in the refund dialog of a free return opened no member chooser (%1)").arg(shown()));
            return;
        }
        settleRequests();
        auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
        auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
        search->setFocus();
        search->selectAll();
        QTest::keyClicks(search, m.code);
        QTest::keyClick(search, Qt::Key_Return);
        settleRequests();
        const bool found = WidgetDriver::waitFor([&] {
            return picker && table->model()->index(table->currentIndex().row(), 0).data().toString() == m.code;
        }, 10000);
        if (!found) {
            note(QStringLiteral("the member chooser did not find %1").arg(m.code));
            if (picker)
                QTest::keyClick(picker.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return picker.isNull(); }, 5000);
            return;
        }
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Return);
        WidgetDriver::waitFor([&] { return picker.isNull(); }, 5000);
        settleRequests();
        if (WidgetDriver::findIn<QLineEdit>(window, "scanClient")->text() != m.code)
            note(QStringLiteral("the member chosen in the refund dialog is not on the return (it shows \"%1\")")
                     .arg(WidgetDriver::findIn<QLineEdit>(window, "scanClient")->text()));
        m_picked = m;
    }

    // The return booked for the member chosen in the refund dialog: on the member, and the
    // account up by what went onto it (stored value, and what was refunded short).
    QString pickedBooked(int returnsBefore)
    {
        if (m_picked.id.isEmpty() || count(QStringLiteral("SELECT count(*) FROM sale_return")) != returnsBefore + 1)
            return QString();
        FilePeek db(m_till.officeDb());
        const QJsonObject booked =
            jsonOf(db.value(QStringLiteral("SELECT return_json FROM sale_return ORDER BY rowid DESC LIMIT 1")));
        QStringList faults;
        if (booked.value(QStringLiteral("ClientId")).toString() != m_picked.id)
            faults << QStringLiteral("the return was booked for \"%1\", not for %2 chosen in the refund dialog")
                          .arg(booked.value(QStringLiteral("ClientId")).toString(), m_picked.code);
        double after = m_picked.balance;
        for (const Member &m : members())
            if (m.id == m_picked.id)
                after = m.balance;
        using RandomDay::bookedCents;
        const qint64 onto = RandomDay::bookedTenders(booked).stored
            + qMax<qint64>(0, bookedCents(booked, wire::SaleDocument.amountKey) - bookedCents(booked, "ReceAmt"));
        const qint64 moved = CheckoutMath::moneyCents(after) - CheckoutMath::moneyCents(m_picked.balance);
        if (moved != onto)
            faults << QStringLiteral("%1's account went from %2 to %3 where %4 went onto it")
                          .arg(m_picked.code, money(m_picked.balance), money(after), money(onto / 100.0));
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }

    // The short-balance question of the settlement, where it is up, answered 组合支付 (stored
    // value with cash). Whether it was asked.
    bool answerShortBalance()
    {
        KolvarineConfirm *box = question();
        if (!box)
            return false;
        answerQuestion(box, QStringLiteral("cancel_btn"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

    // The selling window's bill as it stands: its goods, the full reduction it shows, what
    // it takes after the whole-bill discount, and that discount's mode and text.
    struct BillShown {
        qint64 goods = 0, reduction = 0, take = 0;
        int mode = 0;
        QString input;
    };
    BillShown billShown()
    {
        using CheckoutMath::moneyCents;
        BillShown b;
        b.goods = moneyCents(text(m_sale, "totalAmt").toDouble());
        auto *reduced = WidgetDriver::findIn<QLabel>(m_sale, "lblfcrshow");
        if (reduced && reduced->isVisible()) {
            QString shown = reduced->text();
            shown.remove(QStringLiteral("已减")).remove(QStringLiteral("元"));
            b.reduction = moneyCents(shown.toDouble());
        }
        b.take = moneyCents(WidgetDriver::findIn<QLineEdit>(m_sale, "fareceAmt")->text().toDouble());
        b.mode = text(m_sale, "discountChar") == QStringLiteral("元") ? 1 : 0;
        b.input = WidgetDriver::findIn<QLineEdit>(m_sale, "discountRateOrAmt")->text();
        return b;
    }

    // What a coupon that took effect may do to the bill. It prices the goods of its activity
    // down, never up (a line the cashier priced by hand gives its price up to it, which may
    // ask more); a bill it takes under a full reduction's threshold loses a step of that
    // reduction, so what the bill takes may rise, but by no more than the reduction fell.
    // Whatever it did, the bill takes what its rules give on the cart it leaves (the goods
    // less the full reduction, less the whole-bill discount), and the dialog asks that,
    // rounded by the store's rounding.
    QStringList couponFaults(const QString &code, const BillShown &was, const BillShown &is, const QString &asked,
                             bool handPriced)
    {
        QStringList faults;
        const auto m = [](qint64 cents) { return money(cents / 100.0); };
        if (!handPriced && is.goods > was.goods)
            faults << QStringLiteral("coupon %1 raised the goods from %2 to %3").arg(code, m(was.goods), m(is.goods));
        // A whole-bill rate's cent of rounding aside.
        if (!handPriced && is.take - was.take > qMax<qint64>(0, was.reduction - is.reduction) + 1)
            faults << QStringLiteral("coupon %1 raised what the bill takes from %2 to %3, where its full reduction "
                                     "went from %4 to %5")
                          .arg(code, m(was.take), m(is.take), m(was.reduction), m(is.reduction));
        const qint64 ruled = CartMath::billTakeCents((is.goods - is.reduction) / 100.0, is.mode, is.input);
        if (ruled != is.take)
            faults << QStringLiteral("after coupon %1 the bill takes %2, where its goods %3 less the full reduction %4 "
                                     "and the whole-bill %5 \"%6\" give %7")
                          .arg(code, m(is.take), m(is.goods), m(is.reduction),
                               is.mode == 1 ? QStringLiteral("amount") : QStringLiteral("rate"), is.input, m(ruled));
        const QString rounded = CheckoutMath::roundReceivable(
                                    WidgetDriver::findIn<QLineEdit>(m_sale, "fareceAmt")->text(),
                                    CheckoutMath::effectiveFraction(m_fraction))
                                    .shown;
        if (asked != rounded)
            faults << QStringLiteral("after coupon %1 the settlement asks %2 for a bill that takes %3 (%4 rounded)")
                          .arg(code, asked, m(is.take), rounded);
        return faults;
    }

    // A coupon typed at the settlement, one of the store's still to be used (or now and then
    // one used, out of date or of an activity not begun, which the dialog refuses). A coupon
    // that takes effect leaves the bill as its rules give (couponFaults); once the bill is
    // booked it is used.
    void typeCoupon(Checkout *checkout)
    {
        FilePeek db(m_till.officeDb());
        const bool fresh = m_more.bounded(4) != 0;
        const QList<QVariantList> coupons = db.rows(
            fresh ? QStringLiteral("SELECT coupon_code FROM coupon WHERE contact_id = ? AND coupon_state = 0"
                                   " AND activity_id IS NOT NULL AND end_date > ? ORDER BY coupon_code")
                  : QStringLiteral("SELECT coupon_code FROM coupon WHERE contact_id = ? ORDER BY coupon_code"),
            fresh ? QVariantList{m_store, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}
                  : QVariantList{m_store});
        if (coupons.isEmpty())
            return;
        const QString code = coupons.at(int(m_more.bounded(quint32(coupons.size())))).value(0).toString();
        const qint64 before = CheckoutMath::moneyCents(readScreen(checkout).due);
        const BillShown was = billShown();
        // A line the cashier priced by hand gives its price up to the coupon's activity, which
        // may ask more (the line's own price comes back if the coupon is withdrawn).
        bool handPriced = false;
        for (const RandomDay::CartRow &row : cart())
            handPriced = handPriced || row.remark.contains(QStringLiteral("有改动"));
        const int alerts = m_till.dialogs.alerts.size();
        const int banners = m_till.dialogs.banners.size();
        did(QStringLiteral("coupon %1 at the settlement (due %2)").arg(code, money(before / 100.0)));
        // The chain till's dialog shows no coupon button: the cashier cannot reach it there.
        auto *button = checkout->findChild<QPushButton *>(QStringLiteral("coupon"));
        if (!button || !button->isVisible()) {
            did(QStringLiteral("no coupon button"));
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<coupon> dialog = checkout->findChild<coupon *>();
        if (!dialog) {
            did(QStringLiteral("no coupon page (%1)").arg(shown()));
            return;
        }
        settleRequests();
        // A member's bill opens on the member's coupons: the code is typed on the other page.
        auto *line = WidgetDriver::findIn<QLineEdit>(dialog, "CodeLine");
        if (!line->isVisible())
            WidgetDriver::click(dialog, "choseCode");
        line->setFocus();
        line->setText(code);
        QTest::keyClick(line, Qt::Key_Return);
        settleRequests();
        WidgetDriver::waitFor([&] { return dialog.isNull() || m_till.dialogs.alerts.size() > alerts; }, 10000);
        bool took = false;
        for (int i = banners; i < m_till.dialogs.banners.size(); ++i)
            took = took || m_till.dialogs.banners.at(i).second == QStringLiteral("活动券已生效");
        if (dialog) {
            did(QStringLiteral("refused: %1").arg(m_till.dialogs.alerts.size() > alerts ? m_till.dialogs.alerts.last()
                                                                                       : QStringLiteral("no word")));
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return dialog.isNull(); }, 5000);
        }
        settleRequests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 after = CheckoutMath::moneyCents(readScreen(checkout).due);
        did(QStringLiteral("%1; due %2").arg(took ? QStringLiteral("the coupon took effect") : QStringLiteral("no coupon"),
                                              money(after / 100.0)));
        if (!took)
            return;
        m_coupon = code;
        const QStringList faults =
            couponFaults(code, was, billShown(), WidgetDriver::findIn<QLabel>(checkout, "FAReceAmt")->text(), handPriced);
        if (!faults.isEmpty())
            note(QStringLiteral("the tally: ") + faults.join(QStringLiteral("; ")));
    }

    // The coupon of the bill booked is used, once; one refused stays as it was.
    QString couponBooked(bool bookedBill)
    {
        if (m_coupon.isEmpty())
            return QString();
        const QString code = m_coupon;
        m_coupon.clear();
        FilePeek db(m_till.officeDb());
        const auto state = [&] {
            return db.value(QStringLiteral("SELECT coupon_state FROM coupon WHERE coupon_code = ?"), {code}).toInt();
        };
        if (!bookedBill)
            return state() == 3 ? QStringLiteral("coupon %1 is used though its bill was not booked").arg(code) : QString();
        // The coupon is marked after the bill is booked.
        if (!WidgetDriver::waitFor([&] { settleRequests(); return state() == 3; }, 10000))
            return QStringLiteral("coupon %1 took effect on the bill booked, yet it stands at state %2, not used")
                .arg(code)
                .arg(state());
        return QString();
    }

    // Paid by the customer's payment code at the counter: Alipay or WeChat Pay for the whole,
    // the code scanned into the window the wallet opens. A code of its own each time.
    QString payByCode(QPointer<Checkout> checkout, bool alipay)
    {
        RememberedPayWay::read(AppProperty::userLoginInfo->UserId);
        RememberedPayWay::remember(AppProperty::userLoginInfo->UserId, 2);
        const QString code = QStringLiteral("2%1%2%3%4")
                                 .arg(alipay ? 1 : 2)
                                 .arg(1)
                                 .arg(qulonglong(m_seed) * 1000 + qulonglong(++m_codes), 14, 10, QLatin1Char('0'))
                                 .arg(1);
        did(QStringLiteral("%1 by the customer's code %2").arg(alipay ? "Alipay" : "WeChat Pay", code));
        QTest::keyClick(keysInDialog(checkout), Qt::Key_Return);
        QPointer<ScanCodePayForm> form;
        WidgetDriver::waitFor([&] { return !checkout || (form = checkout->findChild<ScanCodePayForm *>()) != nullptr; },
                              10000);
        if (!checkout) {
            did(QStringLiteral("settled without a payment code window"));
            return QString();
        }
        if (!form)
            return QStringLiteral("no payment code window (%1)").arg(shown());
        auto *field = WidgetDriver::findIn<QLineEdit>(form, "le_scanbarcode");
        field->setFocus();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
        return QString();
    }

    // The back office unreachable while the bill is settled: the save fails ("保存销售单失败"),
    // the cashier leaves the dialog and clears the cart, keeping the bill for the counter to
    // send ("本单已保留，将自动上传"). The office comes back; the next bill (a cola in cash)
    // is booked, and the kept one after it, once, as its dialog showed.
    QString keepThrough(QPointer<Checkout> checkout, const RandomDay::Screen &screen, bool owedMeant)
    {
        const qint64 mark = lastBillRow();
        const auto booked = [&] { return billsAfter(mark); };
        if (const QString problem = saveFailing(checkout); !problem.isEmpty()) {
            m_till.backOffice().setReachable(true);
            return problem;
        }
        const QString notKept = keepFailed(checkout);
        m_till.backOffice().setReachable(true);
        QStringList faults;
        if (!notKept.isEmpty())
            faults << notKept;
        if (!booked().isEmpty())
            faults << QStringLiteral("the bill was booked while the back office was unreachable");
        if (!faults.isEmpty())
            return faults.join(QStringLiteral("; "));
        // The office is back: the next bill, and the kept one after it.
        did(QStringLiteral("the office back; a cola in cash"));
        RandomDay::Screen cola;
        QString problem;
        QPointer<Checkout> next = colaInCash(&cola, &problem);
        if (!next)
            return problem;
        QTest::keyClick(keysInDialog(next), Qt::Key_Space);
        WidgetDriver::waitFor([&] { settleRequests(); return next.isNull() && booked().size() >= 2; }, 15000);
        if (next) {
            QTest::keyClick(next.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&] { return next.isNull(); }, 5000);
            return QStringLiteral("the cola's settlement stayed open (%1)").arg(shown());
        }
        settleRequests();
        const QList<QVariantList> rows = booked();
        if (rows.size() != 2)
            return QStringLiteral("after the kept bill and the cola the office booked %1 bills").arg(rows.size());
        // The kept bill is the one of the two whose amount is what its dialog showed, else the
        // later one (the counter sends what it kept after the bill in hand).
        int kept = 1;
        const char *amount = wire::SaleDocument.amountKey;
        if (RandomDay::bookedCents(jsonOf(rows.at(1).value(1)), amount) != screen.due
            && RandomDay::bookedCents(jsonOf(rows.at(0).value(1)), amount) == screen.due)
            kept = 0;
        did(QStringLiteral("booked %1 (the cola), %2 (kept)").arg(rows.at(1 - kept).value(0).toString(),
                                                                 rows.at(kept).value(0).toString()));
        bookedLast(rows.at(1));
        faults << m_tally.sale(rows.at(1 - kept).value(0).toString(), cola, jsonOf(rows.at(1 - kept).value(1)), false);
        faults << m_tally.sale(rows.at(kept).value(0).toString(), screen, jsonOf(rows.at(kept).value(1)), owedMeant);
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }

    // The office's channel for the day: a bill's detail without the refunded keys on the days
    // that three divides; with dropSales the bills the counter sends never arrive (their
    // answers lost), while everything else gets through.
    void officeRules(bool dropSales)
    {
        if (!m_office)
            m_office.reset(new RewrittenOffice(m_till.backOffice()));
        m_office->clear();
        if (m_seed % 3 == 0) {
            RewrittenOffice::Rule rule;
            rule.method = QLatin1String(wire::request::QuerySaleDetail.method);
            rule.rewrite = withoutRefundedKeys;
            m_office->add(rule);
        }
        if (dropSales) {
            RewrittenOffice::Rule rule;
            rule.method = QLatin1String(wire::SaleDocument.method);
            rule.arrives = false;
            m_office->add(rule);
        }
    }

    // The bill the office booked last, for the reprint: its number and what it asked.
    void bookedLast(const QVariantList &row)
    {
        m_lastSaleNo = row.value(0).toString();
        m_lastDue = RandomDay::bookedCents(jsonOf(row.value(1)), wire::SaleDocument.amountKey);
    }

    // F12 prints the last bill of the login period again: a receipt with its number and the
    // amount it asked, and nothing booked. Before the period's first bill nothing prints.
    QString reprint()
    {
        const int jobs = m_spooler->jobs().size();
        const int bills = count(QStringLiteral("SELECT count(*) FROM sale_bill"));
        did(m_lastSaleNo.isEmpty() ? QStringLiteral("F12 before the period's first bill")
                                   : QStringLiteral("F12 prints %1 again").arg(m_lastSaleNo));
        key(Qt::Key_F12);
        settleRequests();
        QByteArray receipt;
        const QByteArray number = m_lastSaleNo.toLatin1();
        const bool printed = WidgetDriver::waitFor([&] {
            const QList<PrintFixture::FakeSpooler::Job> all = m_spooler->jobs();
            for (int i = jobs; i < all.size(); ++i)
                if (all.at(i).data.contains(number.isEmpty() ? billNumberTitle() : number))
                    receipt = all.at(i).data;
            return !receipt.isEmpty();
        }, m_lastSaleNo.isEmpty() ? 300 : 10000);
        QStringList faults;
        if (m_lastSaleNo.isEmpty() && printed)
            faults << QStringLiteral("F12 printed a receipt before the login period's first bill");
        if (!m_lastSaleNo.isEmpty() && !printed)
            faults << QStringLiteral("F12 printed no receipt of %1 (%2)").arg(m_lastSaleNo, shown());
        // Money prints at the store's price digits (a bill of 105.35 prints 105 at none).
        const QString asked = printedMoney(m_lastDue, m_digits);
        if (printed && !m_lastSaleNo.isEmpty() && !receipt.contains(asked.toLatin1()))
            faults << QStringLiteral("the reprint of %1 does not show the %2 it asked").arg(m_lastSaleNo, asked);
        if (count(QStringLiteral("SELECT count(*) FROM sale_bill")) != bills)
            faults << QStringLiteral("a reprint booked a bill");
        return faults.join(QStringLiteral("; "));
    }

    // A cola settled in cash while the back office is away: the save fails, the cashier
    // leaves the dialog and keeps the bill (Ctrl+Delete). What the dialog showed, or a problem.
    QString keepCola(RandomDay::Screen *screen)
    {
        did(QStringLiteral("a cola, settled in cash while the back office is away"));
        QString problem;
        QPointer<Checkout> checkout = colaInCash(screen, &problem);
        if (!checkout)
            return problem;
        problem = saveFailing(checkout);
        m_till.backOffice().setReachable(true);
        return problem.isEmpty() ? keepFailed(checkout) : problem;
    }

    // A cola on the cart and its settlement dialog open in cash (the short balance's question
    // answered): the dialog, and what it shows; null with the problem where none opened.
    QPointer<Checkout> colaInCash(RandomDay::Screen *screen, QString *problem)
    {
        SellingCounter::scan(QStringLiteral("6901234567892"));
        settleRequests();
        key(Qt::Key_Space);
        QPointer<Checkout> checkout = m_sale->findChild<Checkout *>();
        if (!checkout) {
            *problem = QStringLiteral("no settlement dialog for the cola (%1)").arg(shown());
            return nullptr;
        }
        settleRequests();
        answerShortBalance();
        QTest::keyClick(keysInDialog(checkout), Qt::Key_F1);
        *screen = RandomDay::screenOf(readScreen(checkout));
        return checkout;
    }

    bool keptByItselfSince(int from) const
    {
        for (int i = from; i < m_till.dialogs.banners.size(); ++i)
            if (m_till.dialogs.banners.at(i).second.contains(QStringLiteral("本单已保留，将在恢复连接后自动上传")))
                return true;
        return false;
    }

    bool bannerSince(int from, const QString &text) const
    {
        for (int i = from; i < m_till.dialogs.banners.size(); ++i)
            if (m_till.dialogs.banners.at(i).second == text)
                return true;
        return false;
    }
    // A notice since then that began so (its cause follows).
    bool bannerStartingSince(int from, const QString &start) const
    {
        for (int i = from; i < m_till.dialogs.banners.size(); ++i)
            if (m_till.dialogs.banners.at(i).second.startsWith(start))
                return true;
        return false;
    }

    // The dialog settled (Space) with the back office unreachable: the save fails and the
    // dialog stays ("保存销售单失败"). The office stays away; a problem where it went otherwise.
    QString saveFailing(QPointer<Checkout> &checkout)
    {
        const int banners = m_till.dialogs.banners.size();
        did(QStringLiteral("the back office unreachable; Space"));
        m_till.backOffice().setReachable(false);
        QTest::keyClick(keysInDialog(checkout), Qt::Key_Space);
        const bool failed = WidgetDriver::waitFor([&] {
            settleRequests();
            return bannerSince(banners, QStringLiteral("保存销售单失败")) || !checkout;
        }, 15000);
        if (failed && checkout)
            return QString();
        // A bill paid in cash or by card is kept for sending by itself, its dialog gone.
        if (!checkout && keptByItselfSince(banners)) {
            m_keptByItself = true;
            did(QStringLiteral("kept for sending by itself"));
            return QString();
        }
        return QStringLiteral("a settlement while the back office was unreachable %1 (%2)")
            .arg(checkout ? QStringLiteral("neither failed nor ended") : QStringLiteral("ended"), shown());
    }

    // After a failed save the cashier leaves the dialog and keeps the bill (Ctrl+Delete): the
    // counter says so ("本单已保留，将自动上传") and the cart is empty.
    QString keepFailed(QPointer<Checkout> &checkout)
    {
        if (m_keptByItself) {
            m_keptByItself = false;
            settleRequests();
            m_want.clear();
            return cartLines() != 0 ? QStringLiteral("the kept bill's %1 lines stayed on the cart").arg(cartLines())
                                    : QString();
        }
        QTest::keyClick(checkout.data(), Qt::Key_Escape);
        WidgetDriver::waitFor([&] { return checkout.isNull(); }, 5000);
        const int kept = m_till.dialogs.banners.size();
        did(QStringLiteral("the save failed; Esc, Ctrl+Delete keeps the bill"));
        barcode()->setFocus();
        QTest::keyClick(barcode(), Qt::Key_Delete, Qt::ControlModifier);
        settleRequests();
        m_want.clear();
        QStringList faults;
        if (!bannerSince(kept, QStringLiteral("本单已保留，将自动上传")))
            faults << QStringLiteral("the bill was not kept (%1)").arg(shown());
        if (cartLines() != 0)
            faults << QStringLiteral("the kept bill's %1 lines stayed on the cart").arg(cartLines());
        return faults.join(QStringLiteral("; "));
    }

    // The bill booked after the mark, once (waited for up to 20 s), against what its dialog
    // showed; it is then the period's last.
    QString bookedOnce(qint64 mark, const RandomDay::Screen &screen, bool owedMeant, const QString &what)
    {
        WidgetDriver::waitFor([&] { settleRequests(); return !billsAfter(mark).isEmpty(); }, 20000);
        QTest::qWait(100);
        settleRequests();
        const QList<QVariantList> rows = billsAfter(mark);
        if (rows.size() != 1)
            return QStringLiteral("%1 was booked %2 times").arg(what).arg(rows.size());
        did(QStringLiteral("%1 booked as %2").arg(what, rows.at(0).value(0).toString()));
        bookedLast(rows.at(0));
        const QStringList faults = m_tally.sale(rows.at(0).value(0).toString(), screen, jsonOf(rows.at(0).value(1)), owedMeant);
        return faults.isEmpty() ? QString() : QStringLiteral("the tally: ") + faults.join(QStringLiteral("; "));
    }

    // Every document the office booked: bills, returns and top-ups.
    qint64 documents()
    {
        return FilePeek(m_till.officeDb())
            .value(QStringLiteral("SELECT (SELECT count(*) FROM sale_bill) + (SELECT count(*) FROM sale_return)"
                                  " + (SELECT count(*) FROM client_receive)"))
            .toLongLong();
    }
    // The office's last bill, as a mark; the bills it booked after a mark (number, document).
    qint64 lastBillRow()
    {
        return FilePeek(m_till.officeDb()).value(QStringLiteral("SELECT COALESCE(max(rowid), 0) FROM sale_bill")).toLongLong();
    }
    QList<QVariantList> billsAfter(qint64 mark)
    {
        return FilePeek(m_till.officeDb())
            .rows(QStringLiteral("SELECT sale_no, bill_json FROM sale_bill WHERE rowid > ? ORDER BY rowid"), {mark});
    }

    // The program ends where it is and a new run starts: what it kept on disk stays (the
    // ledger of bills not booked, the login record), what it held in memory goes. The new run
    // logs in through both login windows and sends what the ledger kept.
    QString newRun(const QString &where)
    {
        did(QStringLiteral("the program ends %1; a new run logs in").arg(where));
        m_till.counter.logOut();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_till.home.startAgain();
        m_want.clear();
        m_sale = m_till.counter.logIn(m_till.home, account.section(QLatin1Char(','), 0, 0), true, QStringLiteral("1000"));
        if (!m_sale)
            return QStringLiteral("the new run did not get to the selling window (%1)").arg(shown());
        settleRequests();
        if (cartLines() != 0)
            return QStringLiteral("the new run's cart holds %1 lines").arg(cartLines());
        return QString();
    }

    // The program ends with goods on the cart, or while its save of a bill is failing (the
    // office away, the dialog up): the new run starts with an empty cart and books the
    // failed bill once, as its dialog showed, from its ledger.
    QString crashThrough(QPointer<Checkout> checkout, const RandomDay::Screen &screen, bool owedMeant)
    {
        const qint64 mark = lastBillRow();
        const QString failing = saveFailing(checkout);
        m_till.backOffice().setReachable(true);
        if (!failing.isEmpty())
            return failing;
        if (const QString problem = newRun(QStringLiteral("as the save fails, its dialog up")); !problem.isEmpty())
            return problem;
        return bookedOnce(mark, screen, owedMeant, QStringLiteral("the bill the ended run failed to save"));
    }

    // A void before the settlement: one line taken off the cart (Delete), or the cart cleared
    // (Ctrl+Delete) and the goods scanned again. The cart against the tally after it.
    QString voidSome()
    {
        QList<RandomDay::CartRow> rows = cart();
        QSet<QString> gifted;
        for (const RandomDay::CartRow &r : rows)
            if (r.gift())
                gifted << r.code;
        QList<RandomDay::CartRow> plain;
        for (const RandomDay::CartRow &r : rows)
            if (!r.gift() && !gifted.contains(r.code) && !r.productId.isEmpty() && m_want.contains(r.code))
                plain << r;
        auto *table = WidgetDriver::findIn<QTableView>(m_sale, "selectedProduct");
        if (!plain.isEmpty() && m_more.bounded(3) != 0) {
            const RandomDay::CartRow line = plain.at(int(m_more.bounded(quint32(plain.size()))));
            did(QStringLiteral("Delete takes line %1 (%2 x%3) off the cart").arg(line.number, line.code).arg(line.count));
            table->setCurrentIndex(table->model()->index(line.row, 0));
            key(Qt::Key_Delete);
            settleRequests();
            m_want[line.code] -= line.count;
            if (qAbs(m_want[line.code]) < 0.0005)
                m_want.remove(line.code);
            return cartProblem();
        }
        const QMap<QString, double> again = m_want;
        did(QStringLiteral("Ctrl+Delete clears the cart"));
        barcode()->setFocus();
        QTest::keyClick(barcode(), Qt::Key_Delete, Qt::ControlModifier);
        settleRequests();
        m_want.clear();
        if (const QString problem = cartProblem(); !problem.isEmpty())
            return problem;
        if (cartLines() != 0)
            return QStringLiteral("Ctrl+Delete left %1 lines on the cart").arg(cartLines());
        // The goods scanned again, as the customer still wants them.
        for (auto it = again.cbegin(); it != again.cend(); ++it)
            for (const Product &p : Products)
                if (!p.weighed && it.key() == QLatin1String(p.code) && it.value() >= 1)
                    if (const QString problem = scanProduct(p, qRound(it.value())); !problem.isEmpty())
                        return problem;
        if (qEnvironmentVariableIsSet("RANDOM_DAY_TRACE"))
            for (const RandomDay::CartRow &r : cart())
                qInfo().noquote() << "      model row" << r.row << r.text();
        return QString();
    }

    CounterFixtureOf<DayDialogs> &m_till;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    std::unique_ptr<RewrittenOffice> m_office;
    QRandomGenerator m_rng;
    QRandomGenerator m_more;
    // Whether a return step keeps documents to land late: drawn apart, so that a day which
    // takes none of them goes as it went before they came.
    QRandomGenerator m_late;
    QRandomGenerator *m_draw = &m_rng;
    const bool m_plain = qEnvironmentVariableIsSet("RANDOM_DAY_PLAIN");
    quint32 m_seed;
    QString m_settings;
    QPointer<Sale> m_sale;
    QString m_store;
    bool m_parked = false;
    // What the tally found on the way through a step that went on (a cart that is not what
    // was scanned is still settled: what the counter books of it is told too).
    QStringList m_notes;
    void note(const QString &problem)
    {
        if (problem.isEmpty())
            return;
        m_notes << problem;
        did(QStringLiteral("[%1]").arg(problem));
    }
    // The day's tally: the money it saw and typed, the goods it put on the cart (by barcode)
    // and on the parked bill, and the parked bill's cart as it left.
    RandomDay::Tally m_tally;
    QMap<QString, double> m_want, m_parkedWant;
    QList<RandomDay::CartRow> m_parkedCart;
    // The second round's ways: the refund lowered in the return window (and what it showed
    // then), the member chosen in the refund dialog, the coupon that took effect on the bill
    // being settled, the payment codes used, the store's rounding.
    bool m_lowered = false;
    qint64 m_loweredTo = 0;
    // A member's bill just booked left owing (its number), for a top-up and its return after.
    QString m_owingSaleNo;
    // The office's documents as the last handover was booked (-1: none yet).
    qint64 m_handedOverAt = -1;
    // A return the counter keeps over a handover: whether the one under way is to be kept, and
    // what its dialog showed.
    struct KeptReturn {
        QString key;
        RandomDay::Screen screen;
        bool owedMeant = false, proposed = false, lowered = false;
    };
    bool m_keepReturn = false;
    bool m_keptByItself = false;   // the last failing save was kept for sending by the counter
    bool m_wholeOntoAccount = false;   // the bill back whole, all of it onto the member's account
    bool m_keptDropped = false;
    QStringList m_keptSales, m_keptReturns;   // the counter's posts the office never sees
    QList<Member> m_accountsAtLanding;
    KeptReturn m_kept;
    // The cashier's own whole-bill discount in the return window: the box as she left it and
    // the refund it leaves.
    bool m_ownDiscount = false;
    qint64 m_ownDue = 0;
    RandomDay::OwnDiscount m_ownBox;
    bool m_pickInDialog = false;
    bool m_withCoupon = false;
    Member m_picked;
    QString m_coupon;
    int m_codes = 0;
    // The period's last bill as the office booked it (none yet: empty), for the reprint.
    QString m_lastSaleNo;
    qint64 m_lastDue = 0;
    int m_fraction = 1;
    int m_digits = 2;
    int m_bannerMark = 0, m_alertMark = 0, m_confirmMark = 0;
};

QString kindsOf(const Day &day)
{
    QStringList kinds;
    for (auto it = day.kinds.cbegin(); it != day.kinds.cend(); ++it)
        kinds << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return kinds.join(QStringLiteral(", "));
}

QList<quint32> seedsOfTheRun()
{
    const QString given = qEnvironmentVariable("RANDOM_DAY_SEEDS");
    if (given.trimmed().isEmpty())
        return FixedSeeds;
    QList<quint32> seeds;
    for (const QString &s : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
        seeds << s.trimmed().toUInt();
    return seeds;
}

// Works the day of seed through `steps` steps and its closing handover, the books audited
// after each: what broke it (with the day's story, to replay it), or nothing.
QString workTheDay(CounterFixtureOf<DayDialogs> &till, Day &day, quint32 seed, int steps)
{
    // With RANDOM_DAY_GO_ON set the day goes on past a broken step (each fault is told once,
    // at the step that broke it) and fails at its end: what else the day finds.
    const bool goOn = qEnvironmentVariableIsSet("RANDOM_DAY_GO_ON");
    QStringList story;
    QStringList broken;
    QSet<QString> told;
    // The steps drawn, then the day's close (a handover, where one is still to come).
    for (int n = 1; n <= steps + 1; ++n) {
        const bool closing = n > steps;
        if (qEnvironmentVariableIsSet("RANDOM_DAY_TRACE"))
            qInfo().noquote() << (closing ? "closing" : "step") << n;
        QString problem = closing ? day.closingHandover() : day.step();
        if (closing && day.actions.isEmpty())
            break;
        if (told.contains(problem))
            problem.clear();   // told at an earlier step: the day went on past it
        told.insert(problem);
        QStringList faults;
        for (const QString &fault : till.booksFaults())
            if (!told.contains(fault))
                faults << fault;
        story << QStringLiteral("  %1. %2").arg(n).arg(day.actions.join(QStringLiteral("; ")));
        if (problem.isEmpty() && faults.isEmpty())
            continue;
        qInfo().noquote() << QStringLiteral("seed %1 (%2): broke at step %3 (%4)").arg(seed).arg(day.account).arg(n).arg(kindsOf(day));
        broken << QStringLiteral("seed %1 (%2), step %3 broke the day (%4replay: RANDOM_DAY_SEEDS=%1 RANDOM_DAY_STEPS=%5)\n%6%7")
                      .arg(seed)
                      .arg(day.account)
                      .arg(n)
                      .arg(closing ? QStringLiteral("the closing handover; ") : QString())
                      .arg(closing ? steps : n)
                      .arg(problem.isEmpty() ? QString() : QStringLiteral("the counter: ") + problem + QLatin1Char('\n'),
                           faults.isEmpty() ? QString() : QStringLiteral("books audit:\n  ") + faults.join(QStringLiteral("\n  ")));
        for (const QString &fault : faults)
            told.insert(fault);
        if (!goOn)
            break;
    }
    if (broken.isEmpty())
        return QString();
    return broken.join(QLatin1Char('\n')) + QStringLiteral("\nthe day:\n") + story.join(QLatin1Char('\n'));
}

int stepsOfTheRun()
{
    return qEnvironmentVariableIsSet("RANDOM_DAY_STEPS") ? qEnvironmentVariableIntValue("RANDOM_DAY_STEPS")
                                                          : DefaultSteps;
}

} // namespace

class TestRandomDay : public QObject
{
    Q_OBJECT
private slots:
    void day_data();
    void day();
    void dayMovedToPostgres_data();
    void dayMovedToPostgres();
};

void TestRandomDay::day_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : seedsOfTheRun())
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestRandomDay::day()
{
    QFETCH(quint32, seed);
    const int steps = stepsOfTheRun();
    CounterFixtureOf<DayDialogs> till;
    Day day(till, PrintFixture::installReceiptSpooler(), seed);
    QVERIFY2(day.start(), qPrintable(QStringLiteral("seed %1: no selling window").arg(seed)));
    const QString broken = workTheDay(till, day, seed, steps);
    if (!broken.isEmpty())
        QFAIL(qPrintable(broken));
    // The operator's check of the day's books, read from their first day as the server reads a
    // store's books: clean, as the day's own audit found them (a kept bill beyond a member's
    // account included: the office refuses it as it refuses any other).
    QTemporaryDir scratch;
    QString said;
    const int checked = ServerProcess::command(
        ServerProcess::servingArguments(till.officeDb(), scratch.path()) << QStringLiteral("--check"), &said);
    QStringList findings;
    for (const QString &line : said.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("finding: ")))
            findings << line;
    QVERIFY2(findings.isEmpty() && checked == 0,
             qPrintable(QStringLiteral("seed %1, the operator's check:\n%2").arg(seed).arg(said)));
    qInfo().noquote() << QStringLiteral("seed %1 (%2): %3 steps (%4), the books add up")
                             .arg(seed)
                             .arg(day.account)
                             .arg(steps)
                             .arg(kindsOf(day));
}

void TestRandomDay::dayMovedToPostgres_data()
{
    QTest::addColumn<quint32>("seed");
    // A day in the single store and one at the chain till (seed 26), unless seeds are given.
    const QList<quint32> seeds = qEnvironmentVariableIsSet("RANDOM_DAY_SEEDS") ? seedsOfTheRun()
                                                                              : QList<quint32>{40, 26};
    for (quint32 seed : seeds)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// A day's SQLite books moved into new PostgreSQL books: every row as it stood, and the same
// office answering from both (every bill's and return's detail, each member's account, each
// till's day and open period), the books audit clean on both.
void TestRandomDay::dayMovedToPostgres()
{
    if (TestBooks::onPostgres())
        QSKIP("the day's books are on PostgreSQL already: tst_random_day moves its SQLite books there");
    const QString missing = TestBooks::clusterMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QFETCH(quint32, seed);
    CounterFixtureOf<DayDialogs> till;
    Day day(till, PrintFixture::installReceiptSpooler(), seed);
    QVERIFY2(day.start(), qPrintable(QStringLiteral("seed %1: no selling window").arg(seed)));
    // The books as the day opened them: the audit of the moved books holds to the same.
    const BooksAudit::Openings openings = BooksAudit::openingsNow(till.officeDb());
    const QString broken = workTheDay(till, day, seed, stepsOfTheRun());
    if (!broken.isEmpty())
        QFAIL(qPrintable(broken));

    const QString postgres = TestBooks::freshPostgres();
    const bo::ImportOutcome outcome = bo::importBooks(till.officeDb(), postgres);
    QVERIFY2(outcome.done, qPrintable(outcome.message));
    QVERIFY(FilePeek(postgres).value("SELECT count(*) FROM sale_bill").toInt() > 0);
    const QStringList differ =
        MovedBooks::differences(till.officeDb(), postgres, QFileInfo(till.officeDb()).absolutePath(),
                                till.ledgerDb(), openings);
    QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("seed %1 (%2), the books moved:\n").arg(seed).arg(day.account)
                                          + differ.join(QLatin1Char('\n'))));
    const QStringList faults = BooksAudit::audit(postgres, till.ledgerDb(), openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    FilePeek moved(postgres);
    qInfo().noquote() << QStringLiteral("seed %1 (%2): %3 bills, %4 returns, %5 top-ups, %6 handovers moved, alike on both")
                             .arg(seed)
                             .arg(day.account)
                             .arg(moved.value("SELECT count(*) FROM sale_bill").toInt())
                             .arg(moved.value("SELECT count(*) FROM sale_return").toInt())
                             .arg(moved.value("SELECT count(*) FROM client_receive").toInt())
                             .arg(moved.value("SELECT count(*) FROM shift_handover").toInt());
}

QTEST_MAIN(TestRandomDay)
#include "tst_random_day.moc"
