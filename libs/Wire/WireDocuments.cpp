#include "WireDocuments.h"

#include <QDate>

namespace wire {

const DocumentKind *documentNamed(const QString &name)
{
    for (const DocumentKind *kind : Documents)
        if (name == QLatin1String(kind->name))
            return kind;
    return nullptr;
}

const DocumentKind *documentCounted(const QString &counter)
{
    for (const DocumentKind *kind : Documents)
        if (kind->counter && counter == QLatin1String(kind->counter))
            return kind;
    return nullptr;
}

QString PrintedNumber::series() const
{
    const DocumentKind *kind = documentCounted(this->kind);
    return kind ? QLatin1String(kind->prefix) + day : QString();
}

QString printedNumber(const DocumentKind &kind, const QString &day, int number)
{
    return QLatin1String(kind.prefix) + day + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

bool parsePrintedNumber(const QString &text, PrintedNumber *printed)
{
    const QString t = text.trimmed();
    if (t.size() < 14 || t.size() > 16)
        return false;
    for (const DocumentKind *k : Documents) {
        if (!k->prefix || !t.startsWith(QLatin1String(k->prefix)))
            continue;
        const QString day = t.mid(2, 8);
        const QString digits = t.mid(10);
        bool ok = true;
        for (const QChar ch : day + digits)
            ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        // The date from its digits: a format read for every number costs a login reading a
        // fortnight of numbers tens of milliseconds.
        ok = ok && QDate(day.leftRef(4).toInt(), day.midRef(4, 2).toInt(), day.midRef(6, 2).toInt()).isValid();
        const int number = ok ? digits.toInt(&ok) : 0;
        if (!ok || number <= 0)
            return false;
        *printed = PrintedNumber{QLatin1String(k->counter), day, number};
        return true;
    }
    return false;
}

} // namespace wire
