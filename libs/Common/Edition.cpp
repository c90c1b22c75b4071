#include "Edition.h"

#include "AppProperty.h"

namespace Edition {

bool isChain()
{
    return AppProperty::IsManyStores.trimmed().toInt() == 1;
}

QString styleSheetPath(const QString &name)
{
    return isChain() ? QStringLiteral(":/chainres/resource/chainres/C_") + name + QStringLiteral(".qss")
                     : QStringLiteral(":/free/resource/freeres/F_") + name + QStringLiteral(".qss");
}

} // namespace Edition
