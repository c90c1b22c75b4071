#include "BillDiscountRight.h"

#include "AppProperty.h"
#include "Common.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace BillDiscountRight {

bool held()
{
    return Common::isPermByCode(AppProperty::BillDiscount);
}

bool refuse(const Field &field)
{
    if (held())
        return false;
    field.discount->setReadOnly(true);
    field.keypadKey->setEnabled(false);
    Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), field.window);
    field.scanField->setFocus(Qt::OtherFocusReason);
    return true;
}

bool isEdit(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo)
        || key->matches(QKeySequence::Redo) || key->matches(QKeySequence::DeleteStartOfWord)
        || key->matches(QKeySequence::DeleteEndOfWord) || key->matches(QKeySequence::DeleteCompleteLine))
        return true;
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint()
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace BillDiscountRight
