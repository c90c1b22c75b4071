#include "Help/NewWizardForm.h"
#include "ui_NewWizardForm.h"

#include "AppProperty.h"
#include "Help/HelpPages.h"
#include "Help/QuickLearningForm.h"
#include "Popup.h"
#include "UserLoginInfo.h"

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString kImages = QStringLiteral(":/images/resource/images/");
const QString kFont = QStringLiteral("font:14px '微软雅黑','宋体';");

QString selectedStyle(int nav)
{
    const bool left = nav == 1;
    const QString picture = left ? QStringLiteral("nw_dh_left_chose.png") : QStringLiteral("nw_dh_right_chose.png");
    const QString hover = left ? QStringLiteral("nw_dh_left__hover.png") : QStringLiteral("nw_dh_riht_hover.png");
    const QString align = left ? QString() : QStringLiteral("text-align:right;padding-right:10px;");
    return QStringLiteral("QPushButton{border:none;background:url(%1%2) no-repeat;%3color:#fff;%4}"
                          "QPushButton:hover{background:url(%1%5) no-repeat;%3color:#fff;%4}")
        .arg(kImages, picture, kFont, align, hover);
}

QString singleUnselectedStyle(int nav, const QString &objectName)
{
    const bool left = nav == 1;
    const QString picture = left ? QStringLiteral("nw_dh_left_nochose.png") : QStringLiteral("nw_dh_right_nochose.png");
    const QString hover = left ? QStringLiteral("nw_dh_left_nochose_hover.png")
                               : QStringLiteral("nw_dh_right_nochose_hover.png");
    const QString align = left ? QString() : QStringLiteral("text-align:right;padding-right:10px;");
    return QStringLiteral("#%6{border:none;background:url(%1%2) no-repeat;%3color:rgba(255,255,255,0.5);%4}"
                          "#%6:hover{background:url(%1%5) no-repeat;font:14px;color:#0B61BB;%4}")
        .arg(kImages, picture, kFont, align, hover, objectName);
}

} // namespace

NewWizardForm::NewWizardForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::NewWizardForm)
{
    ui->setupUi(this);
    setWindowOpacity(1);
    for (QWidget *w : {ui->mainForm, ui->TitleWidget1, ui->TitleWidget2, ui->wid_main})
        w->setAttribute(Qt::WA_StyledBackground, true);

    const QString sheet = Popup::editionStyleSheet(QStringLiteral("HELPandSET"));
    ui->pbclose->setStyleSheet(sheet);
    ui->TitleWidget1->setStyleSheet(sheet);
    ui->TitleWidget2->setStyleSheet(sheet);
    for (int nav = 1; nav <= 6; ++nav)
        navButton(nav)->setStyleSheet(sheet);

    // The button's own rule and its hover rule (a bare declaration list cannot be followed
    // by a rule in one sheet).
    const QString chainPicture = QStringLiteral("QPushButton{border:none;background:url(%1chain/%2) no-repeat;%3color:rgba(255,255,255,0.5);}"
                                                "QPushButton:hover{background:url(%1chain/%2) no-repeat;font:14px;color:#FFFFFF;}");
    chainLeftStyle = chainPicture.arg(kImages, QStringLiteral("Cnw_dh_left_chose.png"), kFont);
    chainRightStyle = chainPicture.arg(kImages, QStringLiteral("Cnw_dh_right_chose.png"), kFont);

    currentNav = 1;
    const QSize area = parent ? parent->size() : QSize(1024, 768);
    resize(area);
    ui->mainForm->resize(area);
    ui->content_area->move((area.width() - 1 - 679) / 2, (area.height() - 1 - 499) / 2);

    const QString state = AppProperty::userLoginInfo ? AppProperty::userLoginInfo->SOBState : QString();
    if (firstNav(state) == 2) {
        on_pb_nav_02_clicked();
    } else {
        initAccountPage = new InitAccountForm(ui->wid_main);
        initAccountPage->show();
    }

    // Qt repaints a widget that carries a graphics effect over the bounding rectangle of its
    // changed parts, while the wizard laid over it repaints only those parts: when the help's
    // two tables repaint (they lay themselves out once more after being shown), the help's
    // middle strip between them came through the wizard and stayed. The help lies wholly
    // under the wizard's panel, so its shadow is off until the wizard goes.
    if (QWidget *help = shortcutHelp()) {
        QGraphicsEffect *shadow = help->graphicsEffect();
        if (shadow && shadow->isEnabled()) {
            shadow->setEnabled(false);
            coveredShadow = shadow;
        }
    }
}

