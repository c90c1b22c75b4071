#pragma once

#include <QWidget>

class QLabel;

// Busy box: a small frameless panel with a text, laid over the active window.
class LoadingForm : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingForm(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_label;
};
