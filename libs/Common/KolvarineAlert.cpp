#include "KolvarineAlert.h"

#include "DialogDriver.h"
#include "QuestionText.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

KolvarineAlert::KolvarineAlert(const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("KolvarineAlert"));
    setModal(true);
    setMinimumSize(360, 180);
    setStyleSheet(QStringLiteral(
        "#KolvarineAlert{background:white;border:1px solid #c9c9c9;}"
        "QLabel{font:16px;color:#333333;}"
        "QPushButton{min-width:100px;min-height:36px;font:16px;color:white;"
        "background:#337cc9;border:none;border-radius:4px;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("alert_text"));
    m_text->setAlignment(Qt::AlignCenter);
    QuestionText::fit(m_text, text);
    layout->addWidget(m_text, 1);
    auto *ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("confirm_btn"));
    ok->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] {
        emit ok_sig();
        accept();
    });
}

void KolvarineAlert::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DialogDriver::takeKeyboard(this, findChild<QPushButton *>(QStringLiteral("confirm_btn")));
}

void KolvarineAlert::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    DialogDriver::giveKeyboardBack(this);
}
