#include "Setting/auxiliaryscreen.h"
#include "ui_auxiliaryscreen.h"

#include "AppProperty.h"
#include "AuxiliaryScreen/AdFiles.h"
#include "AuxiliaryScreen/adpic.h"
#include "AuxiliaryScreen/CounterScreens.h"
#include "UserLoginInfo.h"

#include <QFileDialog>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtDebug>

namespace {

const QString kStillPicture = QStringLiteral("border-image:url(:images/resource/images/movPreview.png)");

QString defaultFolder()
{
    return AppProperty::HomeDir + QStringLiteral("/AD/pic");
}

QString contactId()
{
    return AppProperty::userLoginInfo ? AppProperty::userLoginInfo->ContactId : QString();
}

} // namespace

std::function<QString()> &auxiliaryscreen::dialogAnswer()
{
    static std::function<QString()> answer;
    return answer;
}

auxiliaryscreen::auxiliaryscreen(QWidget *parent)
    : QWidget(parent), ui(new Ui::auxiliaryscreen), screenTimer(new QTimer(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("auxiliaryscreen"));
    ui->setupUi(this);
    ui->background->setAttribute(Qt::WA_StyledBackground, true);
    ui->constWidget01->setAttribute(Qt::WA_StyledBackground, true);
    ui->tip->setWordWrap(true);
    // The page's texts at the settings window's size: the captions fit their boxes.
    setStyleSheet(QStringLiteral("QLabel, QPushButton{font:13px \"微软雅黑\",\"宋体\";}"));

    picOnSheet = QStringLiteral("#picRadio{background: url(:/images/resource/images/gou.png) center no-repeat;}              #picchose{background:rgba(0, 135, 239,0.3);}");
    picOffSheet = QStringLiteral("#picRadio{background: url(:/images/resource/images/checkBoxNormal.png) center no-repeat;}                #picchose                {                background:none;                border-radius:4px;                }                #picchose:hover                {                background:rgba(0, 135, 239,0.3);}");
    movOnSheet = QStringLiteral("#movRadio{background: url(:/images/resource/images/gou.png) center no-repeat;}              #movchose{background:rgba(0, 135, 239,0.3);}");
    movOffSheet = QStringLiteral("#movRadio{background: url(:/images/resource/images/checkBoxNormal.png) center no-repeat;}                #movchose                {                background:none;                border-radius:4px;                }                #movchose:hover                {                background:rgba(0, 135, 239,0.3);}");
    for (QWidget *w : {ui->picRadio, ui->movRadio, ui->previewWidget})
        w->setAttribute(Qt::WA_StyledBackground, true);

    showCurrentAd();
    connectControls();
}

auxiliaryscreen::~auxiliaryscreen()
{
    delete ui;
}

void auxiliaryscreen::markPictures()
{
    ui->picRadio->setStyleSheet(picOnSheet);
    ui->picchose->setStyleSheet(picOnSheet);
    ui->movchose->setStyleSheet(movOffSheet);
    ui->movRadio->setStyleSheet(movOffSheet);
}

void auxiliaryscreen::markVideo()
{
    ui->movRadio->setStyleSheet(movOnSheet);
    ui->movchose->setStyleSheet(movOnSheet);
    ui->picRadio->setStyleSheet(picOffSheet);
    ui->picchose->setStyleSheet(picOffSheet);
}

void auxiliaryscreen::startPreview(const QString &folder)
{
    stopPreview();
    ui->previewWidget->setStyleSheet(QString());
    if (AdFiles::listPictures(folder).isEmpty())
        return;
    preview = new adpic(ui->previewWidget, folder);
    preview->show();
}

void auxiliaryscreen::stopPreview()
{
    delete preview.data();
}

void auxiliaryscreen::showCurrentAd()
{
    if (AppProperty::ADtype == 1) {
        markPictures();
        ui->path->setText(AppProperty::QStr_picURL);
        startPreview(AppProperty::QStr_picURL);
        ui->previewWidget->setStyleSheet(QStringLiteral("border-radius:6px;\nbackground:#eeeeee;"));
    } else {
        markVideo();
        ui->path->setText(AppProperty::QStr_movURL);
        ui->previewWidget->setStyleSheet(kStillPicture);
    }
}

