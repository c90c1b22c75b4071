#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class UpdatePasswordForm;
}

// The logged-in employee's password change, over the settings panel. The old and new
// password are checked here, the change itself is the back office's (a direct request to
// the password address with the login token).
class UpdatePasswordForm : public QWidget
{
    Q_OBJECT

public:
    explicit UpdatePasswordForm(QWidget *parent = nullptr);
    ~UpdatePasswordForm() override;

    // The first local rule the two (already trimmed) passwords break: its message and the
    // field to focus; an empty message when both pass.
    struct RuleFailure {
        QString message;
        QString field;
    };
    static RuleFailure firstBrokenRule(const QString &oldPassword, const QString &newPassword);

    bool checkPasswords(const QString &oldPassword, const QString &newPassword);
    void UpdatePassword(const QString &oldPassword, const QString &newPassword);

    bool oldPasswordHidden = false;
    bool newPasswordHidden = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pb_OK_clicked();
    void on_pb_Cancel_clicked();
    void on_pb_hideoldpwd_clicked();
    void on_pb_hidenewpwd_clicked();
    void on_pbclose_clicked();

private:
    QWidget *noticeParent() const;
    void applyReveal(bool hidden, class QLineEdit *field, class QPushButton *button);

    Ui::UpdatePasswordForm *ui;
};
