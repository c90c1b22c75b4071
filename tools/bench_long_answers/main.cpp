// Long answers at the counter: the member look-up from the member field, the member picker of
// the settlement dialog, the coupon match of the bill's member and the return window's bill
// search, each answered with 10,000 rows (LongAnswers: the embedded back office's real
// answer, one reply replaced, made once before the clock runs). The real Sale, offscreen,
// after the real logins on the embedded back office (store001). One sample is timed from the
// key that asks (the coupon button has no key: its click) until the window is up with its
// list focused, painted (the window grabbed) and one key taken:
//
//   member field        Return in "scanClient"; "clientTableView" focused; Down moves its row
//   settlement picker   F3 in the settlement; "tx_search" focused; Down takes the list
//   coupon match        click on "coupon"; the cards laid out; Escape closes the dialog
//                       (also re-opened, laying out the cards the bill kept, without a match)
//   return bill search  Return in "scanBarcodeOrBillNo"; "saleListTableView" focused; Down
//
// Each window is closed (untimed) before the next sample. Prints the median and the worst
// sample of each window and fails (exit 1) when a sample fails or a median reaches 2000 ms,
// what a cashier may wait for a window on the counter's machine.
//
//   bench_long_answers [samples per window, default 10]
#include "AppProperty.h"
#include "Client/SelectClient.h"
#include "Client/SelectClientCheckOut.h"
#include "EmbeddedOffice.h"
#include "LongAnswers.h"
#include "LongList.h"
#include "OneReplyReplaced.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/Ticket.h"
#include "Sale/coupon.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SelectSaleList.h"
#include "ScriptedDialogs.h"
#include "SellingCounter.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "WireRequests.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr double Target = 2000;   // ms

const char Crackers[] = "6905678901236";   // in the demo's coupon activity

double msOf(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void key(Qt::Key k)
{
    if (QWidget *focus = QApplication::focusWidget())
        QTest::keyClick(focus, k);
}

// Waits, running the event loop and the deletions it posts, until `gone` is null.
template <class T>
bool closed(const QPointer<T> &gone)
{
    return WidgetDriver::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }, 10000);
}

// Return in the member field, searching "138": the picker up, its table focused, painted,
// Down taken.
double memberField(Sale *sale)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
    field->setFocus();
    field->setText(QStringLiteral("138"));
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(field, Qt::Key_Return);
    QPointer<SelectClient> picker = sale->findChild<SelectClient *>();
    if (!picker)
        return -1;
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    if (!table || !WidgetDriver::waitFor([&] { return QApplication::focusWidget() == table; }, 60000))
        return -1;
    if (sale->grab().isNull())
        return -1;
    key(Qt::Key_Down);
    const double ms = msOf(clock);
    const bool ok = table->currentIndex().row() == 1 && table->model()->rowCount() == LongList::MaxMembers;
    key(Qt::Key_Escape);
    return closed(picker) && ok ? ms : -1;
}

