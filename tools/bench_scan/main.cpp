// One scan in the selling window, timed: the real Sale built offscreen after the real
// logins on the embedded back office (the single-store demo with label-scale codes on and
// a few thousand products more), Return pressed in "scanBarcode" until the priced line,
// the totals and the repaint are done. A new line and a merge into an existing line, with
// 1, 50 and 200 lines in the cart; in the same run, the insert of one 37-cell row into a
// bare QTableView of the same size, the floor any cart must pay.
//
//   bench_scan [samples per case, default 21]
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
#include <algorithm>
#include <vector>

// The benchmark empties the cart between samples as a settled bill does.
template <>
struct TestSeam<Sale>
{
    static void clearCart(Sale &sale) { sale.clearSaleData(); }
    static int lines(const Sale &sale) { return sale.rowCount; }
};

namespace {

constexpr int ExtraProducts = 3000;
constexpr char StoreId[] = "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01";   // store001, single-store

QString codeOf(int i)
{
    return QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0'));
}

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
                                    " bar_code, sale_price, client_price, unit_ratio, is_main, sort_no)"
                                    " VALUES (?, ?, ?, ?, ?, ?, NULL, 0, 1, 0)"));
        for (int i = 0; i < ExtraProducts; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            product.addBindValue(QString::fromLatin1(StoreId));
            product.addBindValue(id);
            product.addBindValue(QStringLiteral("测试商品 %1").arg(i));
            product.exec();
            unit.addBindValue(QString::fromLatin1(StoreId));
            unit.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            unit.addBindValue(id);
            unit.addBindValue(QStringLiteral("件"));
            unit.addBindValue(codeOf(i));
            unit.addBindValue(1.0 + i % 100);
            unit.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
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
        || !WidgetDriver::waitFor([&] { return AppProperty::LoginWin && AppProperty::LoginWin != account; }, 30000))
        return nullptr;
    QWidget *employee = AppProperty::LoginWin;
    if (!WidgetDriver::typeInto(employee, QStringLiteral("userName"), QStringLiteral("1001"))
        || !WidgetDriver::typeInto(employee, QStringLiteral("password"), QStringLiteral("583027"))
        || !WidgetDriver::click(employee, QStringLiteral("login_btn"))
        || !WidgetDriver::waitFor([] { return qobject_cast<Sale *>(AppProperty::MainWin) != nullptr; }, 30000))
        return nullptr;
    auto *sale = qobject_cast<Sale *>(AppProperty::MainWin);
    QApplication::setActiveWindow(sale);
    if (!QTest::qWaitForWindowActive(sale))
        return nullptr;
    QTest::qWait(1200);   // the no-code check a second after the window opened
    return sale;
}

struct Scanner
{
    Sale *sale;
    QLineEdit *field;

    // Return in the field until the line, the totals and the repaint are done; ms.
    double scan(const QString &code)
    {
        field->setText(code);
        QElapsedTimer timer;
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
    home.createLoginDb(true);
    Sale *sale = logIn();
    if (!sale) {
        out << "login failed\n";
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
            added.push_back(scanner.scan(codeOf(next++)));
            merged.push_back(scanner.scan(codeOf(lines / 2)));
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
