#pragma once

#include <QStringList>
#include <QWidget>

namespace Ui { class ChoosePrinterForm; }
class QLineEdit;

// The printer picker of the print settings page: lists the spooler's printers, marks the
// one the page shows and hands the clicked one back. Laid over its parent (the page),
// which it covers so nothing underneath takes a click.
class ChoosePrinterForm : public QWidget
{
    Q_OBJECT
public:
    explicit ChoosePrinterForm(QWidget *parent);
    ~ChoosePrinterForm() override;

    QStringList listPrinters() const;
    void fillPrinterTable();

signals:
    // The pointer is valid only while the signal is delivered: receivers copy the text.
    void choosePrinter(QString *printerName);

private slots:
    void chooseItem(int row, int column);
    void on_pbclose_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::ChoosePrinterForm *ui;
    QLineEdit *m_pageName = nullptr;
};