// F3 in the settlement dialog: the picker up with the search field focused, painted, Down
// taking the keys to the list.
double settlementPicker(Sale *sale, Checkout *dialog)
{
    if (!WidgetDriver::waitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }, 5000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    key(Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = dialog->findChild<SelectClientCheckOut *>();
    if (!picker)
        return -1;
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
    if (!table || !search
        || !WidgetDriver::waitFor([&] { return QApplication::focusWidget() == search; }, 60000))
        return -1;
    if (sale->grab().isNull())
        return -1;
    key(Qt::Key_Down);
    const double ms = msOf(clock);
    const bool ok = QApplication::focusWidget() == table && table->model()->rowCount() == LongList::MaxMembers;
    key(Qt::Key_Escape);
    return closed(picker) && ok ? ms : -1;
}

// The coupon button of the settlement dialog: the cards laid out, painted, Escape taken.
// The dialog keeps the cards it showed for the bill and lays them out again when re-opened
// without asking; with `match` they are dropped first, so that the sample is the match of a
// bill's first opening.
double couponMatch(Sale *sale, Checkout *dialog, bool match)
{
    if (match)
        AppProperty::TICKETLIST.clear();
    QElapsedTimer clock;
    clock.start();
    if (!WidgetDriver::click(dialog, "coupon"))
        return -1;
    QPointer<coupon> coupons = dialog->findChild<coupon *>();
    if (!coupons
        || !WidgetDriver::waitFor([&] { return !coupons->findChildren<Ticket *>().isEmpty(); }, 60000))
        return -1;
    if (sale->grab().isNull())
        return -1;
    const bool ok = coupons->findChildren<Ticket *>().size() == LongList::MaxCoupons;
    key(Qt::Key_Escape);
    if (!closed(coupons))
        return -1;
    const double ms = msOf(clock);
    return ok ? ms : -1;
}

// Return in the return window's bill field: the bill picker up, its table focused, painted,
// Down taken.
double billSearch(Sale *sale, const QString &saleNo)
{
    QPointer<AddSaleReturnBySale> window = new AddSaleReturnBySale(QString(), sale);
    window->show();
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    if (!scan || !WidgetDriver::typeInto(window, "scanBarcodeOrBillNo", saleNo)) {
        delete window;
        return -1;
    }
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(scan, Qt::Key_Return);
    double ms = -1;
    QPointer<SelectSaleList> picker = window->findChild<SelectSaleList *>();
    auto *table = picker ? WidgetDriver::findIn<QTableView>(picker, "saleListTableView") : nullptr;
    if (table && WidgetDriver::waitFor([&] { return QApplication::focusWidget() == table; }, 60000)
        && !window->grab().isNull()) {
        key(Qt::Key_Down);
        ms = msOf(clock);
        if (table->currentIndex().row() != 1 || table->model()->rowCount() != LongList::MaxBills)
            ms = -1;
        key(Qt::Key_Escape);
        if (!closed(picker))
            ms = -1;
    }
    delete window;
    return ms;
}

struct Result
{
    QString window;
    std::vector<double> ms;
    int failures = 0;
};

Result measure(const QString &window, int samples, const std::function<double()> &sample)
{
    Result r{window, {}, 0};
    for (int s = 0; s < samples; ++s) {
        const double ms = sample();
        if (ms < 0)
            ++r.failures;
        else
            r.ms.push_back(ms);
    }
    std::sort(r.ms.begin(), r.ms.end());
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    QTextStream out(stdout);

    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    OneReplyReplaced replies(office.office());
    SellingCounter counter;
    Sale *sale = counter.logIn(home, QStringLiteral("store001"));
    if (!sale) {
        out << "login failed\n";
        return 1;
    }
    const QString db = office.office().databasePath();
    std::vector<Result> results;

    // The member field, on a guest bill.
    replies.replace(QLatin1String(wire::request::GetClientInfoByPhoneOrCode.method), LongAnswers::manyMembers());
    SelectClient::queryClientReply(QStringLiteral("138"));   // the answer made
    results.push_back(measure(QStringLiteral("member field look-up (100 of 9,000 shown)"), samples,
                              [&] { return memberField(sale); }));

    // The settlement's member picker, on a guest bill of one no-code product.
    {
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
        field->setFocus();
        field->clear();
        QTest::keyClick(field, Qt::Key_Return);
        WidgetDriver::typeInto(sale, "noCodeCash", QStringLiteral("100"));
        QTest::keyClick(WidgetDriver::findIn<QLineEdit>(sale, "noCodeCash"), Qt::Key_Return);
        WidgetDriver::click(sale, "checkoutButton");
        QPointer<Checkout> dialog = sale->findChild<Checkout *>();
        if (dialog) {
            results.push_back(measure(QStringLiteral("settlement member picker (100 of 9,000 shown)"), samples,
                                      [&] { return settlementPicker(sale, dialog); }));
            key(Qt::Key_Escape);
            closed(dialog);
        } else {
            results.push_back(Result{QStringLiteral("settlement member picker: no settlement"), {}, samples});
        }
    }
    replies.restore();

    // The coupon match of member 8800001, who holds a coupon of the crackers' activity.
    {
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
        field->setFocus();
        field->setText(QStringLiteral("8800001"));
        QTest::keyClick(field, Qt::Key_Return);
        SellingCounter::scan(QString::fromLatin1(Crackers), 2);
        WidgetDriver::click(sale, "checkoutButton");
        QPointer<Checkout> dialog = sale->findChild<Checkout *>();
        replies.replace(QLatin1String(StandIn::TicketMate.method), LongAnswers::manyCoupons());
        if (dialog && LongAnswers::askCouponMatch(db) == LongAnswers::Rows) {
            results.push_back(measure(QStringLiteral("coupon match (50 of 10,000 shown)"), samples,
                                      [&] { return couponMatch(sale, dialog, true); }));
            results.push_back(measure(QStringLiteral("coupon dialog re-opened (its 50 cards)"), samples,
                                      [&] { return couponMatch(sale, dialog, false); }));
            key(Qt::Key_Escape);
            closed(dialog);
        } else {
            results.push_back(Result{QStringLiteral("coupon match: no settlement or no answer"), {}, samples});
        }
        replies.restore();
    }

    // The return window's bill search.
    {
        const QString saleNo = LongAnswers::sellOneBill(db);
        replies.replace(QLatin1String(wire::request::QuerySaleListForReturn.method), LongAnswers::manyBills());
        if (!saleNo.isEmpty() && LongAnswers::askBillSearch(saleNo) == LongAnswers::Rows)
            results.push_back(measure(QStringLiteral("return bill search (200 of 10,000 shown)"), samples,
                                      [&] { return billSearch(sale, saleNo); }));
        else
            results.push_back(Result{QStringLiteral("return bill search: no bill or no answer"), {}, samples});
        replies.restore();
    }

    bool pass = true;
    out << "samples per window: " << samples << ", answers of " << LongAnswers::Rows << " rows, target "
        << Target << " ms (median)\n";
    out << "window | median | worst | failed samples\n";
    for (const Result &r : results) {
        out << r.window << " | ";
        if (r.ms.empty()) {
            out << "- | - | " << r.failures << "\n";
            pass = false;
            continue;
        }
        const double median = r.ms[r.ms.size() / 2];
        out << QString::number(median, 'f', 1) << " ms | " << QString::number(r.ms.back(), 'f', 1) << " ms | "
            << r.failures << "\n";
        if (r.failures > 0 || median >= Target)
            pass = false;
    }
    out << (pass ? "PASS" : "FAIL") << "\n";
    out.flush();
    counter.logOut();
    return pass ? 0 : 1;
}
