#include "SourceTree.h"

namespace SourceTree {

QString root()
{
    return QStringLiteral(SOURCE_ROOT);
}

QString path(const QString &relative)
{
    return root() + QLatin1Char('/') + relative;
}

QString loginDbSchema()
{
    return QStringLiteral(LOGIN_DB_SCHEMA);
}

} // namespace SourceTree
