#include "ScanOnce.h"

#include <QLineEdit>

ScanOnce::ScanOnce(QLineEdit *f) : QObject(f), field(f)
{
    // Only the cashier's own keystrokes, not the window's writes, start a new code.
    connect(field, &QLineEdit::textEdited, this, &ScanOnce::edited);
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

bool ScanOnce::showsTaken() const
{
    return !taken.isEmpty() && field->text() == taken;
}

void ScanOnce::showAnswer(const QString &answer)
{
    field->setText(answer);
    taken = answer;
}

void ScanOnce::edited(const QString &text)
{
    if (taken.isEmpty())
        return;
    const QString last = taken;
    taken.clear();
    // What was typed onto the code still shown is the first of the next one.
    if (text.size() > last.size() && text.startsWith(last))
        field->setText(text.mid(last.size()));
}
