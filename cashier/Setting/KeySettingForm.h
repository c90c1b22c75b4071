#pragma once

#include "AppProperty.h"
#include "SysDataDBHelper.h"

#include <QMap>
#include <QVector>
#include <QWidget>

class QPushButton;
namespace Ui { class KeySettingForm; }

// The shortcut tab of the settings window: the 22 entries of AppProperty::mykey as caption
// and key button. A click on a button starts a capture; the combination typed (Ctrl or Alt
// and a key, or a key alone; Backspace clears) is stored when the edit ends, by a click on
// another button or outside the buttons, after any clash with another entry is settled.
class KeySettingForm : public QWidget
{
    Q_OBJECT

public:
    explicit KeySettingForm(QWidget *parent);
    ~KeySettingForm() override;

    void refreshKeyTexts();
    // Ends the edit of entry index: 0 finished, 1 another entry was cleared to make room,
    // 2 the cashier chose to type again (the entry stays in edit).
    int checkClash(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private slots:
    void slot_press();
    void slot_default();

private:
    void initKeyMaps();
    void connectKeyButtons();
    void startEdit(QPushButton *target);
    void trace(const QString &what, int index);
    void notice(int kind, const QString &text);
    // Puts entry index back to what it held and its button to its name.
    void restoreEntry(int index, const AppProperty::ShortCutKey &previous);

    Ui::KeySettingForm *ui;
    QVector<QPushButton *> shortcutButtons;
    int currentIndex = -1;
    SysDataDBHelper db;
    QMap<int, QString> modifierNames;
    QMap<int, QString> keyNames;
    int modifierKind = 0;
    bool modifierPending = false;
    QString capturedName;
    int capturedKey = 0;
    int capturedModifier = 0;
    bool captureActive = false;
    QVector<AppProperty::ShortCutKey> defaultKeys;

    template <typename>
    friend struct TestSeam;
};
