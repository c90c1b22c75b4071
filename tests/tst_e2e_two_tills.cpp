// Two tills of one store sharing one back-office server's books, each a program of its own:
// the test starts a backoffice-server on fresh demo books, then runs this executable again
// once per till, each in a home of its own (its cashier.ini naming the server, its own till
// key and local data), logged in through the real login windows and worked through the
// real windows by object name. The parent tells each till what the cashier does next, one
// line of JSON on its stdin, and reads what the till's windows showed from its stdout.
//
// The day: a member topped up at one till pays from her stored value at the other; a bill
// of the one comes back at the other, part of it and then the rest; the server is killed
// while a till settles a bill, which the till keeps and sends once the server is back; each
// till hands over its own period. Both handovers and today's sales are held to a tally
// written out here, and the books audit over the server's books finds nothing.
// The books are a SQLite file; run on PostgreSQL (tests/run-on-postgres.sh) they are a
// database of the tests' cluster, and the day runs once more with each till on a server
// process of its own, the two servers over that one database.
// A till whose login the office no longer takes goes back to the login and says why, and
// the bill it could not save is booked once after the next login.
#include "AppProperty.h"
#include "AppStartup.h"
#include "BooksAudit.h"
#include "Client/ClientPayForm.h"
#include "FilePeek.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"
#include "Ledger/PendingBills.h"
#include "MainControl.h"
#include "MemberField.h"
#include "MoneyRules/CheckoutMath.h"
#include "OfficeLink.h"
#include "PayDialogDriver.h"
#include "PrintFixture.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "Sale/SaleTimers.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "ScriptedDialogs.h"
#include "Seams.h"
#include "SellingCounter.h"
#include "RelayOnThread.h"
#include "ServerProcess.h"
#include "StallWatch.h"
#include "Settle.h"
#include "Shift/TodaySale.h"
#include "Shift/UserShift.h"
#include "TestBooks.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"
#include "WireLedger.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

// Whether the window's sending round is under way (asked and not answered yet).
template <>
struct TestSeam<Sale>
{
    static bool sendingKeptBills(const Sale &sale) { return sale.keptSending; }
};

namespace {

const char TillVariable[] = "TWO_TILLS_OFFICE_URL";
// A till started again in the home of one that was ended.
const char HomeVariable[] = "TWO_TILLS_HOME";
const char Tag[] = "@@";   // a line of the till's answer channel; anything else on stdout is not

const QString Cola = QStringLiteral("6901234567892");    // 3.00
const QString Water = QStringLiteral("6902345678903");   // 2.00
const QString SaveFailed = QStringLiteral("保存销售单失败");

QJsonObject parse(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// ---------------------------------------------------------------------------------------
// The till: a program of its own, worked as its cashier works it.
// ---------------------------------------------------------------------------------------

class Till
{
public:
    explicit Till(const QString &url)
        : m_url(url),
          m_ownHome(qEnvironmentVariableIsSet(HomeVariable) ? new TestHome(qEnvironmentVariable(HomeVariable))
                                                            : new TestHome),
          m_home(*m_ownHome)
    {
    }

    int run()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        {
            QSettings ini(m_home.filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("BackOffice/Url"), m_url);
            // A test that takes its office away for a while scales the link's waits down.
            for (const char *setting : {"TimeoutMs", "ProbeMs"}) {
                const QByteArray value = qgetenv((QByteArray("TWO_TILLS_") + setting).constData());
                if (!value.isEmpty())
                    ini.setValue(QStringLiteral("BackOffice/") + QLatin1String(setting), value.toInt());
            }
        }
        // And the selling window's own polls, so that an outage spans many of them.
        if (qEnvironmentVariableIsSet("TWO_TILLS_POLL_MS")) {
            const int every = qEnvironmentVariableIntValue("TWO_TILLS_POLL_MS");
            for (SaleTimers::Kind kind : {SaleTimers::UpdateCheck, SaleTimers::SobStateCheck, SaleTimers::GoodsNoticeCheck})
                TestSeam<SaleTimers>::setInterval(kind, every);
        }
        // A monitor outside asks the window thread whether it is alive (StallWatch).
        StallWatch::answer();
        watchTheLine();
        // The program's own choice of channel, from the home's settings.
        m_link = installOfficeLink(m_home.path());
        if (!m_link) {
            say({{"event", "no link"}});
            return 2;
        }
        m_spooler = PrintFixture::installReceiptSpooler();
        // The boxes shown while the window said the office was away, as the cashier read them.
        m_dialogs.watch = [this](const QString &text) {
            auto *line = m_sale ? WidgetDriver::findIn<QLabel>(m_sale, "offlineBanner") : nullptr;
            if (line && line->isVisible())
                m_underTheLine << text;
        };
        say({{"event", "ready"},
             {"home", m_home.path()},
             {"ledger", m_home.filePath(QString::fromLatin1(wire::ledger::FilePath))}});
        QByteArray line;
        while (readLine(&line)) {
            const QJsonObject command = parse(line);
            const QString what = command.value("do").toString();
            if (what == QLatin1String("quit"))
                break;
            m_bannerMark = m_dialogs.banners.size();
            m_alertMark = m_dialogs.alerts.size();
            const int confirmMark = m_dialogs.confirms.size();
            for (const QJsonValue &answer : command.value("answers").toArray())
                m_dialogs.queueConfirmAnswer(answer.toInt());
            QJsonObject reply = perform(what, command);
            settle();
            reply.insert("banners", shownBanners());
            reply.insert("alerts", QJsonArray::fromStringList(m_dialogs.alerts.mid(m_alertMark)));
            reply.insert("confirms", QJsonArray::fromStringList(m_dialogs.confirms.mid(confirmMark)));
            if (m_sale)
                reply.insert("panel", panel());
            reply.insert("restarts", m_home.restarts());
            reply.insert("ledger", PendingBills().count());
            reply.insert("receipts", QJsonArray::fromStringList(receiptNumbers()));
            reply.insert("underTheLine", QJsonArray::fromStringList(m_underTheLine));
            m_underTheLine.clear();
            reply.insert("lineShown", m_lineShown);
            reply.insert("lineFlips", m_lineFlips);
            if (m_sale) {
                auto *line = WidgetDriver::findIn<QLabel>(m_sale, "offlineBanner");
                reply.insert("line", line && line->isVisible() ? line->text() : QString());
            }
            say(reply);
        }
        settle();
        m_counter.logOut();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintProbe::setSpooler(nullptr);
        MainControl::setChannel({});
        return 0;
    }

private:
    // Lets every request already asked for run to its answer, the window's events going on
    // meanwhile: the test's own waiting must not be what stalls the window it watches.
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            WidgetDriver::waitFor([] { return BaseLogic::waitForRequests(0); }, 60000);
        }
        QCoreApplication::sendPostedEvents();
    }

    // How often the selling window's orange line came up and went, sampled as a cashier sees it.
    void watchTheLine()
    {
        auto *timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [this] {
            auto *line = m_sale ? WidgetDriver::findIn<QLabel>(m_sale, "offlineBanner") : nullptr;
            const bool shown = line && line->isVisible();
            if (shown != m_lineShown)
                ++m_lineFlips;
            m_lineShown = shown;
        });
        timer->start(50);
    }

    static void say(const QJsonObject &o)
    {
        std::fputs(Tag, stdout);
        std::fputs(compact(o).constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    // The next command, the windows kept working meanwhile; false when the parent went.
    bool readLine(QByteArray *line)
    {
        for (;;) {
            const int end = m_input.indexOf('\n');
            if (end >= 0) {
                *line = m_input.left(end);
                m_input.remove(0, end + 1);
                return true;
            }
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (::poll(&in, 1, 0) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0)
                    return false;
                m_input.append(buffer, int(n));
                continue;
            }
            QTest::qWait(20);
        }
    }

    static QJsonObject fail(const QString &why) { return {{"ok", false}, {"why", why}}; }

    QJsonObject perform(const QString &what, const QJsonObject &c)
    {
        if (what == QLatin1String("logIn"))
            return logIn(c.value("account").toString());
        // The window thread sleeps, as one waiting on something would: for the stall watch's own test.
        if (what == QLatin1String("block")) {
            QThread::msleep(unsigned(c.value("ms").toInt()));
            return {{"ok", true}};
        }
        if (!m_sale)
            return fail(QStringLiteral("no selling window"));
        if (what == QLatin1String("topUp"))
            return topUp(c);
        if (what == QLatin1String("sell"))
            return sell(c);
        if (what == QLatin1String("sendAgain"))
            return sendAgain();
        if (what == QLatin1String("keptSent"))
            return keptSent();
        if (what == QLatin1String("giveBack"))
            return giveBack(c);
        if (what == QLatin1String("handOver"))
            return handOver();
        if (what == QLatin1String("startAgain"))
            return startAgain();
        if (what == QLatin1String("look"))
            return {{"ok", true}};
        if (what == QLatin1String("name")) {
            if (!putMember(c.value("member").toString()))
                return fail(QStringLiteral("the member did not come onto the bill"));
            return {{"ok", true}};
        }
        if (what == QLatin1String("waitRestart")) {
            if (!WidgetDriver::waitFor([this] { return m_home.restarts() > 0; }, 60000))
                return fail(QStringLiteral("the program did not go back to the login"));
            return {{"ok", true}};
        }
        return fail(QStringLiteral("unknown command ") + what);
    }

    QJsonObject loggedIn()
    {
        const UserLoginInfo *login = AppProperty::userLoginInfo;
        return {{"ok", true}, {"store", login->ContactId}, {"user", login->UserId}, {"device", login->DeviceId}};
    }

    QJsonObject logIn(const QString &account)
    {
        m_account = account;
        m_sale = m_counter.logIn(m_home, account);
        if (!m_sale)
            return fail(QStringLiteral("the selling window did not open"));
        // The window's first sending round of kept documents ends before the cashier works.
        if (!WidgetDriver::waitFor([this] { return !TestSeam<Sale>::sendingKeptBills(*m_sale); }, 60000))
            return fail(QStringLiteral("the first sending round did not end"));
        return loggedIn();
    }

    // The program ends (as after the office ended its session) and a new run logs in.
    QJsonObject startAgain()
    {
        m_counter.logOut();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_home.startAgain();
        // A new run sets up its own way to the office, with a catalogue copy nothing opened yet.
        m_link = installOfficeLink(m_home.path());
        if (!m_link)
            return fail(QStringLiteral("no link after the start"));
        return logIn(m_account);
    }

    QString text(const char *name) const
    {
        QWidget *w = WidgetDriver::findIn<QWidget>(m_sale, QLatin1String(name));
        return w ? w->property("text").toString() : QString();
    }

    // The member panel as the cashier reads it: "余额 10.00", "欠款 30.00".
    QString panel() const { return text("lbl_balance_title") + QLatin1Char(' ') + text("lbl_balance"); }

    bool putMember(const QString &code)
    {
        enterMember(m_sale, code);
        return WidgetDriver::waitFor([this] { return !text("lbl_balance").isEmpty(); }, 30000);
    }

    // The member named again unless the command names none (she stays as the till last read
    // her); "shown": the window's balance as it opened; "slip": the top-up's receipt as
    // printed; "close": the window closed without a top-up.
    QJsonObject topUp(const QJsonObject &c)
    {
        if (c.contains("member") && !putMember(c.value("member").toString()))
            return fail(QStringLiteral("the member did not come onto the bill"));
        const QString before = text("lbl_balance");
        const int printedBefore = m_spooler->printed().size();
        QTest::mouseClick(WidgetDriver::findIn<QAbstractButton>(m_sale, "pb_topup"), Qt::LeftButton);
        QPointer<ClientPayForm> form = m_sale->findChild<ClientPayForm *>();
        if (!form)
            return fail(QStringLiteral("no top-up window"));
        const QString shown = WidgetDriver::findIn<QLabel>(form, "lbl_balance")->text().trimmed();
        if (c.value("close").toBool()) {
            QTest::keyClick(form.data(), Qt::Key_Escape);
            if (!WidgetDriver::waitFor([&form] { return form.isNull(); }, 10000))
                return fail(QStringLiteral("the top-up window stayed open"));
            return {{"ok", true}, {"before", before}, {"shown", shown}};
        }
        const auto type = [&form](const char *name, const QString &value) {
            auto *edit = form->findChild<QLineEdit *>(QLatin1String(name));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, value);
        };
        type("tx_balance", c.value("amount").toString());
        type("tx_giving", c.value("gift").toString());
        // Into the field typed last: the program's window need not be the active one.
        QTest::keyClick(form->findChild<QLineEdit *>(QStringLiteral("tx_giving")), Qt::Key_Return);
        if (!WidgetDriver::waitFor([&form] { return form.isNull(); }, 60000))
            return fail(QStringLiteral("the top-up window stayed open"));
        settle();
        const auto slip = [&] {
            return QTextCodec::codecForName("GBK")->toUnicode(m_spooler->printed().mid(printedBefore));
        };
        if (!WidgetDriver::waitFor([&] { return slip().contains(QStringLiteral("实时")); }, 60000))
            return fail(QStringLiteral("the top-up printed no slip"));
        // The panel takes the books' answer after the top-up.
        WidgetDriver::waitFor([&] { return text("lbl_balance") != before; }, 5000);
        settle();
        return {{"ok", true}, {"before", before}, {"shown", shown}, {"slip", slip()}, {"balance", text("lbl_balance")}};
    }

    // Goods scanned, the settlement dialog opened; its rows as proposed, or with the cash
    // typed. "held": the parent is told just before the cashier confirms.
    QJsonObject sell(const QJsonObject &c)
    {
        const QString member = c.value("member").toString();
        if (!member.isEmpty() && !putMember(member))
            return fail(QStringLiteral("the member did not come onto the bill"));
        const QString balanceBefore = text("lbl_balance");
        const int printedBefore = receiptNumbers().size();
        for (const QJsonValue &g : c.value("goods").toArray())
            SellingCounter::scan(g.toArray().at(0).toString(), g.toArray().at(1).toInt());
        settle();
        const QString due = text("fareceAmt");
        if (!WidgetDriver::click(m_sale, "checkoutButton"))
            return fail(QStringLiteral("no checkout button"));
        QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
        if (!dialog)
            return fail(QStringLiteral("no settlement dialog"));
        settle();
        const QString panelAtSettlement = panel();
        // The short-balance question, answered as the command says ("combined": 组合支付).
        bool shortAsked = false;
        for (QWidget *w : QApplication::topLevelWidgets() + m_sale->findChildren<QWidget *>()) {
            auto *question = qobject_cast<KolvarineConfirm *>(w);
            if (!question || !question->isVisible())
                continue;
            shortAsked = true;
            if (auto *button = question->findChild<QPushButton *>(
                    c.value("short").toString() == QLatin1String("combined") ? "cancel_btn" : "confirm_btn"))
                button->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        }
        settle();
        if (c.contains("cash"))
            step(dialog, QStringLiteral("1:") + c.value("cash").toString());
        // "owe": cash alone, that much short of the amount due.
        if (c.contains("owe"))
            step(dialog, QStringLiteral("1:")
                             + QString::number(CheckoutMath::money(due.toDouble() - c.value("owe").toDouble()), 'f', 2));
        // Keys and clicks in the dialog as the cashier makes them ("F2": the card pays).
        for (const QJsonValue &s : c.value("steps").toArray())
            step(dialog, s.toString());
        const PayScreen screen = readScreen(dialog);
        // Held: the parent is told the bill is ready to confirm, and says when.
        if (c.value("held").toBool()) {
            say({{"event", "settling"}});
            QByteArray go;
            if (!readLine(&go) || parse(go).value("do").toString() != QLatin1String("go"))
                return fail(QStringLiteral("no word to confirm the bill"));
        }
        QWidget *keys = QApplication::focusWidget();
        QTest::keyClick(keys && dialog->isAncestorOf(keys) ? keys : dialog.data(), Qt::Key_Return);
        const int banners = m_bannerMark;
        const bool ended = WidgetDriver::waitFor(
            [&] {
                if (dialog.isNull())
                    return true;
                for (int i = banners; i < m_dialogs.banners.size(); ++i)
                    if (m_dialogs.banners.at(i).second.startsWith(SaveFailed))
                        return true;
                return false;
            },
            120000);
        if (!ended)
            return fail(QStringLiteral("the settlement neither closed nor failed"));
        // A kept bill says so in its banner and lets go of the dialog in the same step, by a
        // deferred delete: the words can be seen before the dialog is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool saved = dialog.isNull();
        if (!saved) {
            // The cashier leaves the failed bill on the counter: it stays paid, to send again.
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
            WidgetDriver::waitFor([&dialog] { return dialog.isNull(); }, 10000);
        }
        settle();
        // The receipt goes to the printer after the save, on a thread of its own.
        if (saved && !WidgetDriver::waitFor([&] { return receiptNumbers().size() > printedBefore; }, 60000))
            return fail(QStringLiteral("the saved bill printed no receipt"));
        auto *mark = WidgetDriver::findIn<QLabel>(m_sale, "fixedBillMark");
        return {{"ok", true},
                {"saved", saved},
                {"due", due},
                {"rows", screen.rows},
                {"change", QString::number(screen.change, 'f', 2)},
                {"balanceBefore", balanceBefore},
                {"panelAtSettlement", panelAtSettlement},
                {"shortAsked", shortAsked},
                {"mark", mark && mark->isVisible() ? mark->text() : QString()}};
    }

    // Space on the selling window: the paid bill left on the counter is sent again, once the
    // office can be reached.
    QJsonObject sendAgain()
    {
        if (!WidgetDriver::waitFor([] { return MainControl::channelReachable(); }, 30000))
            return fail(QStringLiteral("the office stayed out of reach"));
        const int printedBefore = receiptNumbers().size();
        auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Space);
        auto *mark = WidgetDriver::findIn<QLabel>(m_sale, "fixedBillMark");
        if (!WidgetDriver::waitFor([mark] { return !mark->isVisible() && PendingBills().count() == 0; }, 60000))
            return fail(QStringLiteral("the bill stayed on the counter"));
        if (!WidgetDriver::waitFor([&] { return receiptNumbers().size() > printedBefore; }, 60000))
            return fail(QStringLiteral("the bill sent again printed no receipt"));
        settle();
        return {{"ok", true}, {"total", text("totalAmt")}};
    }

    // No key: once the office answers again the selling window sends what its ledger kept.
    QJsonObject keptSent()
    {
        if (!WidgetDriver::waitFor([] { return MainControl::channelReachable() && PendingBills().count() == 0; }, 60000))
            return fail(QStringLiteral("the kept bill was not sent by itself"));
        settle();
        // Said when the round ended, which may have been between two commands.
        QJsonArray said;
        for (const auto &banner : m_dialogs.banners)
            if (banner.second.startsWith(QStringLiteral("已补传")))
                said.append(banner.second);
        return {{"ok", true}, {"total", text("totalAmt")}, {"sentSaid", said}};
    }

    // F7, the bill's number, each line's count (0 takes it off), Space, the refund as the
    // dialog proposes it.
    QJsonObject giveBack(const QJsonObject &c)
    {
        auto *barcode = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
        barcode->setFocus();
        QTest::keyClick(barcode, Qt::Key_F7);
        QPointer<AddSaleReturnBySale> window = m_sale->findChild<AddSaleReturnBySale *>();
        if (!window)
            return fail(QStringLiteral("no return window"));
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        QTest::keyClicks(scan, c.value("saleNo").toString());
        QTest::keyClick(scan, Qt::Key_Return);
        settle();
        auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
        const QAbstractItemModel *lines = table->model();
        QStringList loaded;
        for (int row = 0; !lines->index(row, 10).data().toString().isEmpty(); ++row)
            loaded << lines->index(row, 1).data().toString() + QStringLiteral(" x") + lines->index(row, 4).data().toString();
        const QJsonArray counts = c.value("counts").toArray();
        for (int row = counts.size() - 1; row >= 0; --row) {
            const double wanted = counts.at(row).toDouble();
            const double shown = lines->index(row, 4).data().toString().toDouble();
            if (qAbs(wanted - shown) < 0.0005)
                continue;
            const QRect cell = table->visualRect(lines->index(row, 4));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            if (wanted == 0) {
                table->setCurrentIndex(lines->index(row, 0));
                QTest::keyClick(scan, Qt::Key_Delete);
                continue;
            }
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            auto *editor = window->findChild<SaleEditProduct *>();
            if (!editor)
                return fail(QStringLiteral("no line editor"));
            WidgetDriver::typeInto(editor, "count", QString::number(wanted));
            QTest::keyClick(editor, Qt::Key_Return);
            WidgetDriver::waitFor([&] { return !window->findChild<SaleEditProduct *>(); }, 10000);
        }
        const QString member = WidgetDriver::findIn<QAbstractButton>(window, "clientName")->text();
        QTest::keyClick(scan, Qt::Key_Space);
        auto *dialog = window->findChild<SaleReturnCheckOut *>();
        if (!dialog)
            return fail(QStringLiteral("no refund dialog"));
        settle();
        QStringList rows;
        for (const char *n : {"1", "2"}) {
            auto *edit = WidgetDriver::findIn<QLineEdit>(dialog, QStringLiteral("txPayType") + QLatin1String(n));
            if (edit && !edit->isHidden())
                rows << WidgetDriver::findIn<QLabel>(dialog, QStringLiteral("txPayType%1Title").arg(QLatin1String(n)))->text()
                            + QLatin1Char(' ') + edit->text();
        }
        QTest::mouseClick(WidgetDriver::findIn<QAbstractButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
        if (!WidgetDriver::waitFor([&window] { return window.isNull(); }, 120000))
            return fail(QStringLiteral("the return window stayed open"));
        return {{"ok", true},
                {"loaded", QJsonArray::fromStringList(loaded)},
                {"member", member},
                {"rows", rows.join(QLatin1Char('|'))}};
    }

    // Every label and button with a name under the window: what the cashier reads there.
    static QJsonObject textsOf(QWidget *window)
    {
        QJsonObject texts;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->objectName().isEmpty() || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
                continue;
            const QString shown = w->property("text").toString();
            if (!shown.isEmpty())
                texts.insert(w->objectName(), shown);
        }
        return texts;
    }

    // Esc: the shift screen; F8: today's sales, read and closed; Return hands the period over.
    QJsonObject handOver()
    {
        auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Escape);
        QPointer<UserShift> shift = m_sale->findChild<UserShift *>();
        if (!shift)
            return fail(QStringLiteral("no shift screen"));
        settle();
        const QJsonObject period = textsOf(shift);
        QTest::keyClick(shift.data(), Qt::Key_F8);
        QPointer<TodaySale> today = shift->findChild<TodaySale *>();
        if (!today)
            return fail(QStringLiteral("no today's sales"));
        settle();
        const QJsonObject store = textsOf(today);
        QTest::keyClick(today.data(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!WidgetDriver::waitFor([&today] { return today.isNull(); }, 60000))
            return fail(QStringLiteral("today's sales stayed open"));
        const int restarts = m_home.restarts();
        shift->setFocus();
        QTest::keyClick(shift.data(), Qt::Key_Return);
        // The run ends once the synchronisation under way is done (restartWhenSynced): a hang
        // guard, not a speed, on a machine the sanitizer and other runs slow several times.
        if (!WidgetDriver::waitFor([&] { return m_home.restarts() > restarts; }, 180000))
            return fail(QStringLiteral("the handover did not end the run"));
        return {{"ok", true}, {"shift", period}, {"today", store}};
    }

    QJsonArray shownBanners() const
    {
        QJsonArray out;
        for (int i = m_bannerMark; i < m_dialogs.banners.size(); ++i)
            out.append(m_dialogs.banners.at(i).second);
        return out;
    }

    // The numbers of the sale and return receipts printed so far, as printed.
    QStringList receiptNumbers() const
    {
        const QString printed = QTextCodec::codecForName("GBK")->toUnicode(m_spooler->printed());
        QStringList numbers;
        const QRegularExpression number(QStringLiteral("单据号：\\s*(\\S+)"));
        for (auto it = number.globalMatch(printed); it.hasNext();)
            numbers << it.next().captured(1);
        return numbers;
    }

    const QString m_url;
    std::unique_ptr<TestHome> m_ownHome;
    TestHome &m_home;
    bool m_lineShown = false;
    int m_lineFlips = 0;
    QStringList m_underTheLine;
    ScriptedDialogs m_dialogs;   // answered as the cashier goes on: confirmed, acknowledged
    SellingCounter m_counter;
    std::unique_ptr<OfficeLink> m_link;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
    QString m_account;
    QByteArray m_input;
    int m_bannerMark = 0;
    int m_alertMark = 0;
};

