#pragma once

#include <QWidget>

class QStandardItemModel;
namespace Ui { class ShortCutsForm; }

// The list of the 22 shortcut keys laid over the selling window: caption and key of each
// entry of AppProperty::mykey as it stands when the page is built. Any key or the close
// button ends it; the page deletes itself and says so through formIsClose.
class ShortCutsForm : public QWidget
{
    Q_OBJECT

public:
    explicit ShortCutsForm(QWidget *parent);
    ~ShortCutsForm() override;

    // The entry shown in row (1..11) of the first (column 0) or second (column 1) table.
    static int entryAt(int table, int row);
    // The footer: how to reopen the page with the help key, empty when it has none.
    static QString footerText(const QString &helpKeyName);

signals:
    // Emitted after the page has been scheduled for deletion, while it still exists.
    void formIsClose();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pbclose_clicked();

private:
    void initTables();
    void fillKeyTables();
    void closePage();

    Ui::ShortCutsForm *ui;
    QStandardItemModel *keyModel1;
    QStandardItemModel *keyModel2;
};