void auxiliaryscreen::connectControls()
{
    connect(ui->picchose, &QPushButton::clicked, this, &auxiliaryscreen::slot_PIC);
    connect(ui->movchose, &QPushButton::clicked, this, &auxiliaryscreen::slot_MOV);
    connect(ui->verticalScrollBar, &QScrollBar::valueChanged, this, &auxiliaryscreen::slot_ScroolWidget);
    connect(screenTimer, &QTimer::timeout, this, &auxiliaryscreen::slot_checkScreen);
    screenTimer->start(5000);
    connect(ui->B_preview, &QPushButton::clicked, this, &auxiliaryscreen::slot_preview);
}

void auxiliaryscreen::slot_checkScreen()
{
    ui->connectText->setText(CounterScreens::count() > 1
                                 ? QStringLiteral("副屏已连接")
                                 : QStringLiteral("当前未检测到副屏（副屏连接后，系统会自动检测并启用）"));
}

void auxiliaryscreen::slot_PIC()
{
    chosenKind = 1;
    markPictures();
    slot_FileDialog();
}

void auxiliaryscreen::slot_MOV()
{
    chosenKind = 2;
    markVideo();
    slot_FileDialog();
}

QString auxiliaryscreen::askFolder()
{
    if (dialogAnswer())
        return dialogAnswer()();
    return QFileDialog::getExistingDirectory(this, QStringLiteral("打开"), QStringLiteral("."),
                                             QFileDialog::ShowDirsOnly);
}

QString auxiliaryscreen::askVideo()
{
    if (dialogAnswer())
        return dialogAnswer()();
    QFileDialog dialog(this, QStringLiteral("打开"), QStringLiteral("."),
                       QStringLiteral("Video Files (*.mp4 *.avi *.rmvb *.mkv)"));
    dialog.setWindowFlag(Qt::Dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void auxiliaryscreen::slot_FileDialog()
{
    chosenFolder.clear();
    chosenVideo.clear();
    if (chosenKind == 1) {
        chosenFolder = askFolder();
        if (!chosenFolder.isEmpty()) {
            const QVector<AdFiles::Entry> pictures = AdFiles::listPictures(chosenFolder);
            for (const AdFiles::Entry &entry : pictures)
                qDebug() << "图片广告遍历" << entry.path;
            if (pictures.isEmpty())
                chosenFolder = defaultFolder();
            ui->path->setText(chosenFolder);
            AppProperty::QStr_picURL = chosenFolder;
            AppProperty::QStr_movURL.clear();
            AppProperty::ADtype = 1;
        } else if (AppProperty::ADtype == 2) {
            chosenKind = 2;
            markVideo();
        }
    } else if (chosenKind == 2) {
        chosenVideo = askVideo();
        if (!chosenVideo.isEmpty()) {
            ui->path->setText(chosenVideo);
            AppProperty::QStr_movURL = chosenVideo;
            AppProperty::QStr_picURL.clear();
            AppProperty::ADtype = 2;
        } else if (AppProperty::ADtype == 1) {
            chosenKind = 1;
            markPictures();
        }
    }
    qDebug() << "广告设置后配置列表" << chosenKind << AppProperty::ADtype << AppProperty::QStr_picURL
             << AppProperty::QStr_movURL;

    if (AppProperty::ADtype == 1) {
        startPreview(AppProperty::QStr_picURL);
    } else {
        stopPreview();
        ui->previewWidget->setStyleSheet(kStillPicture);
    }

    if (chosenKind == 1)
        storeChoice(1, AppProperty::QStr_picURL);
    else if (chosenKind == 2)
        storeChoice(2, AppProperty::QStr_movURL);
}

void auxiliaryscreen::storeChoice(int kind, const QString &path)
{
    const QString sql = QStringLiteral("update z_ProductState set value=?,content=? where id=? and name='adpath'");
    qDebug() << "设置界面sql" << sql << kind << path;
    db.exeSQL(sql, {kind, path, contactId()});
}

void auxiliaryscreen::slot_preview()
{
    emit signal_ADchange();
    qDebug() << "广告改变" << AppProperty::ADtype << AppProperty::QStr_picURL << AppProperty::QStr_movURL;
}

void auxiliaryscreen::slot_ADdefault()
{
    chosenKind = 1;
    markPictures();
    storeChoice(1, defaultFolder());
}

void auxiliaryscreen::slot_ScroolWidget(int value)
{
    const int maximum = ui->verticalScrollBar->maximum();
    if (maximum <= 0)
        return;
    const int y = int(double(value) / maximum * (350 - ui->background->height()));
    ui->background->move(0, y);
}

void auxiliaryscreen::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = ui->verticalScrollBar;
    const int step = event->angleDelta().y() < 0 ? 20 : -20;
    bar->setValue(qBound(bar->minimum(), bar->value() + step, bar->maximum()));
    event->accept();
}