// ---------------------------------------------------------------------------------------
// The parent's side: a till process, told what to do and read.
// ---------------------------------------------------------------------------------------

class TillProcess
{
public:
    // extra: more of the till's environment (its home, its link's waits, its stall watch).
    TillProcess(const QString &name, const QString &url, const QString &dir,
                const QMap<QString, QString> &extra = QMap<QString, QString>())
        : m_name(name), m_log(QDir(dir).filePath(name + QStringLiteral(".log")))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(TillVariable), url);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(m_log);
        m_process.start(QCoreApplication::applicationFilePath(), QStringList());
        m_ready = next(120000);
    }
    ~TillProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write(compact({{"do", "quit"}}) + '\n');
        if (!m_process.waitForFinished(60000)) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    const QJsonObject &ready() const { return m_ready; }

    // Ended at once, as a power cut or a crash ends a till: what it kept stays in its home.
    void killNow()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

    // The till's answer to one command; {"ok": false, "why": ...} when none came in time (the
    // till is then ended, so that nothing hangs).
    QJsonObject ask(const QJsonObject &command, int msecs = 240000)
    {
        m_process.write(compact(command) + '\n');
        return next(msecs);
    }
    void send(const QJsonObject &command) { m_process.write(compact(command) + '\n'); }

    // The next line the till says.
    QJsonObject next(int msecs = 240000)
    {
        const QDeadlineTimer deadline(msecs);
        for (;;) {
            m_out += m_process.readAllStandardOutput();
            for (int end; (end = m_out.indexOf('\n')) >= 0;) {
                const QByteArray line = m_out.left(end).trimmed();
                m_out.remove(0, end + 1);
                if (line.startsWith(Tag))
                    return parse(line.mid(int(qstrlen(Tag))));
            }
            if (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable())
                return {{"ok", false}, {"why", m_name + QStringLiteral(" ended: ") + tail()}};
            if (deadline.hasExpired()) {
                m_process.kill();
                m_process.waitForFinished(30000);
                return {{"ok", false}, {"why", m_name + QStringLiteral(" said nothing in time: ") + tail()}};
            }
            m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
        }
    }

    // The end of the till's log, for a failure's message.
    QString tail() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll().right(3000));
    }

