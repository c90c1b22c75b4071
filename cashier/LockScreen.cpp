#include "LockScreen.h"
#include "ui_LockScreen.h"

#include "AppProperty.h"
#include "Common.h"
#include "PasswordHash.h"
#include "Popup.h"

#include <QDebug>
#include <QKeyEvent>

LockScreen::LockScreen(QWidget *parent) : QWidget(parent), ui(new Ui::LockScreen)
{
    ui->setupUi(this);
    const QSize area = parent ? parent->size() : size();
    resize(area);
    ui->coverBg->resize(area);
    ui->operatArea->move((area.width() - 360) / 2, (area.height() - 200) / 3);
    // The keyboard button goes with the panel, centred under it: in a corner of the cover it
    // lay over the selling window's own controls (the whole-bill discount's caption).
    ui->showKeyBoard->move((area.width() - ui->showKeyBoard->width()) / 2, ui->operatArea->y() + 200 + 24);
    // The unlock button in the edition's colour. An unreadable sheet leaves the form's look:
    // the lock is no place to end the program.
    const QString sheet = Popup::editionStyleSheet(QStringLiteral("lockscreen"));
    if (!sheet.isEmpty())
        ui->unlock->setStyleSheet(sheet);

    ui->lockPassword->setFocus();
    ui->lockPassword->installEventFilter(this);

    if (AppProperty::isDemoUser) {
        ui->lockPassword->setPlaceholderText(QStringLiteral("演示账号请直接点击解锁"));
        ui->lockPassword->setReadOnly(true);
    }
    qDebug() << Q_FUNC_INFO << __FILE__ << __LINE__ << "锁屏界面加载成功";
}

LockScreen::~LockScreen()
{
    delete ui;
}

bool LockScreen::passwordMatches(const QString &typed)
{
    // The employee login keeps a salted hash of the password, never the text itself.
    return PasswordHash::matches(typed, AppProperty::Password);
}

void LockScreen::unlockNow()
{
    // The shared keyboard is detached (and so hidden) first: it outlives the overlay.
    Popup::returnKeyBoard(this);
    deleteLater();
}

void LockScreen::on_unlock_clicked()
{
    if (AppProperty::isDemoUser) {
        unlockNow();
        return;
    }
    const QString typed = ui->lockPassword->text();
    if (typed.isEmpty()) {
        Common::banner(2, QStringLiteral("请输入登录密码"), this);
    } else if (passwordMatches(typed)) {
        unlockNow();
        return;
    } else {
        ui->lockPassword->clear();
        Common::banner(2, QStringLiteral("密码错误"), this);
    }
    ui->lockPassword->setFocus();
}

void LockScreen::on_showKeyBoard_clicked()
{
    Popup::borrowKeyBoard(this);
}

bool LockScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lockPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            on_unlock_clicked();
    }
    return false;
}

void LockScreen::keyPressEvent(QKeyEvent *)
{
    // Keys that reach the overlay itself go no further (the selling window stays locked).
}
