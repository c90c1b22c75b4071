#include "LoadingForm.h"

#include <QLabel>
#include <QVBoxLayout>

LoadingForm::LoadingForm(const QString &text, QWidget *parent)
    : QWidget(parent, parent ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LoadingForm"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#LoadingForm{background:rgba(0,0,0,160);border-radius:6px;}"
                                 "QLabel{color:white;font:16px;}"));
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("loading_text"));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    resize(260, 90);
    if (parent)
        move((parent->width() - width()) / 2, (parent->height() - height()) / 2);
}

void LoadingForm::setText(const QString &text)
{
    m_label->setText(text);
}

QString LoadingForm::text() const
{
    return m_label->text();
}
