#include "KeyBoard/NumberKeyboard.h"
#include "ui_NumberKeyboard.h"

#include "AppProperty.h"
#include "Common.h"
#include "KeyBoard/KeyInjector.h"
#include "MainControl.h"
#include "Popup.h"
#include "StringUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QtDebug>

namespace {

const char *const kCodeProperty = "keyboardCode";

QString switchStyle(bool open)
{
    return open ? QStringLiteral("border: 0px;background: url(:/images/resource/images/open.png) center no-repeat;")
                : QStringLiteral("border: 0px;background: url(:/images/resource/images/close.png) center no-repeat;");
}

} // namespace

// The key sheet, the edition sheets and the switch pictures are compiled in; naming the
// resource here links it wherever the keypad is, also from a static archive.
static void initKeypadResources()
{
    static const bool done = [] { Q_INIT_RESOURCE(resources_keyboard); return true; }();
    Q_UNUSED(done)
}

NumberKeyboard::NumberKeyboard(QWidget *parent)
    : QWidget(parent), ui(new Ui::NumberKeyboard)
{
    initKeypadResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);
    ui->mainForm->setAttribute(Qt::WA_StyledBackground, true);

    const QSize area = parent ? parent->size() : size();
    setFixedSize(area);
    ui->mainForm->setFixedSize(area);
    loadStyleSheet();
    fitTo(area.width(), area.height(), ui->mainWidget->height());

    mappedKeys = {ui->Number_1, ui->Number_2, ui->Number_3, ui->Number_4,
                  ui->Number_5, ui->Number_6, ui->Number_7, ui->Number_8,
                  ui->Number_9, ui->Number_0, ui->Number_del, ui->Number_point};
    for (QPushButton *key : qAsConst(mappedKeys)) {
        pressMapper.setMapping(key, key);
        releaseMapper.setMapping(key, key);
        connect(key, &QPushButton::pressed, &pressMapper, QOverload<>::of(&QSignalMapper::map));
        connect(key, &QPushButton::released, &releaseMapper, QOverload<>::of(&QSignalMapper::map));
    }
    connect(&pressMapper, &QSignalMapper::mappedWidget, this, &NumberKeyboard::buttonPressed);
    connect(&releaseMapper, &QSignalMapper::mappedWidget, this, &NumberKeyboard::buttonReleased);

    // The host loads the store's setting after building the keypad, so the switch is drawn
    // from the program-wide value each time the keypad shows, never from a guess made here.
    showSwitch();

    connect(ui->close, &QPushButton::clicked, this, &NumberKeyboard::close);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &NumberKeyboard::close);
}

NumberKeyboard::~NumberKeyboard()
{
    delete ui;
}

void NumberKeyboard::setTitle(const QString &title)
{
    ui->numberKeyBoardTitle->setText(title);
}

void NumberKeyboard::resizeToParent(QWidget *parent)
{
    if (!parent)
        return;
    setFixedSize(parent->size());
    ui->mainForm->setFixedSize(parent->size());
    fitTo(parent->width(), parent->height(), 470);
}

void NumberKeyboard::fitTo(int width, int height, int panelHeight)
{
    setGeometry(0, 0, width, height);
    ui->mainForm->setGeometry(0, 0, width, height);
    ui->mainWidget->move(int((width - ui->mainWidget->width()) * 0.5),
                         int((height - panelHeight) * 0.5));
}

