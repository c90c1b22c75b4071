#pragma once

#include <QWidget>

class QLDetialForm;
class QTimer;
namespace Ui { class QuickLearningForm; class QLDetialForm; }

// The five help panels of the quick start, one at a time through a 570-pixel viewport.
class QLDetialForm : public QWidget
{
    Q_OBJECT
public:
    explicit QLDetialForm(QWidget *parent);
    ~QLDetialForm() override;
private slots:
    void on_pb_toWeb_clicked();
private:
    Ui::QLDetialForm *ui;
};

// The wizard's quick-start page: slides the strip of help panels from panel to panel,
// by itself every 15 s (after the fifth back to the first), by the arrows and by the dots.
class QuickLearningForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PanelWidth = 570;
    static constexpr int Panels = 5;
    static constexpr int SwitchMs = 15000;
    static constexpr int EffectMs = 50;

    explicit QuickLearningForm(QWidget *parent);
    ~QuickLearningForm() override;

    // One slide step from x towards target: half the way, the whole rest under 20 pixels.
    static int slideStep(int x, int target);

private slots:
    void on_pb_left_clicked();
    void on_pb_right_clicked();
    void timingSwitch();
    void switchEffect();
    void timingSwitchInit();
    void choseRadio();
    void on_lbl_radio1_clicked();
    void on_lbl_radio2_clicked();
    void on_lbl_radio3_clicked();
    void on_lbl_radio4_clicked();
    void on_lbl_radio5_clicked();

private:
    void jumpTo(int panel);

    Ui::QuickLearningForm *ui;
    QLDetialForm *detailForm;
    QTimer *switchTimer;
    QTimer *effectTimer;
    int currentPage = 1;
    int targetX = 0;

    template <typename>
    friend struct TestSeam;
};
