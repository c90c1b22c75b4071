#pragma once

#include "SysDataDBHelper.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class adpic;
class QTimer;
namespace Ui { class auxiliaryscreen; }

// The second-screen tab of the settings window: whether a second monitor is there, the
// choice between a picture folder and a video file for the customer display's advertising
// (kept in AppProperty and in the store's 'adpath' row), a small preview, and a request to
// replay the advertising on the second monitor.
class auxiliaryscreen : public QWidget
{
    Q_OBJECT

public:
    explicit auxiliaryscreen(QWidget *parent);
    ~auxiliaryscreen() override;

signals:
    // The preview button: the advertising is to be replayed on the second monitor.
    void signal_ADchange();

public slots:
    // Back to the default picture folder in the stored row.
    void slot_ADdefault();

protected:
    void wheelEvent(QWheelEvent *event) override;

private slots:
    void slot_PIC();
    void slot_MOV();
    void slot_FileDialog();
    void slot_preview();
    void slot_checkScreen();
    void slot_ScroolWidget(int value);

private:
    void showCurrentAd();
    void connectControls();
    void markPictures();
    void markVideo();
    // Runs the slideshow of the folder in the preview box; nothing for a folder without
    // pictures.
    void startPreview(const QString &folder);
    void stopPreview();
    void storeChoice(int kind, const QString &path);
    // The dialogs, which tests answer instead (an empty answer is a cancel).
    QString askFolder();
    QString askVideo();
    static std::function<QString()> &dialogAnswer();

    Ui::auxiliaryscreen *ui;
    SysDataDBHelper db;
    QPointer<adpic> preview;
    int chosenKind = 0;
    QTimer *screenTimer;
    QString chosenFolder;
    QString chosenVideo;
    QString picOnSheet;
    QString picOffSheet;
    QString movOnSheet;
    QString movOffSheet;

    template <typename>
    friend struct TestSeam;
};
