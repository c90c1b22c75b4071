#include "Help/QuickLearningForm.h"
#include "ui_QLDetialForm.h"
#include "ui_QuickLearningForm.h"

#include "AppProperty.h"
#include "Help/HelpPages.h"

#include <QPushButton>
#include <QTimer>
#include <cstdlib>

namespace {

bool chainEdition()
{
    return AppProperty::IsManyStores == QLatin1String("1");
}

QString arrowSheet(const QString &side, bool active)
{
    const QString id = QStringLiteral("#pb_") + side;
    const QString pic = QStringLiteral("background-image:url(:/images/resource/images/ql_") + side;
    if (!active)
        return id + QLatin1Char('{') + pic + QStringLiteral("_disabled.png);border:none;}");
    return id + QLatin1Char('{') + pic + QStringLiteral("_active.png);border:none;}\n")
        + id + QStringLiteral(":hover{") + pic + QStringLiteral("_hover.png);border:none;}\n")
        + id + QStringLiteral(":pressed{") + pic + QStringLiteral("_chose.png);border:none;}");
}

} // namespace

QLDetialForm::QLDetialForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::QLDetialForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);
    for (QWidget *card : {ui->card1, ui->card2, ui->card3})
        card->setAttribute(Qt::WA_StyledBackground, true);
    if (chainEdition()) {
        ui->help1->setStyleSheet(QStringLiteral("background-image: url(:/images/resource/images/chain/help1.png);"));
        ui->help2->setStyleSheet(QStringLiteral("background-image: url(:/images/resource/images/chain/help2.png);"));
        ui->help3->setStyleSheet(QStringLiteral("background-image: url(:/images/resource/images/chain/help3.png);"));
        ui->settleText->setText(QStringLiteral("首页点击“结算”或按“空格键”即进入结算;\n支持现金、银行卡等支付方式。"));
    }
}

QLDetialForm::~QLDetialForm()
{
    delete ui;
}

void QLDetialForm::on_pb_toWeb_clicked()
{
    HelpPages::openAndMinimise(HelpPages::backOfficeAddress(), this);
}

QuickLearningForm::QuickLearningForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::QuickLearningForm)
{
    ui->setupUi(this);
    ui->widget->setAttribute(Qt::WA_StyledBackground, true);
    if (chainEdition())
        ui->lbl_radio1->setStyleSheet(QStringLiteral("background:url(:/images/resource/images/chain/Cdot.png)"));
    currentPage = 1;
    targetX = 0;
    detailForm = new QLDetialForm(ui->wid_content);
    detailForm->move(0, 0);
    detailForm->show();
    switchTimer = new QTimer(this);
    connect(switchTimer, &QTimer::timeout, this, &QuickLearningForm::timingSwitch);
    effectTimer = new QTimer(this);
    connect(effectTimer, &QTimer::timeout, this, &QuickLearningForm::switchEffect);
    switchTimer->start(SwitchMs);
}

QuickLearningForm::~QuickLearningForm()
{
    delete ui;
}

int QuickLearningForm::slideStep(int x, int target)
{
    const int d = std::abs(x - target);
    int step = d / 2;
    if (step < 10)
        step = d;
    return x > target ? x - step : x + step;
}

void QuickLearningForm::on_pb_left_clicked()
{
    if (currentPage <= 1)
        return;
    targetX += PanelWidth;
    effectTimer->start(EffectMs);
    --currentPage;
    timingSwitchInit();
    choseRadio();
}

void QuickLearningForm::on_pb_right_clicked()
{
    if (currentPage >= Panels)
        return;
    targetX -= PanelWidth;
    effectTimer->start(EffectMs);
    ++currentPage;
    timingSwitchInit();
    choseRadio();
}

void QuickLearningForm::jumpTo(int panel)
{
    targetX = -PanelWidth * (panel - 1);
    effectTimer->start(EffectMs);
    currentPage = panel;
    timingSwitchInit();
    choseRadio();
}

void QuickLearningForm::on_lbl_radio1_clicked() { jumpTo(1); }
void QuickLearningForm::on_lbl_radio2_clicked() { jumpTo(2); }
void QuickLearningForm::on_lbl_radio3_clicked() { jumpTo(3); }
void QuickLearningForm::on_lbl_radio4_clicked() { jumpTo(4); }
void QuickLearningForm::on_lbl_radio5_clicked() { jumpTo(5); }

void QuickLearningForm::timingSwitch()
{
    if (currentPage >= Panels) {
        targetX = 0;
        effectTimer->start(EffectMs);
        currentPage = 1;
    } else {
        targetX -= PanelWidth;
        effectTimer->start(EffectMs);
        ++currentPage;
    }
    choseRadio();
}

void QuickLearningForm::switchEffect()
{
    const int x = detailForm->x();
    if (x == targetX) {
        effectTimer->stop();
        return;
    }
    detailForm->move(slideStep(x, targetX), 0);
}

void QuickLearningForm::timingSwitchInit()
{
    switchTimer->stop();
    switchTimer->start(SwitchMs);
}

void QuickLearningForm::choseRadio()
{
    const QList<QPushButton *> dots = ui->gridLayoutWidget->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton *dot : dots)
        dot->setStyleSheet(QStringLiteral("background-image: url(:/images/resource/images/ql_nochose.png);border:none;"));
    if (auto *current = findChild<QPushButton *>(QStringLiteral("lbl_radio") + QString::number(currentPage)))
        current->setStyleSheet(chainEdition()
                                   ? QStringLiteral("background-image: url(:/images/resource/images/chain/Cdot.png);border:none;")
                                   : QStringLiteral("background-image: url(:/images/resource/images/ql_chose.png);border:none;"));
    ui->pb_left->setStyleSheet(arrowSheet(QStringLiteral("left"), currentPage != 1));
    ui->pb_right->setStyleSheet(arrowSheet(QStringLiteral("right"), currentPage != Panels));
}
