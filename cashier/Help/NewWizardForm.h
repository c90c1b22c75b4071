#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsEffect;
class QPushButton;
namespace Ui { class NewWizardForm; }

// The beginner's help laid over the selling window: six navigation buttons over a content
// area that shows one page at a time (opening balance, quick start, help centre, after-sale
// service, web back office, mobile reports). Esc or the close button ends it, giving the
// focus back to an open shortcut help, else to the scan field.
class NewWizardForm : public QWidget
{
    Q_OBJECT

public:
    explicit NewWizardForm(QWidget *parent);
    ~NewWizardForm() override;

    int shownNav() const { return currentNav; }
    // The page opened first: the quick start when the account set is open ("1"), else the
    // opening balance.
    static int firstNav(const QString &sobState);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pb_nav_01_clicked();
    void on_pb_nav_02_clicked();
    void on_pb_nav_03_clicked();
    void on_pb_nav_04_clicked();
    void on_pb_nav_05_clicked();
    void on_pb_nav_06_clicked();
    void deleteLaterForm();
    void setNavIndex(int current);
    void on_pbclose_clicked();

private:
    void navigate(int nav);
    QPushButton *navButton(int nav) const;
    QWidget *shortcutHelp() const;

    Ui::NewWizardForm *ui;
    int currentNav = 1;
    QPointer<QWidget> initAccountPage;
    QPointer<QWidget> quickLearningPage;
    QPointer<QWidget> helpCenterPage;
    QPointer<QWidget> afterSalePage;
    QPointer<QWidget> manageWebPage;
    QPointer<QWidget> mobileReportPage;
    QString chainLeftStyle;
    QString chainRightStyle;
    QPointer<QGraphicsEffect> coveredShadow;    // the help's shadow, off while the wizard covers it
};
