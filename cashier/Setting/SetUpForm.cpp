#include "Setting/SetUpForm.h"
#include "ui_SetUpForm.h"

#include "AboutUsForm.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "KeyBoard/KeyBoard.h"
#include "Popup.h"
#include "Setting/ClearDataForm.h"
#include "Setting/KeySettingForm.h"
#include "Setting/PrintSettingForm.h"
#include "Setting/UserInfoForm.h"
#include "Setting/auxiliaryscreen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>

namespace {

const QString kFont = QStringLiteral("\"微软雅黑\"");

QString tabButtonSheet(bool bright, bool centred = false)
{
    return QStringLiteral("font:14px") + kFont
        + (bright ? QStringLiteral(";color: rgb(255,255,255);") : QStringLiteral(";color: rgba(255,255,255,0.6);"))
        + (centred ? QStringLiteral("text-align:center;") : QString());
}

QString bottomButtonSheet(const QString &colour)
{
    return QStringLiteral("QPushButton{border:1px solid #ffffff;font-size:20px;font-family:'微软雅黑','宋体';"
                          "color:%1;background:#ffffff;border-bottom-left-radius:7px;border-bottom-right-radius:7px;"
                          "border-top:1px solid rgba(158,158,158,0.1);}"
                          "QPushButton:hover{background:#d7d7d7;}")
        .arg(colour);
}

} // namespace

SetUpForm::SetUpForm(int startTab, QWidget *parent)
    : QWidget(parent), ui(new Ui::SetUpForm)
{
    ui->setupUi(this);
    ui->setWidget->setAttribute(Qt::WA_StyledBackground, true);
    ui->TitleWidget1->setAttribute(Qt::WA_StyledBackground, true);
    ui->TitleWidget2->setAttribute(Qt::WA_StyledBackground, true);
    ui->widget_3->setAttribute(Qt::WA_StyledBackground, true);
    for (int tab = KeyTab; tab <= AboutTab; ++tab) {
        tabButton(tab)->installEventFilter(this);
        tabBackground(tab)->setAttribute(Qt::WA_StyledBackground, true);
    }
    ui->showKeyBoard->hide();

    const QSize area = parent ? parent->size() : QSize(1024, 768);
    setFixedSize(area);
    ui->UI->move((area.width() - 1 - 674) / 2, (area.height() - 1 - 499) / 2);
    ui->showKeyBoard->move(50, area.height() - 100);

    connect(ui->pbkeysetting, &QPushButton::clicked, this, &SetUpForm::showKeySetting);
    connect(ui->pbPrinterSetting, &QPushButton::clicked, this, &SetUpForm::showPrintSetting);
    connect(ui->pbScreen, &QPushButton::clicked, this, &SetUpForm::showScreen);
    connect(ui->pbAccountMan, &QPushButton::clicked, this, &SetUpForm::showAccountMan);
    connect(ui->pbClearData, &QPushButton::clicked, this, &SetUpForm::showClearData);
    connect(ui->pbAboutUs, &QPushButton::clicked, this, &SetUpForm::showAboutUs);

    accentColor = Edition::isChain() ? QStringLiteral("#5bd5f2") : QStringLiteral("#ffffff");

    if (startTab == 3) {
        showAccountMan();
        ui->pbAccountMan->setFocus();
    } else {
        showKeySetting();
        ui->pbkeysetting->setFocus();
    }

    // After the first tab: until the first change of tab the buttons wear the file's look.
    const QString sheet = Popup::editionStyleSheet(QStringLiteral("HELPandSET"));
    ui->btnback->setStyleSheet(sheet);
    ui->TitleWidget1->setStyleSheet(sheet);
    ui->TitleWidget2->setStyleSheet(sheet);
    for (int tab = KeyTab; tab <= AboutTab; ++tab)
        tabButton(tab)->setStyleSheet(sheet);

    const int firstX = Edition::isChain() ? 180 : 260;
    ui->ScreenBG->setVisible(!Edition::isChain());
    ui->AccountBG->setGeometry(firstX, 0, 80, 40);
    ui->ClearDataBG->setGeometry(firstX + 80, 0, 80, 40);
    ui->AboutBG->setGeometry(firstX + 160, 0, 80, 40);
}

SetUpForm::~SetUpForm()
{
    // Closed with the selling window: the shared keyboard must not go with it.
    takeKeyBoardBack();
    delete ui;
}

QPushButton *SetUpForm::tabButton(int tab) const
{
    switch (tab) {
    case KeyTab: return ui->pbkeysetting;
    case PrintTab: return ui->pbPrinterSetting;
    case ScreenTab: return ui->pbScreen;
    case AccountTab: return ui->pbAccountMan;
    case ClearTab: return ui->pbClearData;
    default: return ui->pbAboutUs;
    }
}

QWidget *SetUpForm::tabBackground(int tab) const
{
    switch (tab) {
    case KeyTab: return ui->keyBG;
    case PrintTab: return ui->PrintBG;
    case ScreenTab: return ui->ScreenBG;
    case AccountTab: return ui->AccountBG;
    case ClearTab: return ui->ClearDataBG;
    default: return ui->AboutBG;
    }
}

int SetUpForm::neighbourTab(int tab, bool forward, bool chain)
{
    int next = tab;
    do {
        next = forward ? (next % AboutTab) + 1 : (next == KeyTab ? AboutTab : next - 1);
    } while (chain && next == ScreenTab);
    return next;
}

