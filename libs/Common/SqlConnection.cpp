#include "SqlConnection.h"

#include <QSqlDatabase>

void dropSqlConnection(const QString &name)
{
    if (name.isEmpty())
        return;
    {
        // The handle must be gone before removeDatabase, or Qt warns that it is still in use.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
