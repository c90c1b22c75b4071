#include "KeyBoard/KeyBoard.h"
#include "ui_KeyBoard.h"

#include "KeyBoard/KeyInjector.h"
#include "StringUtil.h"

#include <QFile>
#include <QGraphicsEffect>
#include <QPushButton>
#include <QTimer>
#include <QtDebug>

namespace {

// The keys that type a shifted character, with the key they are typed with.
int shiftedKeyOf(int code)
{
    switch (code) {
    case 1002: return KeyInjector::VkOem2;   // ?
    case 1003: return KeyInjector::VkOem7;   // "
    case 1004: return KeyInjector::VkOem1;   // :
    case 1007: return 0x30;                  // )
    case 1008: return 0x39;                  // (
    case 1009: return 0x38;                  // *
    case 1010: return 0x35;                  // %
    case 1011: return 0x34;                  // $
    case 1012: return 0x33;                  // #
    case 1013: return 0x32;                  // @
    case 1014: return 0x31;                  // !
    default: return 0;
    }
}

const char *const kCodeProperty = "keyboardCode";
const char *const kCaseProperty = "upperOrLower";

} // namespace

// The pictures and the key sheet are compiled in; naming the resource here makes sure it
// is linked wherever the keyboard is, also from a static archive.
static void initKeyBoardResources()
{
    static const bool done = [] { Q_INIT_RESOURCE(resources_keyboard); return true; }();
    Q_UNUSED(done)
}

KeyBoard::KeyBoard(QWidget *parent)
    : QWidget(parent), ui(new Ui::KeyBoard)
{
    initKeyBoardResources();
    ui->setupUi(this);
    // A plain QWidget subclass paints its style-sheet background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);

    keyButtons = findChildren<QPushButton *>();
    for (QPushButton *key : qAsConst(keyButtons)) {
        pressMapper.setMapping(key, key);
        releaseMapper.setMapping(key, key);
        connect(key, &QPushButton::pressed, &pressMapper, QOverload<>::of(&QSignalMapper::map));
        connect(key, &QPushButton::released, &releaseMapper, QOverload<>::of(&QSignalMapper::map));
        key->setGraphicsEffect(StringUtil::createQGDSE(3, QStringLiteral("#6775a7"), 8));
    }
    connect(&pressMapper, &QSignalMapper::mappedWidget, this, &KeyBoard::buttonPressed);
    connect(&releaseMapper, &QSignalMapper::mappedWidget, this, &KeyBoard::buttonReleased);

    loadStyleSheet();
    capsLockOn = false;

    caseTimer = new QTimer(this);
    connect(caseTimer, &QTimer::timeout, this, &KeyBoard::slot_getCaseState);
    caseTimer->start(1000);
}

KeyBoard::~KeyBoard()
{
    delete ui;
}

void KeyBoard::setAreaBackground()
{
    const QString sheet = QStringLiteral("background:#bed8ed;border:0px;");
    ui->charArea->setStyleSheet(sheet);
    ui->numberArea->setStyleSheet(sheet);
}

void KeyBoard::loadStyleSheet()
{
    QFile file(QStringLiteral(":/qss/resource/qss/keyboard/keyboard.qss"));
    file.open(QFile::ReadOnly);
    const QString sheet = QString::fromUtf8(file.readAll());
    file.close();

    const QList<QPushButton *> ownLook = {ui->pushButton_delete, ui->pushButton_tab,
                                          ui->pushButton_upper, ui->pushButton_hide,
                                          ui->pushButton_zh_cn, ui->pushButton_confirm};
    for (QPushButton *key : qAsConst(keyButtons))
        if (!ownLook.contains(key))
            key->setStyleSheet(sheet);
}

void KeyBoard::buttonPressed(QWidget *w)
{
    if (QGraphicsEffect *shadow = w->graphicsEffect())
        shadow->setEnabled(false);
}

void KeyBoard::buttonReleased(QWidget *w)
{
    if (QGraphicsEffect *shadow = w->graphicsEffect())
        shadow->setEnabled(true);

    const int code = w->property(kCodeProperty).toInt();
    switch (code) {
    case KeyInjector::VkCapital:
        switchCase();
        capsLockOn = !capsLockOn;
        KeyInjector::sendVirtualKey(KeyInjector::VkCapital);
        break;
    case 1000:
        // The chord that switches the input method.
        KeyInjector::keyDown(KeyInjector::VkShift);
        KeyInjector::keyDown(KeyInjector::VkControl);
        KeyInjector::keyUp(KeyInjector::VkShift);
        KeyInjector::keyUp(KeyInjector::VkControl);
        break;
    case 1001:
        hide();
        showKeyBoardButton = parentWidget()
            ? parentWidget()->findChild<QPushButton *>(QStringLiteral("showKeyBoard"),
                                                        Qt::FindChildrenRecursively)
            : nullptr;
        if (showKeyBoardButton)
            showKeyBoardButton->show();
        emit packUpKeyBoard();
        break;
    default:
        if (const int shifted = shiftedKeyOf(code))
            KeyInjector::sendShifted(shifted);
        else
            KeyInjector::sendVirtualKey(code);
        break;
    }
}

void KeyBoard::slot_getCaseState()
{
    const bool on = KeyInjector::capsLock();
    if (on && !capsLockOn) {
        capsLockOn = true;
        switchCase();
    } else if (!on && capsLockOn) {
        capsLockOn = false;
        switchCase();
    }
}

void KeyBoard::CaseSensitiveSwitch()
{
    qDebug() << "KeyBoard::CaseSensitiveSwitch";
    capsLockOn = !capsLockOn;
    switchCase();
}

void KeyBoard::switchCase()
{
    const int old = ui->pushButton_upper->property(kCaseProperty).toInt();
    if (old == 0) {
        ui->pushButton_upper->setText(QStringLiteral("大写"));
        ui->pushButton_upper->setProperty(kCaseProperty, 1);
    } else {
        ui->pushButton_upper->setText(QStringLiteral("小写"));
        ui->pushButton_upper->setProperty(kCaseProperty, 0);
    }
    for (QPushButton *key : qAsConst(keyButtons)) {
        const int code = key->property(kCodeProperty).toInt();
        if (code < 'A' || code > 'Z')
            continue;
        key->setText(old == 0 ? key->text().toLower() : key->text().toUpper());
    }
}