private:
    QString m_name;
    QString m_log;
    QProcess m_process;
    QByteArray m_out;
    QJsonObject m_ready;
};

// Whether a request from a till of at least that many bytes lies unread in a connection to the
// server at that port: the server has it and has not read it (its process is stopped). The
// size tells a bill's save (some 1,350 bytes for two colas in cash) from the polls and checks a
// selling window sends by itself (a few hundred): on a busy machine one of those can reach the
// stopped server before the cashier's key does, and the kill would then come before the save
// left the till.
bool requestWaitingAt(int port, qint64 atLeast)
{
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file{QString::fromLatin1(table)};
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines.at(i).simplified().split(' ');
            if (f.size() < 5)
                continue;
            const int local = f.at(1).mid(f.at(1).lastIndexOf(':') + 1).toInt(nullptr, 16);
            const QList<QByteArray> queues = f.at(4).split(':');
            if (local == port && f.at(3) == "01" && queues.value(1).toLongLong(nullptr, 16) >= atLeast)
                return true;
        }
    }
    return false;
}

QString ok(const QJsonObject &reply)
{
    return reply.value("ok").toBool() ? QString() : reply.value("why").toString() + QStringLiteral(" | ") + QString::fromUtf8(compact(reply));
}


// A window's texts by object name, as written out in a tally.
using Texts = QList<QPair<const char *, const char *>>;
// Figures of a document in cents (counts as they are), as written out in a tally.
using Cents = QList<QPair<const char *, qint64>>;

// Where the texts a till showed differ from the tally; empty where they agree.
QString differ(const QJsonObject &shown, const Texts &tally)
{
    QStringList out;
    for (const auto &t : tally)
        if (shown.value(QLatin1String(t.first)).toString() != QString::fromUtf8(t.second))
            out << QStringLiteral("%1 shows \"%2\", the tally \"%3\"")
                       .arg(QLatin1String(t.first), shown.value(QLatin1String(t.first)).toString(),
                            QString::fromUtf8(t.second));
    return out.join(QStringLiteral("; "));
}

// Where the one handover the office keeps for the device differs from the tally.
QString handedDiffers(FilePeek &books, const QString &device, const Cents &tally)
{
    const QList<QVariantList> rows =
        books.rows("SELECT h.figures_json FROM shift_handover h JOIN user_shift s ON s.shift_id = h.shift_id"
                   " WHERE s.device_id = ?",
                   {device});
    if (rows.size() != 1)
        return QStringLiteral("%1 handovers of the device").arg(rows.size());
    const QJsonObject figures = parse(rows.first().value(0).toString().toUtf8());
    QStringList out;
    for (const auto &t : tally) {
        const double v = figures.value(QLatin1String(t.first)).toDouble();
        const qint64 got = QByteArray(t.first).endsWith("Count") ? qint64(v) : CheckoutMath::moneyCents(v);
        if (got != t.second)
            out << QStringLiteral("%1 %2, the tally %3").arg(QLatin1String(t.first)).arg(got).arg(t.second);
    }
    return out.join(QStringLiteral("; "));
}

// A guest's bill of count goods in cash at the till: its answer (said in the log where the bill
// was not saved).
QJsonObject cashSale(TillProcess &till, const QString &goods, int count, const char *cash)
{
    const QJsonObject r = till.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{goods, count}}},
                                               {"cash", QLatin1String(cash)}});
    if (!ok(r).isEmpty() || !r.value("saved").toBool())
        qWarning().noquote() << "the bill was not saved:" << compact(r);
    return r;
}

// How many server processes the tills are dealt out to: one for both; on PostgreSQL also one
// each, the two over one database.
void addServerRows()
{
    QTest::addColumn<int>("servers");
    QTest::newRow("one server") << 1;
    if (TestBooks::onPostgres())
        QTest::newRow("two servers") << 2;
}

} // namespace

class TestE2eTwoTills : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aDayOnTwoTills_data() { addServerRows(); }
    void aDayOnTwoTills();
    void aChainBranchOnTwoTills_data() { addServerRows(); }
    void aChainBranchOnTwoTills();
    void aMemberAsTheOfficeHoldsHer_data() { addServerRows(); }
    void aMemberAsTheOfficeHoldsHer();
    void aDayThroughAHungOffice();
    void aStallIsSeenFromOutside();
    void aTillRetiredWhileAwayIsStopped();
    void aRetiredTillDeliversWhatItKeptOnce();
    void aRestoreGivesBackWhatTheTillsPrinted();
    void aRestoreWithOneTillSellingAndOneOff_data();
    void aRestoreWithOneTillSellingAndOneOff();
    void loginNoLongerTaken_data();
    void loginNoLongerTaken();

private:
    // New demo books named name for the part of the day that follows (m_books).
    bool freshBooks(const QString &name);
    // The operator's backup of the books into copy (pg_dump on PostgreSQL); and the copy put back
    // in their place with the server stopped (pg_restore into a new database), as README says.
    bool backUp(const QString &copy);
    bool putBack(const QString &copy);
    // Server process `which` over m_books, at listen; started again with the same `which`, it
    // finds the data folder it left.
    std::unique_ptr<ServerProcess> startServer(const QString &listen, int which = 1);
    // New books named name, and server 1 over them; with two servers, server 2 as well.
    bool startServers(const QString &name, int servers, std::unique_ptr<ServerProcess> &first,
                      std::unique_ptr<ServerProcess> &second);
    QTemporaryDir m_dir;
    QString m_books;
    QString m_booksName;
};

void TestE2eTwoTills::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The server's log, the tills' logs and the books, to look at after a failure.
    m_dir.setAutoRemove(!qEnvironmentVariableIsSet("TWO_TILLS_KEEP"));
    if (!m_dir.autoRemove())
        qInfo().noquote() << "kept in" << m_dir.path();
    QVERIFY2(QFile::exists(ServerProcess::program()), qPrintable(ServerProcess::program()));
    const QString missing = TestBooks::postgresMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

bool TestE2eTwoTills::freshBooks(const QString &name)
{
    QString why;
    m_booksName = name;
    m_books = ServerProcess::demoBooks(m_dir.path(), name, &why);
    if (m_books.isEmpty())
        qWarning().noquote() << why;
    return !m_books.isEmpty();
}

bool TestE2eTwoTills::backUp(const QString &copy)
{
    return ServerProcess::backUp(m_books, copy);
}

bool TestE2eTwoTills::putBack(const QString &copy)
{
    m_books = ServerProcess::putBack(m_books, copy);
    return !m_books.isEmpty();
}

std::unique_ptr<ServerProcess> TestE2eTwoTills::startServer(const QString &listen, int which)
{
    const QString server = QStringLiteral("%1-server%2").arg(m_booksName).arg(which);
    QStringList arguments{QStringLiteral("--listen"), listen};
    arguments << ServerProcess::servingArguments(m_books, m_dir.filePath(server + QStringLiteral("-data")));
    std::unique_ptr<ServerProcess> process(new ServerProcess(arguments, m_dir.filePath(server + QStringLiteral(".log"))));
    if (!process->waitListening()) {
        qWarning().noquote() << process->log();
        return nullptr;
    }
    return process;
}

bool TestE2eTwoTills::startServers(const QString &name, int servers, std::unique_ptr<ServerProcess> &first,
                                   std::unique_ptr<ServerProcess> &second)
{
    if (!freshBooks(name))
        return false;
    first = startServer(QStringLiteral("127.0.0.1:0"));
    if (servers > 1 && first)
        second = startServer(QStringLiteral("127.0.0.1:0"), 2);
    return first && (servers == 1 || second);
}

