#include "Setting/KeySettingForm.h"
#include "ui_KeySettingForm.h"

#include "Common.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "Setting/PageAncestors.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>

namespace {

const QString kIdleStartSheet = QStringLiteral("border:0px;background:#FFFFFF;color:rgb(158,158,158);");
const QString kIdleEndSheet = QStringLiteral("border:0px;background:none;color:rgb(158,158,158)");
const QString kSelectedSheet = QStringLiteral("border:1px solid #cccccc;background:#FFFFFF;color:#6c6c6c;");
const QString kReentrySheet = QStringLiteral("border:1px solid #000000;color:rgb(0,0,0)");
const QString kNone = QStringLiteral("无");

// Entries whose keys are used while typing a code: a combination there is slower to type.
bool warnsOnModifier(int index)
{
    return index == 0 || index == 1 || index == 2 || index == 7 || index == 8;
}

} // namespace

KeySettingForm::KeySettingForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::KeySettingForm)
{
    ui->setupUi(this);
    ui->textBrowser->hide();
    ui->KeyWidget->setFocusPolicy(Qt::NoFocus);
    ui->KeyWidget->setAttribute(Qt::WA_StyledBackground, true);
    currentIndex = -1;
    initKeyMaps();
    connectKeyButtons();
    refreshKeyTexts();
}

KeySettingForm::~KeySettingForm()
{
    delete ui;
}

void KeySettingForm::initKeyMaps()
{
    modifierKind = 0;
    modifierPending = false;
    // Key code 0 (a key the platform could not name) is no modifier: it is ignored like
    // any other unnamed key.
    modifierNames = ShortCutKeyTable::modifierNames();
    modifierNames.remove(0);
    keyNames = ShortCutKeyTable::keyNames();
    defaultKeys = ShortCutKeyTable::defaults();
}

void KeySettingForm::connectKeyButtons()
{
    shortcutButtons.clear();
    for (int i = 0; i < ShortCutKeyTable::Count; ++i) {
        auto *button = findChild<QPushButton *>(QStringLiteral("pbKey%1").arg(i, 2, 10, QLatin1Char('0')));
        Q_ASSERT(button);
        shortcutButtons.append(button);
        connect(button, &QPushButton::clicked, this, &KeySettingForm::slot_press);
    }
    connect(ui->DefaultSet, &QPushButton::clicked, this, &KeySettingForm::slot_default);
}

void KeySettingForm::refreshKeyTexts()
{
    captureActive = false;
    for (int i = 0; i < shortcutButtons.size(); ++i)
        shortcutButtons[i]->setText(ShortCutKeyTable::displayName(i));
}

void KeySettingForm::trace(const QString &what, int index)
{
    ui->textBrowser->append(QStringLiteral("%1 NO=%2 KeyName=%3").arg(what).arg(index).arg(capturedName));
    ui->textBrowser->append(QString());
}

void KeySettingForm::notice(int kind, const QString &text)
{
    // Over the settings window's backdrop: content area, panel, backdrop.
    Common::banner(kind, text, ancestorOf(this, 3));
}

void KeySettingForm::slot_press()
{
    startEdit(qobject_cast<QPushButton *>(sender()));
}

void KeySettingForm::startEdit(QPushButton *target)
{
    // Ctrl or Alt still held: the combination is half typed, so the click neither ends the
    // edit with it nor starts another one.
    if (captureActive && currentIndex != -1 && modifierPending) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    captureActive = true;
    if (currentIndex != -1) {
        const int result = checkClash(currentIndex);
        if (result == 2)
            return;
        if (result == 1)
            return;  // the edit has moved to the entry that gave up its key
    }
    capturedName = ShortCutKeyTable::unassignedName();
    capturedModifier = 0;
    capturedKey = 0;
    modifierKind = 0;
    modifierPending = false;
    for (int i = 0; i < shortcutButtons.size(); ++i) {
        QPushButton *button = shortcutButtons[i];
        if (button == target) {
            trace(QStringLiteral("slot_press"), currentIndex);
            currentIndex = i;
            button->setStyleSheet(kSelectedSheet);
            button->setToolTip(QStringLiteral("直接按键盘进行设置"));
            setFocus(Qt::OtherFocusReason);
        } else {
            button->setStyleSheet(kIdleStartSheet);
            button->setToolTip(QString());
        }
    }
}

void KeySettingForm::keyPressEvent(QKeyEvent *event)
{
    // Never on to the settings window: its arrows and Esc do not act inside the page.
    event->accept();
    if (!captureActive)
        return;
    const int key = event->key();
    if (event->modifiers() == Qt::AltModifier && key == Qt::Key_ScrollLock)
        ui->textBrowser->show();
    if (currentIndex == -1)
        return;
    QPushButton *button = shortcutButtons[currentIndex];
    if (key == Qt::Key_Backspace)
        button->setText(kNone);
    if (modifierNames.contains(key)) {
        const QString name = modifierNames.value(key);
        button->setText(name + QLatin1Char('+'));
        if (name == QLatin1String("Alt")) {
            modifierKind = 1;
            capturedModifier = Qt::AltModifier;
        } else {
            modifierKind = 2;
            capturedModifier = Qt::ControlModifier;
        }
        capturedName = name + QLatin1Char('+');
        modifierPending = true;
        return;
    }
    if (!keyNames.contains(key))
        return;
    const QString keyName = keyNames.value(key);
    if (!modifierPending) {
        button->setText(keyName);
        capturedName = keyName;
        capturedModifier = 0;
        capturedKey = key;
        return;
    }
    const QString shown = button->text();
    const int plus = shown.indexOf(QLatin1Char('+'));
    button->setText(plus < 0 ? keyName : shown.left(plus + 1) + keyName);
    capturedKey = key;
    capturedName += keyName;
    modifierPending = false;
}

