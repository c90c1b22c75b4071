// Windows with a drop shadow laid over the selling window, three ways in one run: Qt's drop
// shadow (blurred on every paint), the house's CachedDropShadow (blurred once per size) and
// no shadow at all. The real Sale, offscreen, after the real logins on the embedded back
// office (a first login, so the shortcut help comes up over the window).
//
//  1. A repaint of the selling window with the help open: the whole window, and the cart
//     table alone (what a scan repaints under the help).
//  2. A key of the on-screen keyboard, laid over the selling window, clicked until its
//     character is in the barcode field and the keyboard and field are repainted.
//  3. The looks: each shadowed window (the help, the member pickers, the bill picker, the
//     password page, the printer picker, the first-login tip, the top-up keypad, the
//     keyboard) over the selling window, grabbed under Qt's shadow and under the house's
//     (twice: when the shadow is made and from the kept one), compared pixel for pixel and
//     saved as PNGs for `compare -metric AE`.
//
//   bench_shadow [samples per case, default 51] [folder for the PNGs, default none]
#include "AppProperty.h"
#include "CachedDropShadow.h"
#include "Client/ClientPayForm.h"
#include "Client/SelectClient.h"
#include "Client/SelectClientCheckOut.h"
#include "EmbeddedOffice.h"
#include "FirstLoginTipForm.h"
#include "KeyBoard/KeyBoard.h"
#include "KeyBoard/ShortCutsForm.h"
#include "SaleReturn/SelectSaleList.h"
#include "Sale/Sale.h"
#include "Sale/SaleTimers.h"
#include "ScriptedDialogs.h"
#include "Seams.h"
#include "SellingCounter.h"
#include "Setting/ChoosePrinterForm.h"
#include "Setting/UpdatePasswordForm.h"
#include "TestHome.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

enum class Shadow { Qt, Cached, None };

const char *nameOf(Shadow s)
{
    return s == Shadow::Qt ? "Qt drop shadow (blurred on every paint)"
                           : s == Shadow::Cached ? "CachedDropShadow (blurred once per size)" : "no shadow";
}

struct Params
{
    qreal blur;
    QColor colour;
    QPointF offset;
};

// Every drop shadow under the root, with the parameters the window gave it, put back as the
// kind asked for. The first call learns the parameters.
class Shadows
{
public:
    explicit Shadows(QWidget *root)
    {
        QList<QWidget *> all = root->findChildren<QWidget *>();
        all.prepend(root);
        for (QWidget *w : all)
            if (auto *e = qobject_cast<QGraphicsDropShadowEffect *>(w->graphicsEffect()))
                widgets.append({w, {e->blurRadius(), e->color(), e->offset()}});
    }
    int count() const { return widgets.size(); }
    void set(Shadow kind)
    {
        for (const auto &entry : qAsConst(widgets)) {
            QGraphicsDropShadowEffect *e = nullptr;
            if (kind == Shadow::Qt)
                e = new QGraphicsDropShadowEffect;
            else if (kind == Shadow::Cached)
                e = new CachedDropShadow;
            if (e) {
                e->setBlurRadius(entry.second.blur);
                e->setColor(entry.second.colour);
                e->setOffset(entry.second.offset);
            }
            entry.first->setGraphicsEffect(e);   // deletes the one before
        }
    }

private:
    QVector<QPair<QWidget *, Params>> widgets;
};

struct Stats
{
    double median, p90, max;
};

Stats statsOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

QString ms(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral(" ms");
}

std::vector<double> timeIt(int samples, const std::function<void()> &work)
{
    std::vector<double> out;
    work();   // warm: fonts, styles, the shadow of the cached kind
    for (int s = 0; s < samples; ++s) {
        QElapsedTimer timer;
        timer.start();
        work();
        out.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return out;
}

// Pixels that differ between two pictures of the same size (ImageMagick's AE with no fuzz).
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += p[col] != q[col] ? 1 : 0;
    }
    return n;
}

