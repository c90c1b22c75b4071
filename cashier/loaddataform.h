#pragma once

#include "SynchronousData.h"
#include "SysDataDBHelper.h"
#include "TestSeam.h"

#include <QPointer>

#include <QJsonObject>
#include <QWidget>

namespace Ui {
class LoadDataForm;
}
class QGraphicsOpacityEffect;
class QTimer;

// The splash after a merchant-account login: runs the store's data synchronisation,
// shows its progress and status, rotates three banners, and at the end hands over to a
// new login window (employee login on success, account login with the failure message
// otherwise). Offline, it hands back at once from inside the constructor.
class LoadDataForm : public QWidget
{
    Q_OBJECT

public:
    // loginData (the login reply's "Data") is accepted and not used.
    explicit LoadDataForm(QJsonObject loginData, QWidget *parent = nullptr);
    ~LoadDataForm() override;


private slots:
    void timerUpProcess();
    void timeUpTipWord();
    void timerUpPic();
    void timerPicFade();
    void on_pb_minimize_clicked();

private:
    template <typename>
    friend struct TestSeam;

    void initForm();
    void startSynchronisation();
    void handOver(int showSyncFailure);
    QString bannerStyle(int index) const;

    Ui::LoadDataForm *ui = nullptr;
    QTimer *processTimer = nullptr;
    QTimer *tipTimer = nullptr;
    QTimer *pictureTimer = nullptr;
    QTimer *fadeTimer = nullptr;
    QPointer<SynchronousData> syncThread;
    int pictureIndex = 1;
    float fadeOpacity = 0.3f;
    QGraphicsOpacityEffect *opacityEffect = nullptr;
    bool handedOver = false;
};