void KeySettingForm::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    if (currentIndex == -1 || !modifierPending || modifierKind == 0)
        return;
    if (!modifierNames.contains(event->key()))
        return;
    shortcutButtons[currentIndex]->setText(ShortCutKeyTable::displayName(currentIndex));
    capturedName = ShortCutKeyTable::unassignedName();
    capturedModifier = 0;
    capturedKey = 0;
    modifierKind = 0;
    modifierPending = false;
}

void KeySettingForm::restoreEntry(int index, const AppProperty::ShortCutKey &previous)
{
    AppProperty::mykey[index] = previous;
    shortcutButtons[index]->setText(ShortCutKeyTable::displayName(index));
}

int KeySettingForm::checkClash(int i)
{
    trace(QStringLiteral("CheckClash"), i);
    QPushButton *button = shortcutButtons[i];
    const AppProperty::ShortCutKey previous = AppProperty::mykey.value(i);

    if (button->text() == previous.name) {
        button->setText(ShortCutKeyTable::displayName(i));
        button->setStyleSheet(kIdleEndSheet);
        return 0;
    }

    if (button->text() == kNone) {
        button->setStyleSheet(kIdleEndSheet);
        AppProperty::mykey[i] = {0, 0, ShortCutKeyTable::unassignedName()};
        if (!ShortCutKeyTable::storeUnassigned(db, i)) {
            restoreEntry(i, previous);
            notice(3, QStringLiteral("修改失败"));
        }
        return 0;
    }

    int clash = -1;
    for (int j = 0; j < AppProperty::mykey.size(); ++j) {
        if (j != i && AppProperty::mykey.at(j).name == capturedName
            && capturedName != ShortCutKeyTable::unassignedName()) {
            clash = j;
            break;
        }
    }

    if (clash != -1) {
        if (Common::confirm(QStringLiteral("当前快捷键与已有快捷键重复，是否重新输入？"), QStringLiteral("替换"),
                            QStringLiteral("重新输入")) != 1) {
            button->setFocus(Qt::OtherFocusReason);
            button->setText(ShortCutKeyTable::displayName(i));
            button->setStyleSheet(kReentrySheet);
            captureActive = true;
            return 2;
        }
        const int j = clash;
        const AppProperty::ShortCutKey displaced = AppProperty::mykey.value(j);
        AppProperty::mykey[j] = {0, 0, ShortCutKeyTable::unassignedName()};
        shortcutButtons[j]->setText(kNone);
        AppProperty::mykey[i] = {capturedModifier, capturedKey, capturedName};
        button->setText(capturedName);
        const bool clearedOther = ShortCutKeyTable::storeUnassigned(db, j);
        const bool stored = clearedOther && ShortCutKeyTable::storeEntry(db, i);
        captureActive = true;
        if (!stored) {
            // Both entries keep the keys they had: neither row is left half changed.
            restoreEntry(j, displaced);
            if (clearedOther)
                ShortCutKeyTable::storeEntry(db, j);
            restoreEntry(i, previous);
            button->setStyleSheet(kIdleEndSheet);
            notice(3, QStringLiteral("修改失败"));
            return 0;
        }
        notice(1, QStringLiteral("修改成功"));
        currentIndex = j;
        shortcutButtons[j]->setFocus(Qt::OtherFocusReason);
        startEdit(shortcutButtons[j]);
        return 1;
    }

    AppProperty::mykey[i] = {capturedModifier, capturedKey, capturedName};
    if (capturedModifier != 0 && warnsOnModifier(i))
        Common::alert(QStringLiteral("友情提示：修改该组合快捷键可能会导致操作体验性降低"));
    button->setText(ShortCutKeyTable::displayName(capturedName));
    if (!ShortCutKeyTable::storeEntry(db, i)) {
        restoreEntry(i, previous);
        notice(3, QStringLiteral("修改失败"));
        return 0;
    }
    notice(1, QStringLiteral("修改成功"));
    return 0;
}

void KeySettingForm::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (modifierPending)
        return;
    captureActive = false;
    if (currentIndex == -1)
        return;
    trace(QStringLiteral("out pushbutton"), currentIndex);
    shortcutButtons[currentIndex]->setStyleSheet(kIdleEndSheet);
    checkClash(currentIndex);
}

void KeySettingForm::slot_default()
{
    if (Common::confirm(QStringLiteral("您是否要将所有快捷键恢复成系统默认值？"), QStringLiteral("是"),
                        QStringLiteral("否")) != 1)
        return;
    bool allStored = true;
    for (int i = 0; i < ShortCutKeyTable::Count && i < defaultKeys.size(); ++i) {
        if (AppProperty::mykey.value(i).name == defaultKeys.at(i).name)
            continue;
        // The entry takes its default only with its row: table and rows never disagree.
        if (ShortCutKeyTable::storeRowText(db, i, ShortCutKeyTable::rowText(defaultKeys.at(i))))
            AppProperty::mykey[i] = defaultKeys.at(i);
        else
            allStored = false;
    }
    refreshKeyTexts();
    if (allStored)
        notice(1, QStringLiteral("快捷键已还原为系统默认值"));
    else
        notice(3, QStringLiteral("快捷键还原失败"));
}