void NumberKeyboard::loadStyleSheet()
{
    QFile file(QStringLiteral(":/qss/resource/qss/keyboard/key.qss"));
    if (file.open(QFile::ReadOnly)) {
        const QString keySheet = QString::fromUtf8(file.readAll());
        for (QPushButton *key : {ui->Number_1, ui->Number_2, ui->Number_3, ui->Number_4,
                                 ui->Number_5, ui->Number_6, ui->Number_7, ui->Number_8,
                                 ui->Number_9, ui->Number_0, ui->Number_point})
            key->setStyleSheet(keySheet);
        file.close();
    }

    const QString sheet = Popup::editionStyleSheet(QStringLiteral("keyboard"),
                                                   QStringLiteral("打开样式表失败，软件将关闭"));
    if (sheet.isEmpty())
        return;
    for (QWidget *w : {static_cast<QWidget *>(ui->TitleWidget1), static_cast<QWidget *>(ui->TitleWidget2),
                       static_cast<QWidget *>(ui->close), static_cast<QWidget *>(ui->NumberLineEdit),
                       static_cast<QWidget *>(ui->btn_cancel)})
        w->setStyleSheet(sheet);
    ui->TitleWidget1->setAttribute(Qt::WA_StyledBackground, true);
    ui->TitleWidget2->setAttribute(Qt::WA_StyledBackground, true);
}

void NumberKeyboard::mousePressEvent(QMouseEvent *)
{
    // Swallowed: a touch on the veil or the panel never reaches the window underneath.
}

void NumberKeyboard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        on_pushButton_clicked();
        break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        on_Number_confirm_clicked();
        break;
    default:
        break;
    }
    // Nothing typed into the keypad goes on to the host (its shortcut keys included).
    event->accept();
}

void NumberKeyboard::buttonPressed(QWidget *)
{
}

void NumberKeyboard::buttonReleased(QWidget *w)
{
    KeyInjector::sendVirtualKey(w->property(kCodeProperty).toInt());
}

void NumberKeyboard::on_Number_confirm_clicked()
{
    const QString text = ui->NumberLineEdit->text();
    emit inputMessage(text);
    ui->NumberLineEdit->setText(QString());
    Common::clearLineEditValidator(ui->NumberLineEdit);
    hide();
}

void NumberKeyboard::on_pushButton_clicked()
{
    QWidget *host = parentWidget();
    const QString scanField = host && host == AppProperty::MainWin ? QStringLiteral("scanBarcode")
                                                                   : QStringLiteral("scanBarcodeOrBillNo");
    if (QLineEdit *field = host ? host->findChild<QLineEdit *>(scanField) : nullptr)
        field->setFocus();
    else
        qWarning() << "NumberKeyboard: the host has no scan field" << scanField;
    ui->NumberLineEdit->setText(QString());
    Common::clearLineEditValidator(ui->NumberLineEdit);
    close();
}

void NumberKeyboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showSwitch();
}

void NumberKeyboard::showSwitch()
{
    ui->openBoard->setStyleSheet(switchStyle(AppProperty::defaultOpenNumberKeyBpard != 0));
}

void NumberKeyboard::on_openBoard_clicked()
{
    // A press flips the value the hosts follow, whatever the switch showed or was pressed
    // before; the picture flips at once while the save runs, and a save that fails puts it
    // back to that value.
    if (saving)
        return;
    saving = true;
    const int value = AppProperty::defaultOpenNumberKeyBpard != 0 ? 0 : 1;
    ui->openBoard->setStyleSheet(switchStyle(value != 0));

    QJsonObject request;
    request.insert(QStringLiteral("ConfigValue"), value);
    request.insert(QStringLiteral("ConfigCode"), QLatin1String(wire::OpenKeyboardSetting));
    request.insert(QStringLiteral("Id"), AppProperty::OpenKeyboardId);
    const QJsonObject reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        wire::request::SaveSysConfig, StringUtil::QJsonToQString(request)));

    // The office answers this one as text or as a JSON boolean; an empty or unreadable reply
    // is no save.
    if (!ServerReply::isTextOrBoolSuccess(reply)) {
        qDebug().noquote() << QStringLiteral("设置数字键盘是否默认显示失败") + reply.value(QStringLiteral("Message")).toString();
        Common::banner(3, QStringLiteral("设置失败"), this);
    } else {
        AppProperty::defaultOpenNumberKeyBpard = value;
    }
    showSwitch();
    saving = false;
    ui->NumberLineEdit->setFocus();
}
