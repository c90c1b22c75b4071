#pragma once

#include <QDialog>

// The question box behind Common::confirm and Common::confirm4class. Its first button is
// the push button "confirm_btn", the second "cancel_btn"; closing emits close_sig.
class KolvarineConfirm : public QDialog
{
    Q_OBJECT
public:
    KolvarineConfirm(const QString &text, const QString &okText, const QString &cancelText,
                     QWidget *parent = nullptr);

    // The second button becomes the default: it takes the keys when the box shows, and
    // Return (or Space) answers it, as Escape does. Call before the box is shown.
    void makeSecondButtonDefault();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

signals:
    void ok_sig();
    void cancel_sig();
    void close_sig();

protected:
    void reject() override;
};
