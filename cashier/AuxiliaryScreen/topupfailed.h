#pragma once

#include <QWidget>

namespace Ui {
class topupfailed;
}
class QTimer;

// The notice that a member top-up failed. Signals every 3 s for as long as it lives; the
// sale screen deletes it on the first.
class topupfailed : public QWidget
{
    Q_OBJECT

public:
    explicit topupfailed(QWidget *parent);
    ~topupfailed() override;

signals:
    void signal_timeout();

private slots:
    void slot_timeout();

private:
    Ui::topupfailed *ui;
    QTimer *timer = nullptr;

    template <typename>
    friend struct TestSeam;
};
