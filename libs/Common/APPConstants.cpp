#include "APPConstants.h"

QString APPConstants::Version = QStringLiteral("1.0.0");
QString APPConstants::DATA_BASE_VER = QStringLiteral("_v3");
bool APPConstants::isOrdering = false;
