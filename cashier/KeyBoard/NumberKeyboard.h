#pragma once

#include <QList>
#include <QSignalMapper>
#include <QWidget>

class QPushButton;
namespace Ui { class NumberKeyboard; }

// The numeric keypad a window lays over itself for digits on a touch screen: a dark veil
// over the whole host with a small panel holding a title, the entry line "NumberLineEdit",
// twelve keys and a confirm key. The host creates it once as its child, shows it on
// demand, focuses "NumberLineEdit", installs the input limit its target field needs and
// takes the confirmed text through inputMessage.
//
// The keys never take the focus and never write into the line themselves: each key, when
// released, is typed through KeyInjector into the focused widget, which is the entry line,
// so the host's input limit applies as to real typing.
class NumberKeyboard : public QWidget
{
    Q_OBJECT

public:
    explicit NumberKeyboard(QWidget *parent = nullptr);
    ~NumberKeyboard() override;

    void setTitle(const QString &title);
    // Covers the host's current area again, the panel in its middle.
    void resizeToParent(QWidget *parent);

signals:
    // The entry line's text as typed, possibly empty.
    void inputMessage(QString text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void buttonPressed(QWidget *w);
    void buttonReleased(QWidget *w);
    void on_openBoard_clicked();
    void on_Number_confirm_clicked();

private:
    // The cancel, reached only by Escape. Not a slot: no widget is named "pushButton", and
    // as a slot of that name it would only earn a warning at every construction.
    void on_pushButton_clicked();
    void loadStyleSheet();
    void fitTo(int width, int height, int panelHeight);
    void showSwitch();

    Ui::NumberKeyboard *ui;
    QSignalMapper pressMapper;
    QSignalMapper releaseMapper;
    QList<QPushButton *> mappedKeys;
    bool saving = false;
};
