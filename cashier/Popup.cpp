#include "Popup.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

const char GuardName[] = "keyBoardGuard";

// A child of every window that holds the keyboard. Children go before their parent, and
// this one was made before the keyboard became a child, so it goes first and can still
// take the keyboard off a window that is being deleted.
class KeyBoardGuard : public QObject
{
public:
    explicit KeyBoardGuard(QWidget *host) : QObject(host), m_host(host)
    {
        setObjectName(QLatin1String(GuardName));
    }
    ~KeyBoardGuard() override
    {
        QWidget *keyBoard = AppProperty::KeyBoard;
        if (keyBoard && keyBoard->parentWidget() == m_host)
            keyBoard->setParent(nullptr);
    }

private:
    QWidget *m_host;
};

bool holds(QWidget *host, QWidget *keyBoard)
{
    for (QWidget *w = keyBoard->parentWidget(); w; w = w->parentWidget())
        if (w == host)
            return true;
    return false;
}

} // namespace

namespace Popup {

QString editionTitleColour()
{
    return Edition::isChain() ? QStringLiteral("#23c499") : QStringLiteral("#0087ef");
}

QString listScrollBarSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical{background:#fff;width:20px;margin:20px 3px 20px 3px;border-left:1px solid #d7d7d7;}"
        "QScrollBar::handle:vertical{background:#dbdbdb;border-radius:6px;min-height:80px;}"
        "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
        "QScrollBar::sub-line:vertical{height:20px;subcontrol-position:top;subcontrol-origin:margin;"
        "border-image:url(:/images/resource/images/checkout/up.png);}"
        "QScrollBar::add-line:vertical{height:20px;subcontrol-position:bottom;subcontrol-origin:margin;"
        "border-image:url(:/images/resource/images/checkout/down.png);}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}");
}

QString tableScrollBarSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical{background:#fff;padding:20px 3px 20px 3px;border-left:1px solid #d7d7d7;}"
        "QScrollBar:horizontal{background:#fff;padding:3px 20px 3px 20px;}"
        "QScrollBar::handle{background:#dbdbdb;border-radius:6px;min-height:80px;min-width:80px;}"
        "QScrollBar::handle:hover{background:#d0d0d0;}"
        "QScrollBar::sub-line:vertical{border-image:url(:/images/resource/images/checkout/up.png);}"
        "QScrollBar::add-line:vertical{border-image:url(:/images/resource/images/checkout/down.png);}"
        "QScrollBar::sub-line:horizontal{border-image:url(:/images/resource/images/checkout/left.png);}"
        "QScrollBar::add-line:horizontal{border-image:url(:/images/resource/images/checkout/right.png);}");
}

void setPageButtons(QPushButton *prev, QPushButton *next, bool hasPrev, bool hasNext)
{
    prev->setEnabled(hasPrev);
    prev->setStyleSheet(hasPrev ? QStringLiteral("border:0px;background-image: url(:/images/resource/images/pageprev.png);")
                                : QStringLiteral("border:0px;background-image: url(:/images/resource/images/pageprevlose.png);"));
    next->setEnabled(hasNext);
    next->setStyleSheet(hasNext ? QStringLiteral("border:0px;background-image: url(:/images/resource/images/pagenext.png);")
                                : QStringLiteral("border:0px;background-image: url(:/images/resource/images/pagenextlose.png);"));
}

QString closeButtonSheet(const QString &background)
{
    const bool chain = Edition::isChain();
    const QString normal = chain ? QStringLiteral(":/images/resource/images/Cexit1.png")
                                 : QStringLiteral(":/images/resource/images/popCloseNormal.png");
    const QString hover = chain ? QStringLiteral(":/images/resource/images/Cexit2.png")
                                : QStringLiteral(":/images/resource/images/popCloseTouch.png");
    return QStringLiteral("QPushButton{border:0px;background:url(%1) center no-repeat %3;}"
                          "QPushButton:hover{background:url(%2) center no-repeat %3;}")
        .arg(normal, hover, background);
}

