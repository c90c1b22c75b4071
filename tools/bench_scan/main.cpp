// One scan in the selling window, timed: the real Sale built offscreen after the real
// logins on the embedded back office (the single-store demo with label-scale codes on and
// a few thousand products more), Return pressed in "scanBarcode" until the priced line,
// the totals and the repaint are done (the code typed before, key by key, as a scanner types
// it, untimed). A new line and a merge into an existing line, with
// 1, 50 and 200 lines in the cart; in the same run, the insert of one 37-cell row into a
// bare QTableView of the same size, the floor any cart must pay. Then the promotions: 20
// activities of the store's own (15 gift activities, buy 2 of one product and get 1 of
// another, and 5 full reductions, 5 off per 50) and a cart of 200 lines built by scanning
// them; one scan of a gift product joining its line (re-pricing, the gift engine and the
// full reduction), of a full-reduction product joining its line, and of a new plain product.
// The first login's help is closed with its keys before the first scan, as a cashier does.
//
//   bench_scan [samples per case, default 21]
//
// Under callgrind with its instrumentation off at the start, only the timed work is counted
// and each sample is dumped under its case's name (tools/bench_scan_callgrind.sh adds them
// up): instruction counts, which the machine's load does not move.
#include "AppProperty.h"
#include "AppStartup.h"
#include "EmbeddedOffice.h"
#include "LoginForm.h"
#include "Logger.h"
#include "Sale/Sale.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "TestSeam.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QUuid>
#include <QVector>
#include <algorithm>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

// The benchmark empties the cart between samples as a settled bill does.
template <>
struct TestSeam<Sale>
{
    static void clearCart(Sale &sale) { sale.clearSaleData(); }
    static int lines(const Sale &sale) { return sale.rowCount; }
    static int giftLines(const Sale &sale)
    {
        int gifts = 0;
        for (int row = 0; row < sale.rowCount; ++row)
            gifts += sale.cellText(row, 9).contains(QStringLiteral("赠品")) ? 1 : 0;
        return gifts;
    }
    static QString reductionText(const Sale &sale) { return QString::number(sale.fullReduceAmt, 'f', 2); }
};