void SetUpForm::showKeySetting() { showTab(KeyTab); }
void SetUpForm::showPrintSetting() { showTab(PrintTab); }
void SetUpForm::showScreen() { showTab(ScreenTab); }
void SetUpForm::showAccountMan() { showTab(AccountTab); }
void SetUpForm::showClearData() { showTab(ClearTab); }
void SetUpForm::showAboutUs() { showTab(AboutTab); }

void SetUpForm::showTab(int tab)
{
    currentTab = tab;
    // One page at a time: the page of the tab shown before goes.
    if (page)
        page->deleteLater();
    QWidget *area = ui->wid_main;
    switch (tab) {
    case KeyTab: page = new KeySettingForm(area); break;
    case PrintTab: page = new PrintSettingForm(area); break;
    case ScreenTab: {
        auto *screen = new auxiliaryscreen(area);
        connect(screen, &auxiliaryscreen::signal_ADchange, this, &SetUpForm::slot_adchange);
        page = screen;
        break;
    }
    case AccountTab: page = new UserInfoForm(area); break;
    case ClearTab: page = new ClearDataForm(area); break;
    default: page = new AboutUsForm(area); break;
    }
    page->setGeometry(0, 0, area->width(), area->height());
    page->show();

    if (tab == PrintTab) {
        ui->showKeyBoard->show();
    } else if (tab != ClearTab) {
        ui->showKeyBoard->hide();
        if (AppProperty::KeyBoard)
            AppProperty::KeyBoard->hide();
    }

    restyleBar();
    const bool clear = tab == ClearTab;
    ui->pushButton->setText(clear ? QStringLiteral("清空") : QStringLiteral("网页端后台"));
    ui->pushButton->setStyleSheet(bottomButtonSheet(clear ? QStringLiteral("#FF0000") : QStringLiteral("#2d9aed")));
}

void SetUpForm::restyleBar()
{
    for (int tab = KeyTab; tab <= AboutTab; ++tab) {
        const bool chosen = tab == currentTab;
        tabBackground(tab)->setStyleSheet(chosen ? QStringLiteral("border-bottom:5px solid ") + accentColor + QLatin1Char(';')
                                                 : QString());
        tabButton(tab)->setStyleSheet(tabButtonSheet(chosen));
    }
}

void SetUpForm::stepTab(bool forward)
{
    showTab(neighbourTab(currentTab, forward, Edition::isChain()));
}

void SetUpForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up: stepTab(false); break;
    case Qt::Key_Down: stepTab(true); break;
    case Qt::Key_Escape: on_btnback_clicked(); break;
    default: event->ignore(); break;
    }
}

bool SetUpForm::eventFilter(QObject *watched, QEvent *event)
{
    int tab = 0;
    for (int t = KeyTab; t <= AboutTab; ++t)
        if (watched == tabButton(t))
            tab = t;
    if (tab != 0) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                stepTab(key == Qt::Key_Down);
                return true;
            }
        } else if (event->type() == QEvent::Enter) {
            tabBackground(tab)->setStyleSheet(QStringLiteral("border-bottom:5px solid ") + accentColor + QLatin1Char(';'));
            tabButton(tab)->setStyleSheet(tabButtonSheet(true, true));
        } else if (event->type() == QEvent::Leave && tab != currentTab) {
            tabBackground(tab)->setStyleSheet(QStringLiteral(" "));
            tabButton(tab)->setStyleSheet(tabButtonSheet(false, true));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SetUpForm::on_showKeyBoard_clicked()
{
    QWidget *keyboard = AppProperty::KeyBoard;
    if (!keyboard)
        return;
    // Lent to the selling window, so that it lies above this window where it already is.
    QWidget *host = parentWidget() ? parentWidget() : this;
    if (keyboard->parentWidget() != host)
        keyboard->setParent(host);
    keyboard->show();
    keyboard->raise();
    ui->showKeyBoard->hide();
    if (auto *board = qobject_cast<KeyBoard *>(keyboard))
        connect(board, &KeyBoard::packUpKeyBoard, this, &SetUpForm::packUpKeyBoardEvent, Qt::UniqueConnection);
    emit keyBoardIsShow();
}

void SetUpForm::packUpKeyBoardEvent()
{
    emit keyBoardIsHide();
}

void SetUpForm::takeKeyBoardBack()
{
    QWidget *keyboard = AppProperty::KeyBoard;
    if (!keyboard)
        return;
    if (auto *board = qobject_cast<KeyBoard *>(keyboard))
        disconnect(board, &KeyBoard::packUpKeyBoard, this, &SetUpForm::packUpKeyBoardEvent);
    // Lent to the selling window or held by a page: either way this window put it there.
    QWidget *holder = keyboard->parentWidget();
    if (holder && (holder == parentWidget() || holder == this || isAncestorOf(holder)))
        keyboard->setParent(nullptr);
}

void SetUpForm::on_btnback_clicked()
{
    takeKeyBoardBack();
    if (parentWidget() && parentWidget() == AppProperty::MainWin)
        if (auto *scan = parentWidget()->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus(Qt::OtherFocusReason);
    emit signal_close();
    deleteLater();
}

void SetUpForm::on_pushButton_clicked()
{
    if (currentTab == ClearTab) {
        startClearing();
        return;
    }
    Common::OpenWeb(QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/Login/Init.htm"), QUrl::TolerantMode));
    if (parentWidget())
        parentWidget()->showMinimized();
}

void SetUpForm::slot_adchange()
{
    emit signal_adchange2sale(14, QJsonObject());
}
