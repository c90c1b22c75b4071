#pragma once

#include <QPointer>
#include <QWidget>

namespace Ui {
class OtherScreenForm;
}
class QTimer;
class admov;
class adpic;

// The window that fills the customer's monitor in the single-store edition: the welcome
// page with the store's logo and name, giving way to advertising (pictures or a video)
// 10 s after it shows. During a sale the sale screen lies over it. The selling window
// owns it and reads and writes its three public fields.
class OtherScreenForm : public QWidget
{
    Q_OBJECT

public:
    explicit OtherScreenForm(QWidget *parent = nullptr);
    ~OtherScreenForm() override;

    // The welcome page's timer: 10 s, then advertising.
    QTimer *welcomeTimer = nullptr;
    // Advertising runs on the host.
    bool adPlaying = false;
    // The sale screen is up over the host.
    bool saleScreenShown = false;

    // A player for the current advertisement settings in place of the one running.
    void playAD();
    // Ends the advertising, whichever kind of player runs.
    void stopAD();

    // Shows the host frameless and on top over the whole of a monitor (by its index in
    // CounterScreens) without taking the keyboard from the cashier's window.
    void showOnScreen(int index);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void slot_playAD();

private:
    void startWelcomeTimer();
    void startPlayer();

    Ui::OtherScreenForm *ui;
    QPointer<admov> videoPlayer;
    QPointer<adpic> picturePlayer;
    // The window that keeps the keyboard while the host is up.
    QPointer<QWidget> cashierWindow;

    template <typename>
    friend struct TestSeam;
};