namespace {

constexpr int ExtraProducts = 3000;
constexpr int GiftActivities = 15;
constexpr int ReductionActivities = 5;
constexpr int ProductsPerReduction = 4;
// The promotions' products: gift activity a buys product GiftBase + 2a and gives
// GiftBase + 2a + 1; reduction r covers ReductionBase + 4r to ReductionBase + 4r + 3.
constexpr int GiftBase = 2000;
constexpr int ReductionBase = 2100;
constexpr char StoreId[] = "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01";   // store001, single-store

QString codeOf(int i)
{
    return QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0'));
}

// Product and unit id of each added product, by its number.
QVector<QPair<QString, QString>> addedIds;

void addProducts(const QString &dbPath)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(dbPath);
        db.open();
        db.transaction();
        QSqlQuery product(db);
        product.prepare(QStringLiteral("INSERT INTO product(contact_id, product_id, class_id, product_name,"
                                       " product_state, is_allow_discount, can_point, is_weighed, is_no_code,"
                                       " cur_store_count) VALUES (?, ?, NULL, ?, 1, 1, 1, 0, 0, 100000)"));
        QSqlQuery unit(db);
        unit.prepare(QStringLiteral("INSERT INTO product_unit(contact_id, unit_id, product_id, unit_name,"
                                    " bar_code, sale_price_cents, client_price_cents, unit_ratio, is_main, sort_no)"
                                    " VALUES (?, ?, ?, ?, ?, ?, NULL, 0, 1, 0)"));
        for (int i = 0; i < ExtraProducts; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString unitId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            addedIds.append({id, unitId});
            product.addBindValue(QString::fromLatin1(StoreId));
            product.addBindValue(id);
            product.addBindValue(QStringLiteral("测试商品 %1").arg(i));
            product.exec();
            unit.addBindValue(QString::fromLatin1(StoreId));
            unit.addBindValue(unitId);
            unit.addBindValue(id);
            unit.addBindValue(QStringLiteral("件"));
            unit.addBindValue(codeOf(i));
            unit.addBindValue(100 + i % 100 * 100);
            unit.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
}

void addActivities(const QString &dbPath)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-activities"));
        db.setDatabaseName(dbPath);
        db.open();
        db.transaction();
        QSqlQuery activity(db);
        activity.prepare(QStringLiteral("INSERT INTO activity(activity_id, contact_id, activity_name, activity_type,"
                                        " full_amt_cents, dis_amt_cents, is_double, dis_type, start_date, end_date, sort_no)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2000-01-01 00:00:00',"
                                        " '2099-12-31 23:59:59', ?)"));
        QSqlQuery item(db);
        item.prepare(QStringLiteral("INSERT INTO activity_item(activity_id, contact_id, product_id, unit_id,"
                                    " group_id, sale_count, product_type) VALUES (?, ?, ?, ?, 'g1', ?, ?)"));
        const auto addItem = [&](const QString &activityId, int product, int saleCount, int productType) {
            item.addBindValue(activityId);
            item.addBindValue(QString::fromLatin1(StoreId));
            item.addBindValue(addedIds.at(product).first);
            item.addBindValue(addedIds.at(product).second);
            item.addBindValue(saleCount);
            item.addBindValue(productType);
            item.exec();
        };
        const auto addActivity = [&](const QString &id, int type, int sort) {
            activity.addBindValue(id);
            activity.addBindValue(QString::fromLatin1(StoreId));
            activity.addBindValue(QStringLiteral("测试活动 %1").arg(sort));
            activity.addBindValue(type);
            activity.addBindValue(type == 5 ? 5000 : 0);
            activity.addBindValue(type == 5 ? 500 : 0);
            activity.addBindValue(type == 5 ? 1 : 0);
            activity.addBindValue(type == 5 ? 1 : 0);
            activity.addBindValue(100 + sort);
            activity.exec();
        };
        for (int a = 0; a < GiftActivities; ++a) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            addActivity(id, 4, a);
            addItem(id, GiftBase + 2 * a, 2, 1);
            addItem(id, GiftBase + 2 * a + 1, 1, 2);
        }
        for (int r = 0; r < ReductionActivities; ++r) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            addActivity(id, 5, GiftActivities + r);
            for (int k = 0; k < ProductsPerReduction; ++k)
                addItem(id, ReductionBase + ProductsPerReduction * r + k, 0, 0);
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-activities"));
}

// The bound of every wait for a window below, not a pause: each ends as soon as its window
// is there. This long so that a run under valgrind (callgrind counts the instructions of
// the same scans, some fifty times slower) still gets through the logins.
constexpr int WindowWaitMs = 300000;

// The benchmark's login is always a store's first (a new login database), which opens the
// shortcut help with the wizard over it half a second after the selling window. A cashier
// closes both before scanning (Esc on the wizard, then any key on the help); left open,
// every scan would also repaint the help over the cart.
bool closeFirstLoginHelp(Sale *sale)
{
    const auto open = [sale](const char *name) { return sale->findChild<QWidget *>(QLatin1String(name)) != nullptr; };
    if (!WidgetDriver::waitFor([&] { return open("ShortCutsForm") && open("NewWizardForm"); }, WindowWaitMs))
        return false;
    for (const char *name : {"NewWizardForm", "ShortCutsForm"}) {
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_Escape);
        if (!WidgetDriver::waitFor([&] { return !open(name); }, WindowWaitMs))
            return false;
    }
    QLineEdit *field = sale->findChild<QLineEdit *>(QStringLiteral("scanBarcode"));
    return WidgetDriver::waitFor([field] { return field && field->hasFocus(); }, WindowWaitMs);
}

// The merchant and employee logins through the real windows, as a cashier starts the day.
Sale *logIn()
{
    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    QPointer<QWidget> account = AppProperty::LoginWin.data();
    if (!WidgetDriver::typeInto(account, QStringLiteral("userName"), QStringLiteral("store001"))
        || !WidgetDriver::typeInto(account, QStringLiteral("password"), QStringLiteral("888888"))
        || !WidgetDriver::click(account, QStringLiteral("login_btn"))
        || !WidgetDriver::waitFor([&] { return AppProperty::LoginWin && AppProperty::LoginWin != account; }, WindowWaitMs))
        return nullptr;
    QWidget *employee = AppProperty::LoginWin;
    if (!WidgetDriver::typeInto(employee, QStringLiteral("userName"), QStringLiteral("1001"))
        || !WidgetDriver::typeInto(employee, QStringLiteral("password"), QStringLiteral("583027"))
        || !WidgetDriver::click(employee, QStringLiteral("login_btn"))
        || !WidgetDriver::waitFor([] { return qobject_cast<Sale *>(AppProperty::MainWin) != nullptr; }, WindowWaitMs))
        return nullptr;
    auto *sale = qobject_cast<Sale *>(AppProperty::MainWin);
    QApplication::setActiveWindow(sale);
    if (!QTest::qWaitForWindowActive(sale, WindowWaitMs))
        return nullptr;
    QTest::qWait(1200);   // the no-code check a second after the window opened
    return closeFirstLoginHelp(sale) ? sale : nullptr;
}