QImage picture(QWidget *window)
{
    QCoreApplication::processEvents();
    return window->grab().toImage();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? qMax(3, QString::fromLocal8Bit(argv[1]).toInt()) : 51;
    const QString shots = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    QTextStream out(stdout);

    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath(QStringLiteral("office")));
    SellingCounter counter;
    Sale *sale = counter.logIn(home, QStringLiteral("store001"));
    if (!sale) {
        out << "login failed\n";
        return 1;
    }
    int failures = 0;

    // 1. The help over the window (the first login's, without the wizard over it).
    TestSeam<SaleTimers>::step(SaleTimers::FirstLoginHelp);
    if (!WidgetDriver::waitFor([sale] { return sale->findChild<QWidget *>(QStringLiteral("NewWizardForm")); })) {
        out << "no first-login help\n";
        return 1;
    }
    delete sale->findChild<QWidget *>(QStringLiteral("NewWizardForm"));
    QWidget *help = sale->findChild<QWidget *>(QStringLiteral("ShortCutsForm"));
    auto *cart = sale->findChild<QTableView *>(QStringLiteral("selectedProduct"));
    if (!help || !cart) {
        out << "no help or cart\n";
        return 1;
    }
    SellingCounter::scan(QStringLiteral("6901234567892"));
    SellingCounter::scan(QStringLiteral("6903456789014"));
    QCoreApplication::processEvents();
    out << "samples per case: " << samples << "\n\n";
    out << "repaint with the help open | whole window: median | p90 | cart table: median | p90\n";
    {
        Shadows shadows(help);
        for (Shadow kind : {Shadow::Qt, Shadow::Cached, Shadow::None}) {
            shadows.set(kind);
            QCoreApplication::processEvents();
            const Stats whole = statsOf(timeIt(samples, [sale] { sale->repaint(); }));
            const Stats table = statsOf(timeIt(samples, [cart] { cart->viewport()->repaint(); }));
            out << nameOf(kind) << " | " << ms(whole.median) << " | " << ms(whole.p90) << " | " << ms(table.median)
                << " | " << ms(table.p90) << "\n";
            out.flush();
        }
        shadows.set(Shadow::Cached);
    }
    QTest::keyClick(help, Qt::Key_Escape);
    if (!WidgetDriver::waitFor([sale] { return !sale->findChild<QWidget *>(QStringLiteral("ShortCutsForm")); }))
        ++failures;

    // 2. A key of the on-screen keyboard over the selling window, to its character in the field.
    {
        auto *keyBoard = new KeyBoard(sale);
        keyBoard->resize(1024, 315);
        keyBoard->move(3, 450);
        keyBoard->show();
        auto *field = sale->findChild<QLineEdit *>(QStringLiteral("scanBarcode"));
        QPushButton *one = nullptr;
        for (QPushButton *key : keyBoard->findChildren<QPushButton *>())
            if (key->text() == QLatin1String("1"))
                one = key;
        if (!one || !field) {
            out << "no keyboard key or field\n";
            return 1;
        }
        out << "\nkey \"1\" of the on-screen keyboard to the character in the field | median | p90 | max\n";
        Shadows shadows(keyBoard);
        for (Shadow kind : {Shadow::Qt, Shadow::Cached, Shadow::None}) {
            shadows.set(kind);
            QCoreApplication::processEvents();
            int wrong = 0;
            const Stats s = statsOf(timeIt(samples, [&] {
                field->setFocus();
                field->clear();
                QCoreApplication::processEvents();
                QTest::mouseClick(one, Qt::LeftButton);
                while (field->text() != QLatin1String("1") && !WidgetDriver::waitFor([&] { return field->text() == QLatin1String("1"); }, 1000))
                    ;
                QCoreApplication::processEvents();   // the key and the field repainted
                wrong += field->text() == QLatin1String("1") ? 0 : 1;
            }));
            out << nameOf(kind) << " | " << ms(s.median) << " | " << ms(s.p90) << " | " << ms(s.max) << "\n";
            out.flush();
            failures += wrong;
        }
        out << "keys with a shadow: " << shadows.count() << "\n";
        shadows.set(Shadow::Cached);
        delete keyBoard;
    }

    // 3. The looks of every shadowed window over the selling window.
    out << "\nwindow over the selling window | shadows | pixels differing from Qt's shadow: made | kept\n";
    QJsonArray members{QJsonObject{{QStringLiteral("ClientCode"), QStringLiteral("8800001")},
                                   {QStringLiteral("ClientName"), QStringLiteral("张敏")},
                                   {QStringLiteral("Mobile"), QStringLiteral("13800138000")}},
                       QJsonObject{{QStringLiteral("ClientCode"), QStringLiteral("8800004")},
                                   {QStringLiteral("ClientName"), QStringLiteral("赵雪")},
                                   {QStringLiteral("Mobile"), QStringLiteral("13800138004")}}};
    QJsonObject member = members.at(0).toObject();
    const QVector<QPair<QString, std::function<QWidget *()>>> makers = {
        {QStringLiteral("help"), [&] { return static_cast<QWidget *>(new ShortCutsForm(sale)); }},
        {QStringLiteral("member-picker"), [&] { return static_cast<QWidget *>(new SelectClient(members, QStringLiteral("138"), sale)); }},
        {QStringLiteral("checkout-member-picker"), [&] { return static_cast<QWidget *>(new SelectClientCheckOut(sale)); }},
        {QStringLiteral("bill-picker"), [&] { return static_cast<QWidget *>(new SelectSaleList(QJsonArray(), &member, sale)); }},
        {QStringLiteral("password-page"), [&] { return static_cast<QWidget *>(new UpdatePasswordForm(sale)); }},
        {QStringLiteral("printer-picker"), [&] { return static_cast<QWidget *>(new ChoosePrinterForm(sale)); }},
        {QStringLiteral("first-login-tip"), [&] { return static_cast<QWidget *>(new FirstLoginTipForm(sale)); }},
        {QStringLiteral("top-up-keypad"), [&] { return static_cast<QWidget *>(new ClientPayForm(member, sale)); }},
        {QStringLiteral("keyboard"), [&] {
             auto *k = new KeyBoard(sale);
             k->resize(1024, 315);
             k->move(3, 450);
             return static_cast<QWidget *>(k);
         }},
    };
    for (const auto &maker : makers) {
        QWidget *w = maker.second();
        w->show();
        Shadows shadows(w);
        shadows.set(Shadow::Qt);
        const QImage before = picture(sale);
        shadows.set(Shadow::Cached);
        const QImage made = picture(sale);
        sale->repaint();
        const QImage kept = picture(sale);
        const int a = differingPixels(before, made), b = differingPixels(before, kept);
        out << maker.first << " | " << shadows.count() << " | " << a << " | " << b << "\n";
        out.flush();
        failures += (a != 0) + (b != 0) + (shadows.count() == 0);
        if (!shots.isEmpty()) {
            before.save(shots + QStringLiteral("/%1-qt.png").arg(maker.first));
            kept.save(shots + QStringLiteral("/%1-cached.png").arg(maker.first));
        }
        delete w;
        QCoreApplication::processEvents();
    }

    out << "failures: " << failures << "\n";
    counter.logOut();
    return failures == 0 ? 0 : 1;
}