void TestE2eTwoTills::aDayOnTwoTills()
{
    QFETCH(int, servers);
    std::unique_ptr<ServerProcess> first, second;
    QVERIFY(startServers(QStringLiteral("day-%1").arg(servers), servers, first, second));
    // Till 2's server, the one killed while it settles.
    std::unique_ptr<ServerProcess> &server = servers > 1 ? second : first;
    const int port = server->port();

    const QDate day = QDate::currentDate();
    TillProcess one(QStringLiteral("day%1-till1").arg(servers), first->url(), m_dir.path());
    TillProcess two(QStringLiteral("day%1-till2").arg(servers), server->url(), m_dir.path());
    QCOMPARE(one.ready().value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(two.ready().value("event").toString(), QStringLiteral("ready"));
    const BooksAudit::Openings openings = BooksAudit::openingsNow(m_books);

    const QJsonObject in1 = one.ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in1).isEmpty(), qPrintable(ok(in1)));
    const QJsonObject in2 = two.ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in2).isEmpty(), qPrintable(ok(in2)));
    // One store, one cashier, two devices.
    QCOMPARE(in2.value("store"), in1.value("store"));
    QCOMPARE(in2.value("user"), in1.value("user"));
    QVERIFY(in1.value("device") != in2.value("device"));
    FilePeek books(m_books);
    const auto balanceOf = [&books](const char *code) {
        return QString::number(
            books.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {QLatin1String(code)}).toDouble(),
            'f', 2);
    };

    // 孙悦 (8800005, 0.00) tops up 100 + 10 in cash at till 1 ...
    QJsonObject r = one.ask(QJsonObject{{"do", "topUp"}, {"member", "8800005"}, {"amount", "100"}, {"gift", "10"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("before").toString(), QStringLiteral("0.00"));
    QCOMPARE(r.value("balance").toString(), QStringLiteral("110.00"));
    QCOMPARE(balanceOf("8800005"), QStringLiteral("110.00"));

    // ... and pays five colas from it at till 2, which reads her balance from the same books.
    r = two.ask(QJsonObject{{"do", "sell"}, {"member", "8800005"}, {"goods", QJsonArray{QJsonArray{Cola, 5}}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("balanceBefore").toString(), QStringLiteral("110.00"));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("储值卡 14.00"));   // at the member price, 2.80
    QVERIFY(r.value("saved").toBool());
    QCOMPARE(balanceOf("8800005"), QStringLiteral("96.00"));

    // Her bill at till 1: four colas and a water from stored value ...
    r = one.ask(QJsonObject{{"do", "sell"}, {"member", "8800005"},
                             {"goods", QJsonArray{QJsonArray{Cola, 4}, QJsonArray{Water, 1}}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("balanceBefore").toString(), QStringLiteral("96.00"));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("储值卡 13.20"));
    QCOMPARE(balanceOf("8800005"), QStringLiteral("82.80"));
    const QString herBill = books.value("SELECT sale_no FROM sale_bill WHERE device_id = ? ORDER BY rowid DESC LIMIT 1",
                                        {in1.value("device").toString()}).toString();
    QVERIFY(!herBill.isEmpty());
    QVERIFY2(r.value("receipts").toArray().contains(herBill), qPrintable(compact(r)));

    // ... comes back at till 2: two colas first, then the rest, each onto her stored value.
    r = two.ask(QJsonObject{{"do", "giveBack"}, {"saleNo", herBill}, {"counts", QJsonArray{2, 0}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("loaded").toArray(), (QJsonArray{Cola + " x4.000", Water + " x1.000"}));
    QCOMPARE(r.value("member").toString(), QStringLiteral("孙悦"));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("储值卡 5.60"));
    QCOMPARE(balanceOf("8800005"), QStringLiteral("88.40"));
    r = two.ask(QJsonObject{{"do", "giveBack"}, {"saleNo", herBill}, {"counts", QJsonArray{2, 1}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("loaded").toArray(), (QJsonArray{Cola + " x2.000", Water + " x1.000"}));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("储值卡 7.60"));
    QCOMPARE(balanceOf("8800005"), QStringLiteral("96.00"));
    QCOMPARE(books.value("SELECT bill_state FROM sale_bill WHERE sale_no = ?", {herBill}).toString(), QStringLiteral("2"));

    // A guest's three waters at till 1, 10.00 handed over in cash.
    r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 3}}}, {"cash", "10"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("现金 10"));
    QCOMPARE(r.value("change").toString(), QStringLiteral("4.00"));

    // The server is killed while till 2 settles a guest's two colas in cash: the request is
    // on its way (the server stopped before it could read it) when the kill comes.
    const qint64 billsBefore = books.value("SELECT count(*) FROM sale_bill").toLongLong();
    two.send(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 2}}}, {"held", true}});
    r = two.next();
    QVERIFY2(r.value("event").toString() == QLatin1String("settling"), compact(r).constData());
    QVERIFY(server->freeze());
    two.send(QJsonObject{{"do", "go"}});
    QVERIFY(WidgetDriver::waitFor([port] { return requestWaitingAt(port, 1000); }, 60000));
    QCOMPARE(::kill(pid_t(server->processId()), SIGKILL), 0);
    int code = 0;
    server->waitEnded(&code);
    r = two.next();
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    // The office went away under the save: the cash bill is kept for sending and printed,
    // the cart is free, and the cashier is told why.
    QVERIFY2(r.value("receipts").toArray().contains(QStringLiteral("待上传，上传后生成")), compact(r).constData());
    bool keptSaid = false;
    for (const QJsonValue &b : r.value("banners").toArray())
        keptSaid = keptSaid || (b.toString().startsWith(SaveFailed + QStringLiteral("：")) && b.toString().contains(QStringLiteral("本单已保留")));
    QVERIFY2(keptSaid, compact(r).constData());
    QCOMPARE(r.value("ledger").toInt(), 1);
    QCOMPARE(r.value("mark").toString(), QString());
    // Till 1 sells on meanwhile, a water in cash: through the same server gone, it is kept and
    // printed the same way; through a server of its own, booked at once.
    r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}, {"cash", "2"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("receipts").toArray().contains(QStringLiteral("待上传，上传后生成")), servers == 1);
    QCOMPARE(r.value("ledger").toInt(), servers == 1 ? 1 : 0);
    QCOMPARE(r.value("mark").toString(), QString());
    // Started again on the same books and address, the server takes each kept bill once, sent
    // without a key.
    server = startServer(QStringLiteral("127.0.0.1:%1").arg(port), servers);
    QVERIFY2(server, "the server did not start again on its port");
    r = one.ask(QJsonObject{{"do", "keptSent"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    if (servers == 1)
        QVERIFY2(r.value("sentSaid").toArray().contains(QStringLiteral("已补传1张销售单")), compact(r).constData());
    r = two.ask(QJsonObject{{"do", "keptSent"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QVERIFY2(r.value("sentSaid").toArray().contains(QStringLiteral("已补传1张销售单")), compact(r).constData());
    QCOMPARE(r.value("total").toString(), QStringLiteral("0.00"));
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill").toLongLong(), billsBefore + 2);
    const QString keptNo = books.value("SELECT sale_no FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString();
    QVERIFY(!keptNo.isEmpty());
    // The next bill's sending round finds nothing more to send: still once.
    r = two.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill").toLongLong(), billsBefore + 3);
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE sale_no = ?", {keptNo}).toInt(), 1);
    QCOMPARE(r.value("ledger").toInt(), 0);

    // Each till hands over its own period; today's sales are the store's.
    const QJsonObject h1 = one.ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h1).isEmpty(), qPrintable(ok(h1)));
    const QJsonObject h2 = two.ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h2).isEmpty(), qPrintable(ok(h2)));

    // The tally, written out by hand. Till 1: 孙悦's 13.20 from stored value, the guests' 6.00
    // and 2.00 (the water kept while the server was gone) in cash, her top-up of 100.00 in cash with 10.00 given. Till 2: 孙悦's 14.00 from stored
    // value, the guests' 6.00 (the bill kept over the kill) and 2.00 in cash; the two returns
    // of till 1's bill, 5.60 and 7.60, onto her stored value.
    const Texts shift1{{"totalCount", "3笔"},          {"lbl_saleamt", "￥21.20"},  {"cashAmt", "￥8.00"},
                       {"valuecardamt", "￥13.20"},    {"bankAmt", "￥0.00"},      {"return_count", "退货笔数：0笔"},
                       {"return_money", "退货金额：￥0.00"}, {"totalSaleAmt", "￥21.20"},
                       {"lbl_membertopupamt", "￥100.00"}, {"lbl_membergivingamt", "会员储值赠送：￥10.00"},
                       {"card_cash", "￥100.00"},      {"lbl_totalamt", "￥108.00"}};
    const Texts shift2{{"totalCount", "3笔"},          {"lbl_saleamt", "￥22.00"},  {"cashAmt", "￥8.00"},
                       {"valuecardamt", "￥0.80"},     {"bankAmt", "￥0.00"},      {"return_count", "退货笔数：2笔"},
                       {"return_money", "退货金额：￥13.20"}, {"totalSaleAmt", "￥8.80"},
                       {"lbl_membertopupamt", "￥0.00"}, {"lbl_membergivingamt", "会员储值赠送：￥0.00"},
                       {"card_cash", "￥0.00"},        {"lbl_totalamt", "￥8.00"}};
    // Today's sales as the popup shows them: this device's day (its title says "本机").
    const Texts today1{{"totalCount", "3"},        {"totalSaleAmt", "￥21.20"}, {"cashAmt", "￥8.00"},
                       {"valuecardamt", "￥13.20"}, {"totalAmt", "￥21.20"},     {"membertopupamt", "￥100.00"},
                       {"membergivingamt", "￥10.00"}, {"alltotalamt", "￥108.00"}};
    const Texts today2{{"totalCount", "3"},       {"totalSaleAmt", "￥22.00"}, {"cashAmt", "￥8.00"},
                       {"valuecardamt", "￥0.80"}, {"totalAmt", "￥8.80"},      {"membertopupamt", "￥0.00"},
                       {"membergivingamt", "￥0.00"}, {"alltotalamt", "￥8.00"}};
    QCOMPARE(differ(h1.value("shift").toObject(), shift1), QString());
    QCOMPARE(differ(h2.value("shift").toObject(), shift2), QString());
    // A day that turned over during the run has split today's figures from the periods'.
    if (QDate::currentDate() == day) {
        QCOMPARE(differ(h1.value("today").toObject(), today1), QString());
        QCOMPARE(differ(h2.value("today").toObject(), today2), QString());
    }

    // The handovers as the office keeps them, one a till, in cents.
    const Cents handed1{{"SaleCount", 3}, {"FAReceAmt", 2120}, {"CashAmt", 800}, {"PreAmt", 1320},
                        {"ReturnCount", 0}, {"ReturnTotalAmt", 0}, {"TotalAmt", 2120},
                        {"ClientTopUpAmt", 10000}, {"ClientGivingAmt", 1000}, {"PreCashAmt", 10000}};
    const Cents handed2{{"SaleCount", 3}, {"FAReceAmt", 2200}, {"CashAmt", 800}, {"PreAmt", 80},
                        {"ReturnCount", 2}, {"ReturnTotalAmt", 1320}, {"TotalAmt", 880},
                        {"ClientTopUpAmt", 0}, {"ClientGivingAmt", 0}, {"PreCashAmt", 0}};
    QCOMPARE(handedDiffers(books, in1.value("device").toString(), handed1), QString());
    QCOMPARE(handedDiffers(books, in2.value("device").toString(), handed2), QString());

    // The store's day, both tills, read from its documents in the books: six bills of 43.20
    // (16.00 in cash, 27.20 from stored value), two returns of 13.20 onto stored value, one
    // top-up of 100.00 with 10.00 given.
    const QString store = in1.value("store").toString();
    const auto sumOf = [&books, &store](const char *sql, const char *key) {
        qint64 cents = 0;
        for (const QVariantList &row : books.rows(QString::fromLatin1(sql), {store}))
            cents += CheckoutMath::moneyCents(key ? parse(row.value(0).toString().toUtf8()).value(QLatin1String(key)).toDouble()
                                                  : row.value(0).toDouble());
        return cents;
    };
    const char *bills = "SELECT bill_json FROM sale_bill WHERE contact_id = ? AND shift_id IN (SELECT shift_id FROM user_shift) AND sale_no NOT LIKE '__DEMO%'";
    const char *returns = "SELECT return_json FROM sale_return WHERE contact_id = ? AND shift_id IN (SELECT shift_id FROM user_shift) AND return_no NOT LIKE '__DEMO%'";
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE shift_id IN (SELECT shift_id FROM user_shift) AND sale_no NOT LIKE '__DEMO%'").toInt(), 6);
    QCOMPARE(sumOf("SELECT fa_rece_amt_cents / 100.0 FROM sale_bill WHERE contact_id = ? AND shift_id IN (SELECT shift_id FROM user_shift) AND sale_no NOT LIKE '__DEMO%'", nullptr), qint64(4320));
    QCOMPARE(sumOf(bills, "CashAmt"), qint64(1600));
    QCOMPARE(sumOf(bills, "PreAmt"), qint64(2720));
    QCOMPARE(books.value("SELECT count(*) FROM sale_return WHERE shift_id IN (SELECT shift_id FROM user_shift) AND return_no NOT LIKE '__DEMO%'").toInt(), 2);
    QCOMPARE(sumOf("SELECT return_amt_cents / 100.0 FROM sale_return WHERE contact_id = ? AND shift_id IN (SELECT shift_id FROM user_shift) AND return_no NOT LIKE '__DEMO%'", nullptr), qint64(1320));
    QCOMPARE(sumOf(returns, "PreAmt"), qint64(1320));
    QCOMPARE(sumOf(returns, "CashAmt"), qint64(0));
    QCOMPARE(sumOf("SELECT amt_cur_receive_cents / 100.0 FROM client_receive WHERE contact_id = ? AND shift_id IN (SELECT shift_id FROM user_shift) AND receive_no NOT LIKE '__DEMO%'", nullptr), qint64(10000));
    QCOMPARE(sumOf("SELECT fav_amt_cents / 100.0 FROM client_receive WHERE contact_id = ? AND shift_id IN (SELECT shift_id FROM user_shift) AND receive_no NOT LIKE '__DEMO%'", nullptr), qint64(1000));
    QCOMPARE(balanceOf("8800005"), QStringLiteral("96.00"));

    // The books audit over the server's books, with each till's ledger.
    for (const TillProcess *till : {&one, &two}) {
        const QStringList faults = BooksAudit::audit(m_books, till->ready().value("ledger").toString(), openings);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
}

// What one till did to a member's account reaches the other: each till reads her account from
// the office as a settlement, a top-up or a debt question opens and after a refusal, and the
// office books a top-up's debt figures from its own books.
void TestE2eTwoTills::aMemberAsTheOfficeHoldsHer()
{
    QFETCH(int, servers);
    std::unique_ptr<ServerProcess> first, second;
    QVERIFY(startServers(QStringLiteral("member-%1").arg(servers), servers, first, second));
    TillProcess one(QStringLiteral("member%1-till1").arg(servers), first->url(), m_dir.path());
    TillProcess two(QStringLiteral("member%1-till2").arg(servers), (second ? second : first)->url(), m_dir.path());
    QCOMPARE(one.ready().value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(two.ready().value("event").toString(), QStringLiteral("ready"));
    const BooksAudit::Openings openings = BooksAudit::openingsNow(m_books);
    for (TillProcess *till : {&one, &two}) {
        const QJsonObject in = till->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
        QVERIFY2(ok(in).isEmpty(), qPrintable(ok(in)));
    }
    FilePeek books(m_books);
    const auto balanceOf = [&books](const char *code) {
        return QString::number(
            books.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {QLatin1String(code)}).toDouble(),
            'f', 2);
    };
    const auto money = [](double v) { return QString::number(v, 'f', 2); };
    const QString LiQiang = QStringLiteral("8800002");   // owes 30.00
    const QString ZhaoXue = QStringLiteral("8800004");   // holds 80.00
    const QString ColaCase = QStringLiteral("6901234567809");

    // A top-up over a debt another till has grown: 李强 named at till 1 owing 30.00; till 2
    // sells him four colas and a water, 10.00 of it owed.
    QJsonObject r = one.ask(QJsonObject{{"do", "name"}, {"member", LiQiang}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("panel").toString(), QStringLiteral("欠款 30.00"));
    r = two.ask(QJsonObject{{"do", "sell"}, {"member", LiQiang},
                            {"goods", QJsonArray{QJsonArray{Cola, 4}, QJsonArray{Water, 1}}}, {"owe", 10}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QVERIFY(r.value("saved").toBool());
    QCOMPARE(r.value("due").toString(), QStringLiteral("13.20"));
    QCOMPARE(balanceOf("8800002"), QStringLiteral("-40.00"));
    // Till 1 tops him up 50.00 without naming him again: the question, the slip, the panel
    // and the books tell the 40.00 he owes now.
    r = one.ask(QJsonObject{{"do", "topUp"}, {"amount", "50"}, {"gift", "0"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("confirms").toArray().size(), 1);
    const QString question = r.value("confirms").toArray().at(0).toString();
    QVERIFY2(question.contains(QStringLiteral("欠款40.00元，本次充值将做抵消，抵消后该会员余额为10.00元")), qPrintable(question));
    QVERIFY2(r.value("slip").toString().contains(QRegularExpression(QStringLiteral("实时余额\\(元\\)：\\s*10\\.00"))),
             qPrintable(r.value("slip").toString()));
    QCOMPARE(r.value("panel").toString(), QStringLiteral("余额 10.00"));
    QCOMPARE(balanceOf("8800002"), QStringLiteral("10.00"));
    const QList<QVariantList> topUps = books.rows(
        "SELECT (arrears_cents / 100.0), (remain_pre_amt_cents / 100.0), (arrears_remain_pre_amt_cents / 100.0), receive_json FROM client_receive r"
        " JOIN client c ON c.client_id = r.client_id WHERE c.client_code = ?", {LiQiang});
    QCOMPARE(topUps.size(), 1);
    const QJsonObject document = parse(topUps.first().value(3).toString().toUtf8());
    QCOMPARE(money(topUps.first().value(0).toDouble()), QStringLiteral("40.00"));
    QCOMPARE(money(topUps.first().value(1).toDouble()), QStringLiteral("50.00"));
    QCOMPARE(money(topUps.first().value(2).toDouble()), QStringLiteral("10.00"));
    QCOMPARE(money(document.value("Arrears").toDouble()), QStringLiteral("40.00"));
    QCOMPARE(money(document.value("RemainPreAmt").toDouble()), QStringLiteral("50.00"));
    QCOMPARE(money(document.value("arrearsRemainPreAmt").toDouble()), QStringLiteral("10.00"));

    // Owing while holding nothing: till 2 names him holding 10.00; till 1 spends it; till 2
    // sells him a water, all of it owed, and may.
    r = two.ask(QJsonObject{{"do", "name"}, {"member", LiQiang}});
    QCOMPARE(r.value("panel").toString(), QStringLiteral("余额 10.00"));
    r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 5}}}, {"short", "combined"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QVERIFY(r.value("shortAsked").toBool());
    QCOMPARE(r.value("rows").toString(), QStringLiteral("储值卡 10.00|现金 4.00"));
    QCOMPARE(balanceOf("8800002"), QStringLiteral("0.00"));
    r = two.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}, {"owe", 2}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("balanceBefore").toString(), QStringLiteral("10.00"));
    QCOMPARE(r.value("panelAtSettlement").toString(), QStringLiteral("余额 0.00"));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("现金 0.00"));
    QVERIFY(r.value("saved").toBool());
    QVERIFY2(!r.value("banners").toArray().contains(QStringLiteral("【提醒内容】储值卡有余额，不允许欠款结算")),
             compact(r).constData());
    QCOMPARE(balanceOf("8800002"), QStringLiteral("-2.00"));

    // Stored value offered from what she holds now: 赵雪 named at till 2 holding 80.00; till 1
    // sells her two cases from it; till 2 sells her one: the card pays what is left, cash the rest.
    r = two.ask(QJsonObject{{"do", "name"}, {"member", ZhaoXue}});
    QCOMPARE(r.value("panel").toString(), QStringLiteral("余额 80.00"));
    r = one.ask(QJsonObject{{"do", "sell"}, {"member", ZhaoXue}, {"goods", QJsonArray{QJsonArray{ColaCase, 2}}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("储值卡 ") + r.value("due").toString());
    const double left = 80.0 - r.value("due").toString().toDouble();
    QCOMPARE(balanceOf("8800004"), money(left));
    // A saved bill leaves its member: till 1 names her again for the top-up below.
    r = one.ask(QJsonObject{{"do", "name"}, {"member", ZhaoXue}});
    QCOMPARE(r.value("panel").toString(), QStringLiteral("余额 ") + money(left));
    r = two.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{ColaCase, 1}}}, {"short", "combined"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("balanceBefore").toString(), QStringLiteral("80.00"));
    QCOMPARE(r.value("panelAtSettlement").toString(), QStringLiteral("余额 ") + money(left));
    QVERIFY(r.value("shortAsked").toBool());
    QCOMPARE(r.value("rows").toString(), QStringLiteral("储值卡 %1|现金 %2")
                                             .arg(money(left), money(r.value("due").toString().toDouble() - left)));
    QVERIFY(r.value("saved").toBool());
    QCOMPARE(balanceOf("8800004"), QStringLiteral("0.00"));
    // Till 1's top-up window opens on what she holds now, not on what till 1 last showed.
    r = one.ask(QJsonObject{{"do", "topUp"}, {"amount", "5"}, {"gift", "0"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("before").toString(), money(left));
    QCOMPARE(r.value("shown").toString(), QStringLiteral("0.00元"));
    QVERIFY(r.value("slip").toString().contains(QRegularExpression(QStringLiteral("实时余额\\(元\\)：\\s*5\\.00"))));
    QCOMPARE(r.value("panel").toString(), QStringLiteral("余额 5.00"));
    QCOMPARE(balanceOf("8800004"), QStringLiteral("5.00"));

    // A refusal over her account: till 2 proposes her 5.00 for a water; till 1 spends them
    // before till 2 confirms; the office refuses, and till 2 shows what she holds.
    r = two.ask(QJsonObject{{"do", "name"}, {"member", ZhaoXue}});
    QCOMPARE(r.value("panel").toString(), QStringLiteral("余额 5.00"));
    two.send(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}, {"held", true}});
    r = two.next();
    QVERIFY2(r.value("event").toString() == QLatin1String("settling"), compact(r).constData());
    QJsonObject spent = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{ColaCase, 1}}}, {"short", "combined"}});
    QVERIFY2(ok(spent).isEmpty(), qPrintable(ok(spent)));
    QCOMPARE(balanceOf("8800004"), QStringLiteral("0.00"));
    r = two.ask(QJsonObject{{"do", "go"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QVERIFY(!r.value("saved").toBool());
    QVERIFY2(r.value("banners").toArray().contains(QStringLiteral("保存销售单失败：会员储值卡余额不足，请改用其他方式付款")),
             compact(r).constData());
    QCOMPARE(r.value("panel").toString(), QStringLiteral("余额 0.00"));
    QCOMPARE(r.value("ledger").toInt(), 0);

    for (const TillProcess *till : {&one, &two}) {
        const QStringList faults = BooksAudit::audit(m_books, till->ready().value("ledger").toString(), openings);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
}

// The chain edition's branch: a guest's bill of till 1 comes back at till 2 in two parts, in
// cash; each till hands over its own period.
void TestE2eTwoTills::aChainBranchOnTwoTills()
{
    QFETCH(int, servers);
    std::unique_ptr<ServerProcess> first, second;
    QVERIFY(startServers(QStringLiteral("branch-%1").arg(servers), servers, first, second));
    TillProcess one(QStringLiteral("branch%1-till1").arg(servers), first->url(), m_dir.path());
    TillProcess two(QStringLiteral("branch%1-till2").arg(servers), (second ? second : first)->url(), m_dir.path());
    QCOMPARE(one.ready().value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(two.ready().value("event").toString(), QStringLiteral("ready"));
    const BooksAudit::Openings openings = BooksAudit::openingsNow(m_books);
    const QJsonObject in1 = one.ask(QJsonObject{{"do", "logIn"}, {"account", "branch001"}});
    QVERIFY2(ok(in1).isEmpty(), qPrintable(ok(in1)));
    const QJsonObject in2 = two.ask(QJsonObject{{"do", "logIn"}, {"account", "branch001"}});
    QVERIFY2(ok(in2).isEmpty(), qPrintable(ok(in2)));
    QCOMPARE(in2.value("store"), in1.value("store"));
    QVERIFY(in1.value("device") != in2.value("device"));
    FilePeek books(m_books);

    QJsonObject r = one.ask(QJsonObject{{"do", "sell"},
                                        {"goods", QJsonArray{QJsonArray{Cola, 4}, QJsonArray{Water, 1}}},
                                        {"cash", "20"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("due").toString(), QStringLiteral("14.00"));
    QCOMPARE(r.value("change").toString(), QStringLiteral("6.00"));
    const QString bill = books.value("SELECT sale_no FROM sale_bill WHERE device_id = ? ORDER BY rowid DESC LIMIT 1",
                                     {in1.value("device").toString()}).toString();
    QVERIFY(r.value("receipts").toArray().contains(bill));

    r = two.ask(QJsonObject{{"do", "giveBack"}, {"saleNo", bill}, {"counts", QJsonArray{2, 0}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("loaded").toArray(), (QJsonArray{Cola + " x4.000", Water + " x1.000"}));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("现金 6.00"));
    r = two.ask(QJsonObject{{"do", "giveBack"}, {"saleNo", bill}, {"counts", QJsonArray{2, 1}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("rows").toString(), QStringLiteral("现金 8.00"));
    QCOMPARE(books.value("SELECT bill_state FROM sale_bill WHERE sale_no = ?", {bill}).toString(), QStringLiteral("2"));
    r = two.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));

    const QJsonObject h1 = one.ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h1).isEmpty(), qPrintable(ok(h1)));
    const QJsonObject h2 = two.ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h2).isEmpty(), qPrintable(ok(h2)));
    // Till 1 took 14.00 in cash; till 2 took 2.00 and gave back 14.00 of till 1's bill.
    const Cents handed1{{"SaleCount", 1}, {"FAReceAmt", 1400}, {"CashAmt", 1400}, {"PreAmt", 0},
                        {"ReturnCount", 0}, {"ReturnTotalAmt", 0}, {"TotalAmt", 1400}};
    const Cents handed2{{"SaleCount", 1}, {"FAReceAmt", 200}, {"CashAmt", -1200}, {"PreAmt", 0},
                        {"ReturnCount", 2}, {"ReturnTotalAmt", 1400}, {"TotalAmt", -1200}};
    QCOMPARE(handedDiffers(books, in1.value("device").toString(), handed1), QString());
    QCOMPARE(handedDiffers(books, in2.value("device").toString(), handed2), QString());
    const Texts shift1{{"totalCount", "1笔"}, {"lbl_saleamt", "￥14.00"}, {"cashAmt", "￥14.00"},
                       {"return_count", "退货笔数：0笔"}, {"return_money", "退货金额：￥0.00"},
                       {"totalSaleAmt", "￥14.00"}, {"lbl_totalamt", "￥14.00"}};
    // Less than nothing taken: the ring says it cannot draw it, the figures show it.
    const Texts shift2{{"totalCount", "1笔"}, {"lbl_saleamt", "￥2.00"}, {"cashAmt", "￥-12.00"},
                       {"return_count", "退货笔数：2笔"}, {"return_money", "退货金额：￥14.00"},
                       {"lbl_totalamt", "￥-12.00"}};
    QCOMPARE(differ(h1.value("shift").toObject(), shift1), QString());
    QCOMPARE(differ(h2.value("shift").toObject(), shift2), QString());
    for (const TillProcess *till : {&one, &two}) {
        const QStringList faults = BooksAudit::audit(m_books, till->ready().value("ledger").toString(), openings);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
}

// What a look at a till found wrong while its office is away: the orange line not up, or a
// window that stalled; empty when all is well.
QString awayAsItShouldBe(const QJsonObject &look)
{
    if (!look.value("ok").toBool())
        return ok(look);
    if (!look.value("lineShown").toBool() || !look.value("line").toString().startsWith(QStringLiteral("当前为离线状态：")))
        return QStringLiteral("the offline line is not up: ") + QString::fromUtf8(compact(look));
    return QString();
}

// Whether a till's window stalled longer than a cashier notices (half a second) while watched.
// Under AddressSanitizer every allocation goes through the sanitizer's own allocator on a
// loaded machine: the stalls are written out there, and only one as long as the link's whole
// time-out (a window that waited on the office) fails.
QString stalled(const StallWatch &watch, const QString &till, int timeoutMs)
{
    qInfo().noquote() << QStringLiteral("%1: the window answered %2 pings, the longest wait %3 ms")
                             .arg(till)
                             .arg(watch.answered())
                             .arg(watch.longestMsecs());
#ifdef __SANITIZE_ADDRESS__
    // The sanitized program runs some times slower, beside as many tests as cores: a window
    // that waits on its office is the plain build's to judge (half a second); here only a wait
    // far past a request's whole time is.
    const qint64 limit = 3 * qint64(timeoutMs);
#else
    // A window that waits on its hung office waits at least the link's decision (a second and
    // a half); on fewer than four cores, shared by two tills, their office and this test, the
    // half second a cashier notices widens in proportion (building the selling window at a
    // login took 737 ms on two loaded cores).
    Q_UNUSED(timeoutMs);
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 4;
    const qint64 limit = qint64(500 * std::max(1.0, 4.0 / std::max(1, cores)));
#endif
    const QStringList stalls = watch.stallsOver(limit);
    if (!watch.stallsOver(500).isEmpty())
        qInfo().noquote() << till << "stalls over 500 ms:" << watch.stallsOver(500).join(QStringLiteral(", "));
    return stalls.isEmpty() ? QString() : till + QStringLiteral(" stalled: ") + stalls.join(QStringLiteral(", "));
}

// A day of two tills whose office hangs the commonest ways, each for a long stretch, while
// both sell: first the server stops (SIGSTOP: it holds every connection and answers nothing),
// then, the server back, the link between the tills and it drops everything (a stalled
// relay). Both tills sell cash and card bills throughout, each through its own window's
// keys; a monitor outside each till pings its window thread the whole time and no window
// stalls over half a second; the orange line is up for as long as the office is away and
// goes when it answers; till 2 is ended (killed, holding a kept bill) while the link is down,
// started again, logs in by itself and sells on. Once the office answers, each till sends
// what it kept by itself, every bill is booked once, and both handovers agree with the tally.
// The link's waits are scaled (3 s at most, a probe every 0.5 s, the windows polling every
// second), so that each outage spans many decisions, probes and polls in well under a minute.
void TestE2eTwoTills::aDayThroughAHungOffice()
{
    QVERIFY(freshBooks(QStringLiteral("hung")));
    std::unique_ptr<ServerProcess> server = startServer(QStringLiteral("127.0.0.1:0"));
    QVERIFY(server);
    RelayOnThread relay(server->port(), 20);
    QVERIFY(relay.port());
    const int timeoutMs = 3000;
    const auto environment = [timeoutMs](const StallWatch &watch, const QString &home = QString()) {
        QMap<QString, QString> env{{QStringLiteral("TWO_TILLS_TimeoutMs"), QString::number(timeoutMs)},
                                   {QStringLiteral("TWO_TILLS_ProbeMs"), QStringLiteral("500")},
                                   {QStringLiteral("TWO_TILLS_POLL_MS"), QStringLiteral("1000")},
                                   {QLatin1String(StallWatch::EnvironmentName), watch.socketPath()}};
        if (!home.isEmpty())
            env.insert(QLatin1String(HomeVariable), home);
        return env;
    };
    StallWatch watch1(m_dir.filePath(QStringLiteral("hung-till1.ping")));
    auto watch2 = std::make_unique<StallWatch>(m_dir.filePath(QStringLiteral("hung-till2.ping")));
    TillProcess one(QStringLiteral("hung-till1"), relay.url(), m_dir.path(), environment(watch1));
    auto two = std::make_unique<TillProcess>(QStringLiteral("hung-till2"), relay.url(), m_dir.path(), environment(*watch2));
    QCOMPARE(one.ready().value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(two->ready().value("event").toString(), QStringLiteral("ready"));
    const QString home2 = two->ready().value("home").toString();
    const QString ledger2 = two->ready().value("ledger").toString();
    QVERIFY(watch1.waitAnswering(60000));
    QVERIFY(watch2->waitAnswering(60000));
    const BooksAudit::Openings openings = BooksAudit::openingsNow(m_books);
    const QJsonObject in1 = one.ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in1).isEmpty(), qPrintable(ok(in1)));
    const QJsonObject in2 = two->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in2).isEmpty(), qPrintable(ok(in2)));
    const QString device1 = in1.value("device").toString();
    const QString device2 = in2.value("device").toString();
    FilePeek books(m_books);
    const auto keptAndPrinted = [](const QJsonObject &r) {
        if (!ok(r).isEmpty())
            return ok(r);
        if (!r.value("saved").toBool() || !r.value("receipts").toArray().contains(QStringLiteral("待上传，上传后生成"))
            || !r.value("mark").toString().isEmpty())
            return QStringLiteral("not kept and printed: ") + QString::fromUtf8(compact(r));
        return QString();
    };
    const QJsonArray card{QStringLiteral("F2")};

    // Online: a cash bill at till 1, a card bill at till 2.
    QJsonObject r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 2}}}, {"cash", "10"}});
    QVERIFY2(ok(r).isEmpty() && r.value("saved").toBool(), compact(r).constData());
    QCOMPARE(r.value("change").toString(), QStringLiteral("4.00"));
    r = two->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}, {"steps", card}});
    QVERIFY2(ok(r).isEmpty() && r.value("saved").toBool(), compact(r).constData());
    QCOMPARE(r.value("rows").toString(), QStringLiteral("银联卡 2.00"));
    QCOMPARE(r.value("ledger").toInt(), 0);

    // The server stops. Both tills sell a cash and a card bill: kept and printed at once.
    watch1.arm(true);
    watch2->arm(true);
    QElapsedTimer away;
    away.start();
    QVERIFY(server->freeze());
    r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}});
    QCOMPARE(keptAndPrinted(r), QString());
    r = two->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 3}}}});
    QCOMPARE(keptAndPrinted(r), QString());
    r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 1}}}, {"steps", card}});
    QCOMPARE(keptAndPrinted(r), QString());
    QCOMPARE(r.value("rows").toString(), QStringLiteral("银联卡 3.00"));
    QCOMPARE(r.value("ledger").toInt(), 2);
    r = two->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 2}}}, {"steps", card}});
    QCOMPARE(keptAndPrinted(r), QString());
    QCOMPARE(r.value("ledger").toInt(), 2);
    // The line stays up, steadily, the whole stretch: looked at every moment of it.
    while (away.elapsed() < 15000) {
        QCOMPARE(awayAsItShouldBe(one.ask(QJsonObject{{"do", "look"}})), QString());
        QCOMPARE(awayAsItShouldBe(two->ask(QJsonObject{{"do", "look"}})), QString());
    }
    r = one.ask(QJsonObject{{"do", "look"}});
    QVERIFY2(r.value("line").toString().contains(QStringLiteral("连接后台超时")), compact(r).constData());
    QCOMPARE(r.value("lineFlips").toInt(), 1);
    QCOMPARE(two->ask(QJsonObject{{"do", "look"}}).value("lineFlips").toInt(), 1);

    // The server goes on: each till sends what it kept, by itself, and the line goes.
    QCOMPARE(::kill(pid_t(server->processId()), SIGCONT), 0);
    for (TillProcess *till : {&one, two.get()}) {
        r = till->ask(QJsonObject{{"do", "keptSent"}});
        QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
        QVERIFY2(r.value("sentSaid").toArray().contains(QStringLiteral("已补传2张销售单")), compact(r).constData());
        QVERIFY(WidgetDriver::waitFor([till] { return !till->ask(QJsonObject{{"do", "look"}}).value("lineShown").toBool(); }, 30000));
        QCOMPARE(till->ask(QJsonObject{{"do", "look"}}).value("lineFlips").toInt(), 2);
    }
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE device_id IN (?, ?)", {device1, device2}).toInt(), 6);

    // The link drops everything. Till 1 sells a cash and a card bill; till 2 a cash bill, and is
    // ended holding it; started again in its home, it logs in by itself and sells on.
    away.restart();
    relay->setStalled(true);
    r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 1}}}});
    QCOMPARE(keptAndPrinted(r), QString());
    r = two->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}});
    QCOMPARE(keptAndPrinted(r), QString());
    QCOMPARE(r.value("ledger").toInt(), 1);
    r = one.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}, {"steps", card}});
    QCOMPARE(keptAndPrinted(r), QString());
    QString why = stalled(*watch2, QStringLiteral("till 2 before it ended"), timeoutMs);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    two->killNow();
    two.reset();
    watch2 = std::make_unique<StallWatch>(m_dir.filePath(QStringLiteral("hung-till2-again.ping")));
    two = std::make_unique<TillProcess>(QStringLiteral("hung-till2-again"), relay.url(), m_dir.path(),
                                        environment(*watch2, home2));
    QCOMPARE(two->ready().value("event").toString(), QStringLiteral("ready"));
    QVERIFY(watch2->waitAnswering(60000));
    watch2->arm(true);
    r = two->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("device").toString(), device2);
    bool saidOffline = false;
    for (const QJsonValue &b : r.value("banners").toArray())
        saidOffline = saidOffline || b.toString().startsWith(QStringLiteral("已离线登录：连接后台超时（"));
    QVERIFY2(saidOffline, compact(r).constData());
    QCOMPARE(r.value("ledger").toInt(), 1);
    r = two->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 2}}}, {"cash", "10"}});
    QCOMPARE(keptAndPrinted(r), QString());
    QCOMPARE(r.value("change").toString(), QStringLiteral("4.00"));
    r = two->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}, {"steps", card}});
    QCOMPARE(keptAndPrinted(r), QString());
    QCOMPARE(r.value("ledger").toInt(), 3);
    while (away.elapsed() < 15000) {
        QCOMPARE(awayAsItShouldBe(one.ask(QJsonObject{{"do", "look"}})), QString());
        QCOMPARE(awayAsItShouldBe(two->ask(QJsonObject{{"do", "look"}})), QString());
    }
    QCOMPARE(one.ask(QJsonObject{{"do", "look"}}).value("lineFlips").toInt(), 3);
    QCOMPARE(two->ask(QJsonObject{{"do", "look"}}).value("lineFlips").toInt(), 1);

    // The link clears: the login till 2 owed the office goes first, then what both kept.
    relay->setStalled(false);
    for (TillProcess *till : {&one, two.get()}) {
        r = till->ask(QJsonObject{{"do", "keptSent"}});
        QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
        QVERIFY(WidgetDriver::waitFor([till] { return !till->ask(QJsonObject{{"do", "look"}}).value("lineShown").toBool(); }, 30000));
    }
    watch1.arm(false);
    watch2->arm(false);
    why = stalled(watch1, QStringLiteral("till 1"), timeoutMs);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    why = stalled(*watch2, QStringLiteral("till 2 started again"), timeoutMs);
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // Every bill booked once, each in its till's period.
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE device_id = ?", {device1}).toInt(), 5);
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE device_id = ?", {device2}).toInt(), 6);
    QCOMPARE(books.value("SELECT count(DISTINCT json_extract(bill_json, '$.ClientBillKey')) FROM sale_bill"
                         " WHERE device_id IN (?, ?)", {device1, device2}).toInt(), 11);

    const QJsonObject h1 = one.ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h1).isEmpty(), qPrintable(ok(h1)));
    const QJsonObject h2 = two->ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h2).isEmpty(), qPrintable(ok(h2)));
    // The tally, by hand. Till 1: two colas 6.00 cash (online); a water 2.00 cash and a cola
    // 3.00 card (server stopped); a cola 3.00 cash and a water 2.00 card (link down): 5 bills,
    // 11.00 cash, 5.00 card. Till 2: a water 2.00 card (online); three waters 6.00 cash and two
    // colas 6.00 card (server stopped); a water 2.00 cash (link down, before it was ended);
    // two colas 6.00 cash and a water 2.00 card (started again): 6 bills, 14.00 cash, 10.00 card.
    // The period's cash in the drawer is its cash alone.
    const Texts shift1{{"totalCount", "5笔"}, {"lbl_saleamt", "￥16.00"}, {"cashAmt", "￥11.00"},
                       {"bankAmt", "￥5.00"}, {"return_count", "退货笔数：0笔"}, {"lbl_totalamt", "￥11.00"}};
    const Texts shift2{{"totalCount", "6笔"}, {"lbl_saleamt", "￥24.00"}, {"cashAmt", "￥14.00"},
                       {"bankAmt", "￥10.00"}, {"return_count", "退货笔数：0笔"}, {"lbl_totalamt", "￥14.00"}};
    QCOMPARE(differ(h1.value("shift").toObject(), shift1), QString());
    QCOMPARE(differ(h2.value("shift").toObject(), shift2), QString());
    const Cents handed1{{"SaleCount", 5}, {"FAReceAmt", 1600}, {"CashAmt", 1100}, {"BankAmt", 500}, {"TotalAmt", 1600}};
    const Cents handed2{{"SaleCount", 6}, {"FAReceAmt", 2400}, {"CashAmt", 1400}, {"BankAmt", 1000}, {"TotalAmt", 2400}};
    QCOMPARE(handedDiffers(books, device1, handed1), QString());
    QCOMPARE(handedDiffers(books, device2, handed2), QString());
    for (const QString &ledger : {one.ready().value("ledger").toString(), ledger2}) {
        const QStringList faults = BooksAudit::audit(m_books, ledger, openings);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
}