// The timed work of one sample, counted under callgrind (instrumentation on for its scope
// only, then dumped under the case's name); nothing without a name or without valgrind.
class Counted
{
public:
    explicit Counted(const QString &name) : m_name(name.toUtf8())
    {
        if (!m_name.isEmpty())
            CALLGRIND_START_INSTRUMENTATION;
    }
    ~Counted()
    {
        if (m_name.isEmpty())
            return;
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS_AT(m_name.constData());
    }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

private:
    QByteArray m_name;
};

struct Scanner
{
    Sale *sale;
    QLineEdit *field;
    int wrongFields = 0;   // scans whose field did not show the code typed when Return came

    // The code typed into the field key by key, as a scanner types it (onto a code the field
    // still shows, as the next code starts), then Return; only the Return is timed, until
    // the line, the totals and the repaint are done; ms. A named scan is a sample, counted
    // under that name.
    double scan(const QString &code, const QString &counted = QString())
    {
        QTest::keyClicks(field, code);
        if (field->text() != code)
            ++wrongFields;
        QElapsedTimer timer;
        const Counted counting(counted);
        timer.start();
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A bare table of the cart's size: one 37-cell row inserted and painted; ms.
double bareInsert(QTableView &view, QStandardItemModel &model, int rows)
{
    model.removeRows(0, model.rowCount());
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem *> cells;
        for (int c = 0; c < 37; ++c)
            cells << new QStandardItem(QString::number(r * 37 + c));
        model.appendRow(cells);
    }
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    const Counted counting(QStringLiteral("bare row insert at %1 lines").arg(rows));
    timer.start();
    QList<QStandardItem *> cells;
    for (int c = 0; c < 37; ++c)
        cells << new QStandardItem(QString::number(c));
    model.appendRow(cells);
    view.setCurrentIndex(model.index(rows, 0));
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? qMax(3, QString::fromLocal8Bit(argv[1]).toInt()) : 21;
    QTextStream out(stdout);

    TestHome home;
    // Logged as the program logs: every line into the dated file of the home's "logs".
    qInstallMessageHandler(Logger::outputMessage);
    ScriptedDialogs dialogs;   // no modal box can stop the run
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    addProducts(office.office().databasePath());
    addActivities(office.office().databasePath());
    home.createLoginDb(true);
    Sale *sale = logIn();
    if (!sale) {
        out << "login failed, or the first-login help did not close\n";
        return 1;
    }
    out << "scale codes on: " << (AppProperty::isOpenScale ? "yes" : "no") << ", edition "
        << (AppProperty::IsManyStores == QLatin1String("0") ? "single-store" : "chain") << ", " << ExtraProducts
        << " products added\n";
    Scanner scanner{sale, sale->findChild<QLineEdit *>(QStringLiteral("scanBarcode"))};

    QTableView bareView;
    QStandardItemModel bareModel(0, 37);
    bareView.setModel(&bareModel);
    bareView.resize(1010, 440);
    bareView.show();

    int failures = 0;
    int next = 0;   // products not yet in the cart
    out << "lines | new line median | merge median | bare row insert median | new/bare | merge/bare\n";
    QMap<int, double> newLine;
    for (int lines : {1, 50, 200}) {
        std::vector<double> added, merged, bare;
        for (int s = 0; s < samples; ++s) {
            TestSeam<Sale>::clearCart(*sale);
            next = 0;
            for (int i = 0; i < lines; ++i)
                scanner.scan(codeOf(next++));
            if (TestSeam<Sale>::lines(*sale) != lines)
                ++failures;
            added.push_back(scanner.scan(codeOf(next++), QStringLiteral("new line at %1 lines").arg(lines)));
            merged.push_back(scanner.scan(codeOf(lines / 2), QStringLiteral("merge at %1 lines").arg(lines)));
            if (TestSeam<Sale>::lines(*sale) != lines + 1)
                ++failures;
            bare.push_back(bareInsert(bareView, bareModel, lines));
        }
        const double a = median(added), m = median(merged), b = median(bare);
        newLine.insert(lines, a);
        out << lines << " | " << QString::number(a, 'f', 2) << " ms | " << QString::number(m, 'f', 2) << " ms | "
            << QString::number(b, 'f', 3) << " ms | " << QString::number(a / b, 'f', 1) << "x | "
            << QString::number(m / b, 'f', 1) << "x\n";
        out.flush();
    }
    out << "new line at 200 lines / at 50 lines: " << QString::number(newLine[200] / newLine[50], 'f', 2) << "x\n";
    if (!dialogs.banners.isEmpty() || !dialogs.alerts.isEmpty())
        ++failures;

    // The promotions on a cart of 200 lines: five of each gift activity's bought product and
    // three of its gift (paid, gift and split lines), two of each full-reduction product, then
    // plain products up to 200 lines.
    TestSeam<Sale>::clearCart(*sale);
    for (int a = 0; a < GiftActivities; ++a) {
        for (int k = 0; k < 5; ++k)
            scanner.scan(codeOf(GiftBase + 2 * a));
        for (int k = 0; k < 3; ++k)
            scanner.scan(codeOf(GiftBase + 2 * a + 1));
    }
    for (int p = 0; p < ReductionActivities * ProductsPerReduction; ++p)
        for (int k = 0; k < 2; ++k)
            scanner.scan(codeOf(ReductionBase + p));
    const int promotionLines = TestSeam<Sale>::lines(*sale);
    int plain = 0;
    while (TestSeam<Sale>::lines(*sale) < 200)
        scanner.scan(codeOf(plain++));
    const int giftLines = TestSeam<Sale>::giftLines(*sale);
    out << "\npromotions: " << GiftActivities << " gift activities, " << ReductionActivities
        << " full reductions; cart of " << TestSeam<Sale>::lines(*sale) << " lines (" << promotionLines
        << " of the activities, " << giftLines << " gift lines), reduction "
        << TestSeam<Sale>::reductionText(*sale) << "\n";
    out << "scan | median | p90 | max\n";
    const auto report = [&](const QString &name, std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        out << name << " | " << QString::number(ms[ms.size() / 2], 'f', 2) << " ms | "
            << QString::number(ms[ms.size() * 9 / 10], 'f', 2) << " ms | " << QString::number(ms.back(), 'f', 2)
            << " ms\n";
        out.flush();
    };
    std::vector<double> giftJoin, reductionJoin, newPlain;
    for (int s = 0; s < samples; ++s) {
        giftJoin.push_back(scanner.scan(codeOf(GiftBase + 2 * (s % GiftActivities)), QStringLiteral("gift join")));
        reductionJoin.push_back(scanner.scan(codeOf(ReductionBase + s % (ReductionActivities * ProductsPerReduction)),
                                             QStringLiteral("full-reduction join")));
        newPlain.push_back(scanner.scan(codeOf(1000 + s), QStringLiteral("new plain product")));
    }
    report(QStringLiteral("gift product joining its line (engine)"), giftJoin);
    report(QStringLiteral("full-reduction product joining its line"), reductionJoin);
    report(QStringLiteral("new plain product"), newPlain);
    out << "cart after the samples: " << TestSeam<Sale>::lines(*sale) << " lines, "
        << TestSeam<Sale>::giftLines(*sale) << " gift lines\n";
    if (TestSeam<Sale>::giftLines(*sale) < GiftActivities)
        ++failures;

    failures += scanner.wrongFields;
    out << "wrong carts or messages: " << failures << "\n";

    if (AppProperty::KeyBoard) {
        AppProperty::KeyBoard->setParent(nullptr);
        delete AppProperty::KeyBoard.data();
    }
    delete sale;
    AppProperty::MainWin = nullptr;
    qInstallMessageHandler(nullptr);
    return failures == 0 ? 0 : 1;
}
