#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class InitAccountForm;
class HelpCenterForm;
class AfterSaleServiceForm;
class ManageWebForm;
class MobileReportForm;
}

// The beginner's help pages the first-run wizard shows one at a time in its content area:
// a picture, a short text and, on three of them, a button that opens a web page and then
// minimises the selling window.
namespace HelpPages {

// The support contacts and the mobile-report picture, from cashier.ini beside the program
// (group [Help]); neutral defaults that an installation replaces.
struct Contacts {
    QString telephone;
    QString qq;
    QString email;
    QString website;
    QString mobileReportPicture;  // a picture file or resource
};
Contacts contacts();

// The web back office's entry page, and the help centre of the edition.
QString backOfficeAddress();
QString helpCentreAddress(bool chain);
// Opens the address and minimises the selling window (the wizard's parent).
void openAndMinimise(const QString &address, QWidget *page);

} // namespace HelpPages

class InitAccountForm : public QWidget
{
    Q_OBJECT
public:
    explicit InitAccountForm(QWidget *parent);
    ~InitAccountForm() override;
private slots:
    void on_pb_toweb_clicked();
private:
    void showAccountOpened();
    Ui::InitAccountForm *ui;
};

class HelpCenterForm : public QWidget
{
    Q_OBJECT
public:
    explicit HelpCenterForm(QWidget *parent);
    ~HelpCenterForm() override;
private slots:
    void on_pb_prouctweb_clicked();
private:
    Ui::HelpCenterForm *ui;
};

class AfterSaleServiceForm : public QWidget
{
    Q_OBJECT
public:
    explicit AfterSaleServiceForm(QWidget *parent);
    ~AfterSaleServiceForm() override;
private:
    Ui::AfterSaleServiceForm *ui;
};

class ManageWebForm : public QWidget
{
    Q_OBJECT
public:
    explicit ManageWebForm(QWidget *parent);
    ~ManageWebForm() override;
private slots:
    void on_pb_toweb_clicked();
private:
    Ui::ManageWebForm *ui;
};

class MobileReportForm : public QWidget
{
    Q_OBJECT
public:
    explicit MobileReportForm(QWidget *parent);
    ~MobileReportForm() override;
private:
    Ui::MobileReportForm *ui;
};
