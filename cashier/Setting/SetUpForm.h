#pragma once

#include "SysDataDBHelper.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class LoadingForm;
class QPushButton;
class QTimer;
namespace Ui { class SetUpForm; }

// The settings window laid over the selling window: a tab bar over the pages of the other
// parts (shortcut keys, print settings, second screen in the single-store edition, account,
// local-data clearing, about), one page at a time in "wid_main", and a bottom button that
// opens the web back office, or on the clearing tab clears the local data. Up and Down step
// through the tabs, Esc closes.
class SetUpForm : public QWidget
{
    Q_OBJECT

public:
    enum Tab { KeyTab = 1, PrintTab, ScreenTab, AccountTab, ClearTab, AboutTab };

    // startTab 3 opens the account tab, any other value the shortcut-key tab.
    SetUpForm(int startTab, QWidget *parent);
    ~SetUpForm() override;

    int shownTab() const { return currentTab; }
    // The tab Down (forward) or Up from tab goes to, the hidden second-screen tab skipped
    // in the chain-store edition.
    static int neighbourTab(int tab, bool forward, bool chain);

signals:
    void keyBoardIsShow();
    void keyBoardIsHide();
    void signal_close();
    void signal_adchange2sale(int type, QJsonObject data);
    void signal_closeSaleTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void showKeySetting();
    void showPrintSetting();
    void showAccountMan();
    void showAboutUs();
    void showScreen();
    void showClearData();
    void on_btnback_clicked();
    void on_showKeyBoard_clicked();
    void on_pushButton_clicked();
    void packUpKeyBoardEvent();
    void slot_adchange();
    void slot_dataSynchronousOver();
    void clearLocalData();

private:
    void showTab(int tab);
    void stepTab(bool forward);
    void restyleBar();
    QPushButton *tabButton(int tab) const;
    QWidget *tabBackground(int tab) const;
    // Takes the shared keyboard back from wherever this window put it.
    void takeKeyBoardBack();
    // The clearing, after the cashier confirmed (clearing the local data).
    void startClearing();
    void scheduleClearing();

    Ui::SetUpForm *ui;
    int currentTab = KeyTab;
    QString accentColor;
    QPointer<QWidget> page;
    QTimer *syncPollTimer = nullptr;
    QPointer<LoadingForm> busyBox;
    SysDataDBHelper loginDb;
    bool clearingStarted = false;

    template <typename>
    friend struct TestSeam;
};