// The stall watch itself: a till's window thread that sleeps is seen from outside for as long
// as it sleeps, and one that runs its events is not.
void TestE2eTwoTills::aStallIsSeenFromOutside()
{
    StallWatch watch(m_dir.filePath(QStringLiteral("stall.ping")));
    QMap<QString, QString> env{{QLatin1String(StallWatch::EnvironmentName), watch.socketPath()}};
    TillProcess till(QStringLiteral("stall-till"), QStringLiteral("http://127.0.0.1:9"), m_dir.path(), env);
    QCOMPARE(till.ready().value("event").toString(), QStringLiteral("ready"));
    QVERIFY(watch.waitAnswering(60000));
    watch.arm(true);
    QVERIFY(WidgetDriver::waitFor([&watch] { return watch.answered() >= 20; }, 30000));
    QVERIFY(watch.stallsOver(500).isEmpty());
    QCOMPARE(till.ask(QJsonObject{{"do", "block"}, {"ms", 900}}).value("ok").toBool(), true);
    QVERIFY(WidgetDriver::waitFor([&watch] { return !watch.stallsOver(800).isEmpty(); }, 30000));
    QCOMPARE(watch.stallsOver(500).size(), 1);
    QVERIFY(watch.longestMsecs() >= 850);
}

// A till on short waits (3 s at most, a probe every 0.3 s), logged in to store001 with one
// bill booked while its office answers; null (and why, in the log) when it did not get there.
const QMap<QString, QString> &shortWaits()
{
    static const QMap<QString, QString> waits{{QStringLiteral("TWO_TILLS_TimeoutMs"), QStringLiteral("3000")},
                                              {QStringLiteral("TWO_TILLS_ProbeMs"), QStringLiteral("300")}};
    return waits;
}

