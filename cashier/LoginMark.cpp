#include "LoginMark.h"

#include "SysDataDBHelper.h"

void clearLastLoginMark()
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("update sys_local_user set is_last_login=0"));
}
