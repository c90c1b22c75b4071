#pragma once

#include <QDialog>

class QLabel;

// The message box behind Common::alert and Common::alert4class.
class KolvarineAlert : public QDialog
{
    Q_OBJECT
public:
    explicit KolvarineAlert(const QString &text, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

signals:
    void ok_sig();

private:
    QLabel *m_text;
};
