#include "ScanOnce.h"

#include <QLineEdit>

ScanOnce::ScanOnce(QLineEdit *f) : QObject(f), field(f)
{
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != taken)
            taken.clear();
    });
}

bool ScanOnce::take()
{
    const QString shown = field->text();
    if (shown.isEmpty() || shown == taken)
        return false;
    taken = shown;
    return true;
}