QString editionStyleSheet(const QString &name, const QString &failureMessage)
{
    QFile sheet(Edition::styleSheetPath(name));
    if (sheet.open(QFile::ReadOnly))
        return QString::fromUtf8(sheet.readAll());
    qCritical() << Q_FUNC_INFO << "style sheet cannot be read:" << sheet.fileName();
    if (!failureMessage.isEmpty()) {
        Common::alert(failureMessage);
        QCoreApplication::quit();
    }
    return QString();
}

void placeOverMainWin(QWidget *popup, QLayout *outerLayout)
{
    QWidget *mainWin = AppProperty::MainWin;
    if (!popup || !mainWin || popup == mainWin)
        return;
    if (popup->parentWidget() != mainWin)
        popup->setParent(mainWin);
    if (AppProperty::maxMinValue == 1) {
        popup->resize(mainWin->size());
        if (outerLayout && popup->layout() != outerLayout) {
            delete popup->layout();
            popup->setLayout(outerLayout);
        }
    }
    popup->move(qMax(0, (mainWin->width() - popup->width()) / 2),
                qMax(0, (mainWin->height() - popup->height()) / 2));
    popup->raise();
}

void guardKeyBoardHost(QWidget *host)
{
    if (host && !host->findChild<KeyBoardGuard *>(QLatin1String(GuardName), Qt::FindDirectChildrenOnly))
        new KeyBoardGuard(host);
}

void hostKeyBoard(QWidget *host)
{
    QWidget *keyBoard = AppProperty::KeyBoard;
    if (!host || !keyBoard)
        return;
    const bool guarded = host->findChild<KeyBoardGuard *>(QLatin1String(GuardName), Qt::FindDirectChildrenOnly);
    if (!guarded)
        new KeyBoardGuard(host);
    if (keyBoard->parentWidget() == host && guarded)
        return;
    // Also when host holds it already: it must come after the guard among the children.
    const QRect place = keyBoard->geometry();
    const bool shown = keyBoard->parentWidget() == host && !keyBoard->isHidden();
    keyBoard->setParent(nullptr);
    keyBoard->setParent(host);
    keyBoard->setGeometry(place);
    // setParent only hides a keyboard that was up in its old window for as long as the new
    // one is hidden: showing that window would bring it up again, untouched. Hidden for
    // good, it waits for a field to be touched.
    if (shown)
        keyBoard->show();
    else
        keyBoard->hide();
}

void borrowKeyBoard(QWidget *host)
{
    QWidget *keyBoard = AppProperty::KeyBoard;
    if (!host || !keyBoard)
        return;
    hostKeyBoard(host);
    keyBoard->show();
    keyBoard->raise();
    if (auto *button = host->findChild<QPushButton *>(QStringLiteral("showKeyBoard")))
        button->hide();
}

void returnKeyBoard(QWidget *host)
{
    QWidget *keyBoard = AppProperty::KeyBoard;
    if (host && keyBoard && holds(host, keyBoard))
        keyBoard->setParent(nullptr);
}

void closeToScanBarcode(QWidget *popup)
{
    if (!popup)
        return;
    returnKeyBoard(popup);
    if (QWidget *mainWin = AppProperty::MainWin) {
        // The selling window's own field comes first: a popup's search box may carry the
        // same name.
        if (auto *scan = mainWin->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus(Qt::OtherFocusReason);
    }
    popup->deleteLater();
}

void closeToOpenerScanField(QWidget *popup)
{
    if (!popup)
        return;
    QWidget *opener = popup->parentWidget();
    const QString field = opener && opener == AppProperty::MainWin ? QStringLiteral("scanBarcode")
                                                                   : QStringLiteral("scanBarcodeOrBillNo");
    if (opener)
        if (auto *edit = opener->findChild<QLineEdit *>(field))
            edit->setFocus();
    popup->deleteLater();
}

} // namespace Popup
