#pragma once

#include <QString>

// Usage-log rows of DataStatisticsLog in the local login database, uploaded later by the
// login window. behaviorType 1 = a login on this machine, 3 = a crash (crashFileName is
// then the dump's file name without its folder). Writes one row on a database helper made
// for the call; a failed insert is not reported.
void insertDataStatisticsLog(int behaviorType, const QString &crashFileName);
