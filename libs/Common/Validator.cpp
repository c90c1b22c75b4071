#include "Validator.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

void Validator::ShowTips(QWidget *field, const QString &text)
{
    if (!field || !field->parentWidget())
        return;
    QWidget *host = field->parentWidget();
    const QString name = field->objectName() + QStringLiteral("_tip");
    auto *tip = host->findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
    if (!tip) {
        tip = new QLabel(host);
        tip->setObjectName(name);
        tip->setStyleSheet(QStringLiteral("color:#e25c4f;font:12px;background:transparent;"));
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            QObject::connect(edit, &QLineEdit::textChanged, tip, &QLabel::hide);
    }
    tip->setText(text);
    tip->adjustSize();
    tip->move(field->x(), field->y() + field->height() + 2);
    tip->show();
    tip->raise();
}

bool Validator::Validating(const QString &text, const QRegExp &expression)
{
    return expression.exactMatch(text);
}