std::unique_ptr<TillProcess> tillWithABill(const QString &name, const QString &url, const QString &dir,
                                           QString *device, QString *home)
{
    auto till = std::make_unique<TillProcess>(name, url, dir, shortWaits());
    if (till->ready().value("event").toString() != QLatin1String("ready")) {
        qWarning() << name << "did not start:" << compact(till->ready());
        return nullptr;
    }
    *home = till->ready().value("home").toString();
    QJsonObject r = till->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    if (!ok(r).isEmpty()) {
        qWarning() << name << "did not log in:" << ok(r);
        return nullptr;
    }
    *device = r.value("device").toString();
    r = till->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}});
    if (!ok(r).isEmpty() || !r.value("saved").toBool()) {
        qWarning() << name << "did not book its bill:" << compact(r);
        return nullptr;
    }
    return till;
}

// A till let in by itself while its office was away (started again during the outage) owes
// the office its login: retired at the office meanwhile (stolen, replaced), it is stopped the
// moment the office answers, said why, and what it kept stays in its ledger, unbooked.
void TestE2eTwoTills::aTillRetiredWhileAwayIsStopped()
{
    QVERIFY(freshBooks(QStringLiteral("retired")));
    std::unique_ptr<ServerProcess> server = startServer(QStringLiteral("127.0.0.1:0"));
    QVERIFY(server);
    const int port = server->port();
    // A bill while the office answers (the till keeps the print settings it is given).
    QString device, home;
    auto till = tillWithABill(QStringLiteral("retired-till"), server->url(), m_dir.path(), &device, &home);
    QVERIFY(till);
    QJsonObject r;

    // The office goes; the till is ended and started again, and lets its cashier in by itself.
    QVERIFY(server->kill());
    server.reset();
    till->killNow();
    QMap<QString, QString> again = shortWaits();
    again.insert(QLatin1String(HomeVariable), home);
    till = std::make_unique<TillProcess>(QStringLiteral("retired-till-again"), QStringLiteral("http://127.0.0.1:%1").arg(port),
                                         m_dir.path(), again);
    QCOMPARE(till->ready().value("event").toString(), QStringLiteral("ready"));
    r = till->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    r = till->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}});
    QVERIFY2(r.value("receipts").toArray().contains(QStringLiteral("待上传，上传后生成")), compact(r).constData());
    QCOMPARE(r.value("ledger").toInt(), 1);

    // Meanwhile the store retires it; then the office answers.
    QString said;
    QCOMPARE(ServerProcess::command(ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("retired-server1-data")))
                                        << QStringLiteral("--retire") << device,
                                    &said),
             0);
    till->send(QJsonObject{{"do", "waitRestart"}});
    server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY(server);
    r = till->next();
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("alerts").toArray(), QJsonArray{QStringLiteral("本机已停用，请联系管理员")});
    // The office answered that: no line under the box says it is away.
    QCOMPARE(r.value("underTheLine").toArray(), QJsonArray());
    QCOMPARE(r.value("ledger").toInt(), 1);
    FilePeek books(m_books);
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE device_id = ?", {device}).toInt(), 1);

    // Its next login delivers what it kept (sold before the retirement: booked), named with the
    // retirement in the one box the cashier must close (a refusal would be named there too).
    till->killNow();
    till = std::make_unique<TillProcess>(QStringLiteral("retired-till-delivers"), QStringLiteral("http://127.0.0.1:%1").arg(port),
                                         m_dir.path(), again);
    QCOMPARE(till->ready().value("event").toString(), QStringLiteral("ready"));
    r = till->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(!ok(r).isEmpty(), "a retired till opened its selling window");
    const QString told = r.value("alerts").toArray().first().toString();
    QCOMPARE(told, QStringLiteral("本机已停用，请联系管理员\n已补传1张销售单"));
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE device_id = ?", {device}).toInt(), 2);
}

