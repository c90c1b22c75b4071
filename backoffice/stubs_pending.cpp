// Placeholder bodies so the tree links while the back office is written.
#include "EmbeddedBackOffice.h"

struct EmbeddedBackOffice::Impl { QString dir; };
EmbeddedBackOffice::EmbeddedBackOffice(const QString &dataDir) : d(new Impl{dataDir}) {}
EmbeddedBackOffice::~EmbeddedBackOffice() = default;
QString EmbeddedBackOffice::post(const QString &, const QString &method, const QString &, const QString &)
{
    return QStringLiteral("{\"IsSuccess\":\"false\",\"Message\":\"unknown request: %1\"}").arg(method);
}
void EmbeddedBackOffice::close() {}
QString EmbeddedBackOffice::databasePath() const { return d->dir + QStringLiteral("/backoffice.db"); }
