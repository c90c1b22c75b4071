#pragma once

#include <QList>
#include <QSignalMapper>
#include <QWidget>

class QPushButton;
class QTimer;
namespace Ui { class KeyBoard; }

// The one full on-screen keyboard of the program (kept in AppProperty::KeyBoard). Windows
// borrow it by becoming its parent. Its keys never take the focus and never write into a
// field: each key, when released, is typed through KeyInjector into whatever widget of the
// host has the focus. The hide key hides the keyboard and shows the host's "showKeyBoard"
// button again.
class KeyBoard : public QWidget
{
    Q_OBJECT

public:
    explicit KeyBoard(QWidget *parent = nullptr);
    ~KeyBoard() override;

    // Opaque light-blue key areas, for hosts whose background would show through.
    void setAreaBackground();

signals:
    void packUpKeyBoard();

private slots:
    void buttonPressed(QWidget *w);
    void buttonReleased(QWidget *w);
    void slot_getCaseState();
    void CaseSensitiveSwitch();

private:
    void loadStyleSheet();
    void switchCase();

    Ui::KeyBoard *ui;
    QSignalMapper pressMapper;
    QSignalMapper releaseMapper;
    QList<QPushButton *> keyButtons;
    QPushButton *showKeyBoardButton = nullptr;
    QTimer *caseTimer = nullptr;
    bool capsLockOn = false;
};