// A till settles a bill while its office is away (kept), and its machine is taken away; the
// store retires it. Started again, its login delivers what it kept: booked once, in its period,
// and the cashier is told the till is retired, with no selling window. A second start books
// nothing twice and is refused as any retired till.
void TestE2eTwoTills::aRetiredTillDeliversWhatItKeptOnce()
{
    QVERIFY(freshBooks(QStringLiteral("delivers")));
    std::unique_ptr<ServerProcess> server = startServer(QStringLiteral("127.0.0.1:0"));
    QVERIFY(server);
    const int port = server->port();
    const QString url = server->url();
    QString device, home;
    auto till = tillWithABill(QStringLiteral("delivering-till"), url, m_dir.path(), &device, &home);
    QVERIFY(till);
    QJsonObject r;

    // The office goes; a bill is settled and kept; the till's machine goes too.
    QVERIFY(server->kill());
    server.reset();
    r = till->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 1}}}});
    QVERIFY2(r.value("receipts").toArray().contains(QStringLiteral("待上传，上传后生成")), compact(r).constData());
    QCOMPARE(r.value("ledger").toInt(), 1);
    till->killNow();
    QString said;
    QCOMPARE(ServerProcess::command(ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("delivers-server1-data")))
                                        << QStringLiteral("--retire") << device,
                                    &said),
             0);
    server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY(server);

    FilePeek books(m_books);
    const QString period = books.value("SELECT shift_id FROM user_shift WHERE device_id = ?", {device}).toString();
    QVERIFY(!period.isEmpty());
    QMap<QString, QString> again = shortWaits();
    again.insert(QLatin1String(HomeVariable), home);
    for (int start = 1; start <= 2; ++start) {
        till = std::make_unique<TillProcess>(QStringLiteral("delivering-till-%1").arg(start), url, m_dir.path(), again);
        QCOMPARE(till->ready().value("event").toString(), QStringLiteral("ready"));
        r = till->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
        QVERIFY2(!ok(r).isEmpty(), "a retired till opened its selling window");
        // Told once it delivered, with what it delivered, in one box that stays until read; then
        // refused at the login as any retired till.
        const QJsonArray told = r.value(start == 1 ? "alerts" : "banners").toArray();
        QVERIFY2(start == 1 ? told.contains(QStringLiteral("本机已停用，请联系管理员\n已补传1张销售单"))
                            : told.contains(QStringLiteral("本机已停用，请联系管理员")),
                 compact(r).constData());
        QCOMPARE(r.value("ledger").toInt(), 0);
        QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE device_id = ? AND shift_id = ?", {device, period}).toInt(), 2);
        QCOMPARE(books.value("SELECT count(*) FROM user_shift WHERE device_id = ?", {device}).toInt(), 1);
        // Its login ended with the delivery.
        QCOMPARE(books.value("SELECT count(*) FROM till_session WHERE device_id = ? AND ended_at IS NULL", {device}).toInt(), 0);
        till->killNow();
    }
}

// Books taken with the operator's backup (a SQLite file; pg_dump on PostgreSQL) while two tills
// sell, more bills printed at both, the server stopped and the backup put back as README says:
// the tills, started again the next morning, tell the office what they printed and send back
// what its books lack. Every printed bill is back once under its printed number, a third
// till's bill takes a number no receipt holds, both handovers hold to the tally and the
// operator's check finds nothing.
void TestE2eTwoTills::aRestoreGivesBackWhatTheTillsPrinted()
{
    QVERIFY(freshBooks(QStringLiteral("restore")));
    std::unique_ptr<ServerProcess> server = startServer(QStringLiteral("127.0.0.1:0"));
    QVERIFY(server);
    const int port = server->port();
    TillProcess one(QStringLiteral("restore-till1"), server->url(), m_dir.path());
    TillProcess two(QStringLiteral("restore-till2"), server->url(), m_dir.path());
    QCOMPARE(one.ready().value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(two.ready().value("event").toString(), QStringLiteral("ready"));
    const BooksAudit::Openings openings = BooksAudit::openingsNow(m_books);
    const QJsonObject in1 = one.ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in1).isEmpty(), qPrintable(ok(in1)));
    const QJsonObject in2 = two.ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in2).isEmpty(), qPrintable(ok(in2)));

    // A guest's bill in cash, as printed: its receipts so far.
    const auto sell = [](TillProcess &till, const QString &goods, int count, const char *cash) {
        return cashSale(till, goods, count, cash).value("receipts").toArray();
    };
    QVERIFY(!sell(one, Cola, 1, "3").isEmpty());
    QVERIFY(!sell(two, Water, 1, "2").isEmpty());

    // Last night's backup, taken while the server serves.
    const bool postgres = TestBooks::onPostgres();
    const QString copy = m_dir.filePath(postgres ? QStringLiteral("restore.dump") : QStringLiteral("restore-backup.db"));
    QString said;
    QVERIFY(backUp(copy));

    // Printed after it: two bills at till 1, one at till 2.
    QVERIFY(!sell(one, Water, 2, "4").isEmpty());
    const QJsonArray printed1 = sell(one, Cola, 2, "6");
    const QJsonArray printed2 = sell(two, Cola, 1, "3");
    QCOMPARE(printed1.size(), 3);
    QCOMPARE(printed2.size(), 2);

    // The server stopped, the backup put back, the server started on it at its address.
    int code = 0;
    QVERIFY(server->terminate(&code));
    server.reset();
    QVERIFY(putBack(copy));
    FilePeek books(m_books);
    const auto held = [&books](const QString &number) {
        return books.value("SELECT count(*) FROM sale_bill WHERE sale_no = ?", {number}).toInt();
    };
    QCOMPARE(held(printed1.at(1).toString()), 0);
    server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY(server);

    // The next morning: each till started again and logged in. What each gives back goes in
    // its sending rounds, which on a loaded machine may take more than the first (a send that
    // outlasts the till's wait is sent again by the next): awaited until its ledger is empty
    // and every printed bill is held, not for a time.
    QJsonObject r = one.ask(QJsonObject{{"do", "startAgain"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    r = two.ask(QJsonObject{{"do", "startAgain"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    for (TillProcess *till : {&one, &two}) {
        r = till->ask(QJsonObject{{"do", "keptSent"}});
        QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    }

    // Every printed bill once, under its number; a third till's bill under a number no
    // receipt holds.
    QStringList receipts;
    for (const QJsonArray &printed : {printed1, printed2})
        for (const QJsonValue &number : printed)
            receipts << number.toString();
    for (const QString &number : qAsConst(receipts))
        QVERIFY2(WidgetDriver::waitFor([&] { return held(number) >= 1; }, 240000) && held(number) == 1,
                 qPrintable(number));
    TillProcess three(QStringLiteral("restore-till3"), server->url(), m_dir.path());
    r = three.ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    const QJsonArray printed3 = sell(three, Water, 1, "2");
    QCOMPARE(printed3.size(), 1);
    QString third = printed3.first().toString();
    // A save that outlasts the till's wait is kept and booked by its next round under a number
    // of the office's: the books' newest bill, only till 3 selling.
    if (!third.startsWith(QLatin1String(wire::SaleDocument.prefix))) {
        r = three.ask(QJsonObject{{"do", "keptSent"}});
        QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
        third = books.value("SELECT sale_no FROM sale_bill ORDER BY create_date DESC, sale_no DESC LIMIT 1", {})
                    .toString();
    }
    QVERIFY2(third.startsWith(QLatin1String(wire::SaleDocument.prefix)) && !receipts.contains(third), qPrintable(third));
    QCOMPARE(held(third), 1);
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE sale_no NOT LIKE '__DEMO%'").toInt(), 6);

    // Both handovers as the tally: till 1 three bills (3.00, 4.00, 6.00), till 2 two (2.00, 3.00).
    const QJsonObject h1 = one.ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h1).isEmpty(), qPrintable(ok(h1)));
    const QJsonObject h2 = two.ask(QJsonObject{{"do", "handOver"}});
    QVERIFY2(ok(h2).isEmpty(), qPrintable(ok(h2)));
    QCOMPARE(handedDiffers(books, in1.value("device").toString(),
                           {{"SaleCount", 3}, {"FAReceAmt", 1300}, {"CashAmt", 1300}, {"ReturnCount", 0}, {"TotalAmt", 1300}}),
             QString());
    QCOMPARE(handedDiffers(books, in2.value("device").toString(),
                           {{"SaleCount", 2}, {"FAReceAmt", 500}, {"CashAmt", 500}, {"ReturnCount", 0}, {"TotalAmt", 500}}),
             QString());
    for (const TillProcess *till : {&one, &two}) {
        const QStringList faults = BooksAudit::audit(m_books, till->ready().value("ledger").toString(), openings);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
    QVERIFY(server->terminate(&code));
    QCOMPARE(ServerProcess::command(ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("restore-check")))
                                        << QStringLiteral("--check"),
                                    &said),
             0);
    QVERIFY2(said.contains(QLatin1String("the books audit: clean")), qPrintable(said));
}

void TestE2eTwoTills::aRestoreWithOneTillSellingAndOneOff_data()
{
    QTest::addColumn<bool>("byHand");
    QTest::newRow("backup") << false;
    if (!TestBooks::onPostgres())
        QTest::newRow("copy by hand") << true;
}

// The books come back older than the office served them while one till sells through the
// outage (a bill printed after the copy, one kept meanwhile) and two are off (one printed after
// the copy, one was set up after it): the office moves its numbers past every number it handed
// out since, so the selling till's next bill takes none a receipt holds, whichever tills are
// still off; each till gives back what it printed under its number, each once; the handovers
// hold to the tally and the operator's check and list say so.
void TestE2eTwoTills::aRestoreWithOneTillSellingAndOneOff()
{
    QFETCH(bool, byHand);
    const bool postgres = TestBooks::onPostgres();
    QVERIFY(freshBooks(byHand ? QStringLiteral("byhand") : QStringLiteral("outage")));
    std::unique_ptr<ServerProcess> server = startServer(QStringLiteral("127.0.0.1:0"));
    QVERIFY(server);
    const int port = server->port();
    const QString url = server->url();
    auto one = std::make_unique<TillProcess>(QStringLiteral("outage-till1"), url, m_dir.path(), shortWaits());
    auto two = std::make_unique<TillProcess>(QStringLiteral("outage-till2"), url, m_dir.path(), shortWaits());
    QCOMPARE(one->ready().value("event").toString(), QStringLiteral("ready"));
    QCOMPARE(two->ready().value("event").toString(), QStringLiteral("ready"));
    const QString home2 = two->ready().value("home").toString();
    const BooksAudit::Openings openings = BooksAudit::openingsNow(m_books);
    const QJsonObject in1 = one->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in1).isEmpty(), qPrintable(ok(in1)));
    const QJsonObject in2 = two->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in2).isEmpty(), qPrintable(ok(in2)));
    // A guest's bill in cash: the number on its receipt (empty where it was not saved). A save
    // that outlasts the till's wait on a loaded machine is kept, printed "待上传": the till's
    // next round books it under a number of the office's, the books' newest (one till sells at
    // a time here), which is then the number this bill holds.
    const auto sell = [this](TillProcess &till, const QString &goods, int count, const char *cash) {
        const QJsonArray receipts = cashSale(till, goods, count, cash).value("receipts").toArray();
        QString number = receipts.isEmpty() ? QString() : receipts.last().toString();
        if (!number.isEmpty() && !number.startsWith(QLatin1String(wire::SaleDocument.prefix))) {
            const QString sent = ok(till.ask(QJsonObject{{"do", "keptSent"}}));
            if (!sent.isEmpty())
                // Why the kept bill stayed, and what the till said meanwhile.
                return number + QStringLiteral(" [%1; the till's log: %2]").arg(sent, till.tail().right(1500));
            number = FilePeek(m_books).value("SELECT sale_no FROM sale_bill ORDER BY book_seq DESC LIMIT 1", {}).toString();
        }
        return number;
    };
    QStringList printed;
    printed << sell(*one, Cola, 1, "3") << sell(*two, Water, 1, "2");

    // The copy: the operator's backup (pg_dump), or the file copied by hand with the server stopped.
    const QString copy = m_dir.filePath(m_booksName + (postgres ? QStringLiteral(".dump") : QStringLiteral("-copy.db")));
    QString said;
    int code = 0;
    if (byHand) {
        QVERIFY(server->terminate(&code));
        server.reset();
        for (const char *part : {"", "-wal"})
            if (QFileInfo::exists(m_books + QLatin1String(part)))
                QVERIFY2(QFile::copy(m_books + QLatin1String(part), copy + QLatin1String(part)), qPrintable(copy));
        server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(server);
    } else {
        QVERIFY(backUp(copy));
    }

    // After it: a bill at each till, and a third till set up and selling; then till 2 and
    // till 3 are closed for the evening.
    printed << sell(*one, Water, 2, "4") << sell(*two, Cola, 1, "3");
    auto three = std::make_unique<TillProcess>(QStringLiteral("outage-till3"), url, m_dir.path(), shortWaits());
    QCOMPARE(three->ready().value("event").toString(), QStringLiteral("ready"));
    const QJsonObject in3 = three->ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in3).isEmpty(), qPrintable(ok(in3)));
    printed << sell(*three, Water, 3, "6");
    for (const QString &number : qAsConst(printed))
        QVERIFY2(number.startsWith(QLatin1String(wire::SaleDocument.prefix)), qPrintable(printed.join(QLatin1Char(' '))));

    // The server stopped for the restore; till 1 keeps a bill meanwhile.
    QVERIFY(server->terminate(&code));
    server.reset();
    QJsonObject r = one->ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Cola, 2}}}, {"cash", "6"}});
    QVERIFY2(r.value("receipts").toArray().contains(QStringLiteral("待上传，上传后生成")), compact(r).constData());
    QVERIFY(putBack(copy));
    server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY(server);
    QVERIFY2(server->log().contains(QLatin1String("the books came back older than this office served them")),
             qPrintable(server->log()));

    // Till 1 sends what it kept and gives back what it printed: each once, the printed one
    // under its number; its next bill takes a number no receipt holds, tills 2 and 3 still off.
    FilePeek books(m_books);
    const auto held = [&books](const QString &number) {
        return books.value("SELECT count(*) FROM sale_bill WHERE sale_no = ?", {number}).toInt();
    };
    r = one->ask(QJsonObject{{"do", "keptSent"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QVERIFY2(WidgetDriver::waitFor([&] { return held(printed.at(2)) == 1; }, 60000), qPrintable(printed.at(2)));
    // What it printed went back before what it kept took a number (the till asked the office's
    // check first): the kept bill holds a number no receipt holds and was booked after it. Tills
    // 2 and 3 are idle, not gone: a check of theirs on a loaded machine may give theirs back
    // meanwhile, so the kept bill is found as the one no receipt names, not as the newest.
    const auto keptBill = [&books, &printed]() -> QVariantList {
        for (const QVariantList &row : books.rows("SELECT sale_no, book_seq FROM sale_bill"
                                                  " WHERE sale_no NOT LIKE '__DEMO%' ORDER BY book_seq"))
            if (!printed.contains(row.value(0).toString()))
                return row;
        return {};
    };
    QVERIFY(WidgetDriver::waitFor([&] { return !keptBill().isEmpty(); }, 60000));
    const QVariantList kept = keptBill();
    const QString keptNo = kept.value(0).toString();
    QVERIFY2(keptNo.startsWith(QLatin1String(wire::SaleDocument.prefix)), qPrintable(keptNo));
    QVERIFY2(kept.value(1).toLongLong()
                 > books.value("SELECT book_seq FROM sale_bill WHERE sale_no = ?", {printed.at(2)}).toLongLong(),
             qPrintable(keptNo + QLatin1Char(' ') + printed.join(QLatin1Char(' '))));
    QString next = sell(*one, Water, 1, "2");
    // A save that outlasts the till's wait on a loaded machine is kept and booked by the next
    // round under a number of its own: the books' newest bill, only till 1 selling.
    if (!next.startsWith(QLatin1String(wire::SaleDocument.prefix))) {
        r = one->ask(QJsonObject{{"do", "keptSent"}});
        QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
        next = books.value("SELECT sale_no FROM sale_bill ORDER BY create_date DESC, sale_no DESC LIMIT 1", {})
                   .toString();
    }
    QVERIFY2(!next.isEmpty() && !printed.contains(next), qPrintable(next));
    QCOMPARE(held(next), 1);

    // Till 2 and till 3, idle since (their checks far apart), start the next morning: what they
    // printed comes back under its number.
    for (TillProcess *till : {two.get(), three.get()}) {
        r = till->ask(QJsonObject{{"do", "startAgain"}});
        QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    }
    // Till 3, a device the books never knew, is given back the one its bill was booked at.
    QCOMPARE(r.value("device").toString(), in3.value("device").toString());
    for (TillProcess *till : {one.get(), two.get(), three.get()}) {
        r = till->ask(QJsonObject{{"do", "keptSent"}});
        QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    }
    for (const QString &number : qAsConst(printed))
        QVERIFY2(WidgetDriver::waitFor([&] { return held(number) == 1; }, 60000), qPrintable(number));
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE sale_no NOT LIKE '__DEMO%'").toInt(), 7);
    QCOMPARE(books.value("SELECT count(*) FROM refused_document").toInt(), 0);

    // The handovers as the tally: till 1 four bills (3.00, 4.00, 6.00 kept, 2.00), till 2 two
    // (2.00, 3.00), till 3 one (6.00).
    for (TillProcess *till : {one.get(), two.get(), three.get()}) {
        const QJsonObject h = till->ask(QJsonObject{{"do", "handOver"}});
        QVERIFY2(ok(h).isEmpty(), qPrintable(ok(h)));
    }
    QCOMPARE(handedDiffers(books, in1.value("device").toString(),
                           {{"SaleCount", 4}, {"FAReceAmt", 1500}, {"CashAmt", 1500}, {"TotalAmt", 1500}}),
             QString());
    QCOMPARE(handedDiffers(books, in2.value("device").toString(),
                           {{"SaleCount", 2}, {"FAReceAmt", 500}, {"CashAmt", 500}, {"TotalAmt", 500}}),
             QString());
    QCOMPARE(handedDiffers(books, in3.value("device").toString(),
                           {{"SaleCount", 1}, {"FAReceAmt", 600}, {"CashAmt", 600}, {"TotalAmt", 600}}),
             QString());
    for (const TillProcess *till : {one.get(), two.get(), three.get()}) {
        const QStringList faults = BooksAudit::audit(m_books, till->ready().value("ledger").toString(), openings);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
    QVERIFY(server->terminate(&code));
    const QStringList operatorArguments = ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("outage-check")));
    QCOMPARE(ServerProcess::command(QStringList(operatorArguments) << QStringLiteral("--tills") << QStringLiteral("store001"), &said), 0);
    QVERIFY2(said.contains(QLatin1String("the books came back older than this office served them"))
                 && said.contains(QLatin1String("not heard from since: -")),
             qPrintable(said.section(QLatin1Char('\n'), 1)));
    QCOMPARE(ServerProcess::command(QStringList(operatorArguments) << QStringLiteral("--check"), &said), 0);
    QVERIFY2(said.contains(QLatin1String("the books audit: clean")), qPrintable(said));
}

void TestE2eTwoTills::loginNoLongerTaken_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("told");
    QTest::newRow("the session ended in the books") << "ended" << "账户已注销，请重新登录";
    QTest::newRow("the books replaced") << "replaced" << "登录已失效，请重新登录";
}

