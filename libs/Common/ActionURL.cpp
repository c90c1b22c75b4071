#include "ActionURL.h"
#include "ThreadOrder.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QThreadPool>

// Defaults: the embedded back office has no web pages of its own, so the web addresses
// point at the local documentation host name that an installation replaces.
QString ActionURL::HOST = QStringLiteral("http://127.0.0.1:8080");
QString ActionURL::IPHOST = QStringLiteral("http://127.0.0.1:8081");
QString ActionURL::BS_URL = QStringLiteral("http://127.0.0.1:8080");
QString ActionURL::PRODUCT_ACTION = QStringLiteral("http://127.0.0.1:8080/product/");
QString ActionURL::PUSHMESSAGE_ACTION = QStringLiteral("Msg/PushWeChatMessage");
QString ActionURL::SMSPUSHMESSAGE_ACTION = QStringLiteral("Msg/PushSmsMessage");
QString ActionURL::UPDATESTOCK_ACTION = QStringLiteral("Product/UpdateStock");
QString ActionURL::EDITPWD_ACTION = QStringLiteral("http://127.0.0.1:8080/api/user/editPassword");
QString ActionURL::DEVELOPMENT_HOST;

void ActionURL::load(const QString &homeDir)
{
    QSettings settings(QDir(homeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("ActionURL"));
    const struct { const char *key; QString *value; } entries[] = {
        {"HOST", &HOST},
        {"IPHOST", &IPHOST},
        {"BS_URL", &BS_URL},
        {"PRODUCT_ACTION", &PRODUCT_ACTION},
        {"PUSHMESSAGE_ACTION", &PUSHMESSAGE_ACTION},
        {"SMSPUSHMESSAGE_ACTION", &SMSPUSHMESSAGE_ACTION},
        {"UPDATESTOCK_ACTION", &UPDATESTOCK_ACTION},
        {"EDITPWD_ACTION", &EDITPWD_ACTION},
        {"DEVELOPMENT_HOST", &DEVELOPMENT_HOST},
    };
    QList<QPair<QString, QString>> missing;
    for (const auto &entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        if (settings.contains(key))
            *entry.value = settings.value(key).toString();
        else
            missing.append({key, *entry.value});
    }
    settings.endGroup();
    if (missing.isEmpty())
        return;
    // The defaults go into the file so that an installation sees what it may change.
    // Writing waits for the disk twice (the lock file and the file itself), which on a
    // first start would hold up the login window: the thread pool writes them, and the
    // pool is waited for when the program ends.
    const QString path = settings.fileName();
    QThreadPool::globalInstance()->start(ThreadOrder::handedOver([path, missing] {
        QSettings file(path, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("ActionURL"));
        for (const auto &entry : missing)
            if (!file.contains(entry.first))
                file.setValue(entry.first, entry.second);
        file.endGroup();
    }));
}
