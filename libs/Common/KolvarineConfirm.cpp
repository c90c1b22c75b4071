#include "KolvarineConfirm.h"

#include "DialogDriver.h"
#include "QuestionText.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

KolvarineConfirm::KolvarineConfirm(const QString &text, const QString &okText, const QString &cancelText,
                                   QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("KolvarineConfirm"));
    setMinimumSize(380, 190);
    setStyleSheet(QStringLiteral(
        "#KolvarineConfirm{background:white;border:1px solid #c9c9c9;}"
        "QLabel{font:16px;color:#333333;}"
        "QPushButton{min-width:100px;min-height:36px;font:16px;border-radius:4px;}"
        "#confirm_btn{color:white;background:#337cc9;border:none;}"
        "#cancel_btn{color:#333333;background:#f2f2f2;border:1px solid #c9c9c9;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("confirm_text"));
    label->setAlignment(Qt::AlignCenter);
    QuestionText::fit(label, text);
    layout->addWidget(label, 1);
    auto *ok = new QPushButton(okText.isEmpty() ? QStringLiteral("确 定") : okText, this);
    ok->setObjectName(QStringLiteral("confirm_btn"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(cancelText.isEmpty() ? QStringLiteral("取 消") : cancelText, this);
    cancel->setObjectName(QStringLiteral("cancel_btn"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addSpacing(20);
    row->addWidget(cancel);
    row->addStretch();
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] {
        emit ok_sig();
        done(QDialog::Accepted);
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        emit cancel_sig();
        done(QDialog::Rejected);
    });
}

void KolvarineConfirm::reject()
{
    // Escape or closing the box: neither button.
    emit close_sig();
    QDialog::reject();
}

void KolvarineConfirm::makeSecondButtonDefault()
{
    auto *ok = findChild<QPushButton *>(QStringLiteral("confirm_btn"));
    auto *cancel = findChild<QPushButton *>(QStringLiteral("cancel_btn"));
    ok->setDefault(false);
    cancel->setDefault(true);
    // The button Return answers is the one that stands out. (Polished first, or buttons
    // whose looks the layout already worked out would keep them.)
    ensurePolished();
    setStyleSheet(styleSheet()
                  + QStringLiteral("#confirm_btn{color:#333333;background:#f2f2f2;border:1px solid #c9c9c9;}"
                                   "#cancel_btn{color:white;background:#337cc9;border:none;}"));
}

void KolvarineConfirm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    auto *cancel = findChild<QPushButton *>(QStringLiteral("cancel_btn"));
    DialogDriver::takeKeyboard(this, cancel->isDefault() ? cancel : findChild<QPushButton *>(QStringLiteral("confirm_btn")));
}

void KolvarineConfirm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    DialogDriver::giveKeyboardBack(this);
}