// The office no longer takes the till's login as the cashier settles a bill: the till says
// why and goes back to the login; the bill it could not save stays in its ledger, and the
// next login books it once.
void TestE2eTwoTills::loginNoLongerTaken()
{
    QFETCH(QString, how);
    QFETCH(QString, told);
    QVERIFY(freshBooks(how));
    std::unique_ptr<ServerProcess> server = startServer(QStringLiteral("127.0.0.1:0"));
    QVERIFY(server);
    const int port = server->port();
    TillProcess till(QStringLiteral("till-") + how, server->url(), m_dir.path());
    QCOMPARE(till.ready().value("event").toString(), QStringLiteral("ready"));
    const QJsonObject in = till.ask(QJsonObject{{"do", "logIn"}, {"account", "store001"}});
    QVERIFY2(ok(in).isEmpty(), qPrintable(ok(in)));

    // Two waters on the counter, the settlement dialog up: then the office stops taking the login.
    till.send(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 2}}}, {"held", true}});
    QJsonObject r = till.next();
    QVERIFY2(r.value("event").toString() == QLatin1String("settling"), compact(r).constData());

    if (how == QLatin1String("ended")) {
        // As the office's staff would end it: beside the server at work on PostgreSQL (a busy
        // moment of its books is waited out); SQLite books are written by no other program
        // while their server holds them, so it is stopped for that and started again.
        if (!TestBooks::onPostgres()) {
            int code = -1;
            QVERIFY(server->terminate(&code));
            QCOMPARE(code, 0);
            server.reset();
        }
        FilePeek books(m_books);
        QVERIFY(WidgetDriver::waitFor(
            [&] {
                return books.exec("UPDATE till_session SET ended_at = ?"
                                  " WHERE device_id = ? AND ended_at IS NULL",
                                  {bo::nowText(), in.value("device").toString()});
            },
            30000));
        if (!server) {
            server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
            QVERIFY2(server, "the server did not start again on its port");
        }
    } else {
        int code = -1;
        QVERIFY(server->terminate(&code));
        QCOMPARE(code, 0);
        server.reset();
        // The till as the books knew it: a key claims only the device it was given.
        QVariantList device;
        {
            FilePeek old(m_books);
            device = old.rows("SELECT device_id, contact_id, device_key FROM device WHERE device_id = ?",
                              {in.value("device").toString()})
                         .value(0);
        }
        QCOMPARE(device.size(), 3);
        // New books under the server (as restored from a copy taken after the till's first
        // login): they know the till, never its login.
        QVERIFY(freshBooks(how + QStringLiteral("-again")));
        server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY2(server, "the server did not start again on its port");
        FilePeek fresh(m_books);
        QVERIFY(WidgetDriver::waitFor(
            [&] { return fresh.exec("INSERT INTO device(device_id, contact_id, device_key) VALUES (?, ?, ?)", device); },
            30000));
    }

    r = till.ask(QJsonObject{{"do", "go"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    // Not booked, and on the counter: left on the cart, or kept for sending when the link
    // was already known to be down by then.
    bool saveFailedSaid = false;
    for (const QJsonValue &b : r.value("banners").toArray())
        saveFailedSaid = saveFailedSaid || b.toString().startsWith(SaveFailed)
                         || b.toString().contains(QStringLiteral("本单已保留，将在恢复连接后自动上传"));
    QVERIFY2(saveFailedSaid, compact(r).constData());
    QCOMPARE(r.value("ledger").toInt(), 1);
    QJsonArray alerts = r.value("alerts").toArray();
    // Said once, whatever else the windows asked meanwhile; and back to the login.
    r = till.ask(QJsonObject{{"do", "waitRestart"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    for (const QJsonValue &alert : r.value("alerts").toArray())
        alerts.append(alert);
    QVERIFY2(alerts == QJsonArray{told}, QJsonDocument(alerts).toJson(QJsonDocument::Compact).constData());
    QCOMPARE(r.value("restarts").toInt(), 1);
    QCOMPARE(r.value("ledger").toInt(), 1);
    FilePeek books(m_books);
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE shift_id IN (SELECT shift_id FROM user_shift) AND sale_no NOT LIKE '__DEMO%'").toInt(), 0);

    // The program starts again and the cashier logs in: the bill goes, once.
    r = till.ask(QJsonObject{{"do", "startAgain"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QVERIFY(WidgetDriver::waitFor([&books] { return books.value("SELECT count(*) FROM sale_bill WHERE shift_id IN (SELECT shift_id FROM user_shift) AND sale_no NOT LIKE '__DEMO%'").toInt() > 0; }, 60000));
    r = till.ask(QJsonObject{{"do", "look"}});
    QCOMPARE(r.value("ledger").toInt(), 0);
    QCOMPARE(books.value("SELECT count(*) FROM sale_bill WHERE shift_id IN (SELECT shift_id FROM user_shift) AND sale_no NOT LIKE '__DEMO%'").toInt(), 1);
    QCOMPARE(books.value("SELECT fa_rece_amt_cents / 100.0 FROM sale_bill WHERE shift_id IN (SELECT shift_id FROM user_shift) AND sale_no NOT LIKE '__DEMO%'").toDouble(), 4.0);

    // That run began at the employee login, with no synchronisation: with the server gone the
    // goods still scan from the copy an earlier run downloaded, and the bill is kept.
    int code = -1;
    QVERIFY(server->terminate(&code));
    server.reset();
    r = till.ask(QJsonObject{{"do", "sell"}, {"goods", QJsonArray{QJsonArray{Water, 1}}}, {"cash", "2"}});
    QVERIFY2(ok(r).isEmpty(), qPrintable(ok(r)));
    QCOMPARE(r.value("due").toString(), QStringLiteral("2.00"));
    // Kept for sending and printed with the till's own figures: the cart is free.
    QVERIFY2(r.value("receipts").toArray().contains(QStringLiteral("待上传，上传后生成")), compact(r).constData());
    QCOMPARE(r.value("mark").toString(), QString());
    QCOMPARE(r.value("ledger").toInt(), 1);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(TillVariable)) {
        Till till(qEnvironmentVariable(TillVariable));
        return till.run();
    }
    TestE2eTwoTills test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_two_tills.moc"
