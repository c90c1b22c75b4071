#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QWidget;

// The one rule for the keyboard under the windows laid over a host window (the selling
// window): when such a window hides or goes while it holds the keys, the keys go back to
// the host's scan field, so the next scan, F-key or shortcut is not lost on a hidden
// window, a deleted one or a button the focus chain happened to reach. A window laid over
// another that stays open (the wizard over the shortcut help) gives that one the keys.
//
// The host installs it once, after its own widgets are built: every widget child added to
// the host later is a window laid over it.
class FocusKeeper : public QObject
{
    Q_OBJECT

public:
    // The keeper of host (made on the first call; a second call returns the same keeper).
    // fieldName names the host's line edit that takes the keys back.
    static FocusKeeper *install(QWidget *host, const QString &fieldName = QStringLiteral("scanBarcode"));

    QLineEdit *field() const { return scanField; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusKeeper(QWidget *host, const QString &fieldName);
    void watch(QObject *child);
    void giveBackLater();
    void giveBack();
    QWidget *topOverlay() const;
    bool holdsFocus(QWidget *overlay) const;

    QWidget *host;
    QPointer<QLineEdit> scanField;
    QSet<QObject *> ownChildren;
    bool pending = false;
};