NewWizardForm::~NewWizardForm()
{
    if (coveredShadow)
        coveredShadow->setEnabled(true);
    delete ui;
}

QWidget *NewWizardForm::shortcutHelp() const
{
    QWidget *owner = parentWidget();
    return owner ? owner->findChild<QWidget *>(QStringLiteral("ShortCutsForm")) : nullptr;
}

int NewWizardForm::firstNav(const QString &sobState)
{
    bool ok = false;
    const int state = sobState.toInt(&ok, 10);
    return ok && state == 1 ? 2 : 1;
}

QPushButton *NewWizardForm::navButton(int nav) const
{
    switch (nav) {
    case 1: return ui->pb_nav_01;
    case 2: return ui->pb_nav_02;
    case 3: return ui->pb_nav_03;
    case 4: return ui->pb_nav_04;
    case 5: return ui->pb_nav_05;
    default: return ui->pb_nav_06;
    }
}

void NewWizardForm::on_pb_nav_01_clicked() { navigate(1); }
void NewWizardForm::on_pb_nav_02_clicked() { navigate(2); }
void NewWizardForm::on_pb_nav_03_clicked() { navigate(3); }
void NewWizardForm::on_pb_nav_04_clicked() { navigate(4); }
void NewWizardForm::on_pb_nav_05_clicked() { navigate(5); }
void NewWizardForm::on_pb_nav_06_clicked() { navigate(6); }

void NewWizardForm::navigate(int nav)
{
    currentNav = nav;
    deleteLaterForm();
    QWidget *area = ui->wid_main;
    QWidget *page = nullptr;
    switch (nav) {
    case 1: page = initAccountPage = new InitAccountForm(area); break;
    case 2: page = quickLearningPage = new QuickLearningForm(area); break;
    case 3: page = helpCenterPage = new HelpCenterForm(area); break;
    case 4: page = afterSalePage = new AfterSaleServiceForm(area); break;
    case 5: page = manageWebPage = new ManageWebForm(area); break;
    default: page = mobileReportPage = new MobileReportForm(area); break;
    }
    page->show();
    setNavIndex(nav);
    navButton(nav)->setStyleSheet(selectedStyle(nav));
    setFocus(Qt::OtherFocusReason);
}

void NewWizardForm::deleteLaterForm()
{
    for (QPointer<QWidget> *page : {&initAccountPage, &quickLearningPage, &helpCenterPage, &afterSalePage,
                                    &manageWebPage, &mobileReportPage}) {
        if (*page)
            (*page)->deleteLater();
        *page = nullptr;
    }
}

void NewWizardForm::setNavIndex(int)
{
    const bool chain = AppProperty::IsManyStores == QLatin1String("1");
    const QList<QPushButton *> buttons = ui->horizontalLayoutWidget->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        const bool left = button == ui->pb_nav_01;
        if (chain)
            button->setStyleSheet(left ? chainLeftStyle : chainRightStyle);
        else
            button->setStyleSheet(singleUnselectedStyle(left ? 1 : 2, button->objectName()));
    }
}

void NewWizardForm::on_pbclose_clicked()
{
    if (QWidget *help = shortcutHelp()) {
        help->setFocus(Qt::OtherFocusReason);
    } else if (QWidget *owner = parentWidget()) {
        if (auto *scan = owner->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus(Qt::OtherFocusReason);
    }
    deleteLater();
}

void NewWizardForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        on_pbclose_clicked();
    // Nothing else goes on to the selling window's shortcuts.
    event->accept();
}
