#pragma once
#include <QString>

class APPConstants
{
public:
    static QString Version;
    static QString DATA_BASE_VER;   // appended to the account-set database name
    static bool isOrdering;         // true while a bill or a return has lines
};
