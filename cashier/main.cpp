// Temporary entry point: starts the embedded back office and shows that the broker
// answers. The login shell replaces it.
#include "AppProperty.h"
#include "EmbeddedBackOffice.h"
#include "MainControl.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppProperty::HomeDir = QCoreApplication::applicationDirPath();
    EmbeddedBackOffice office(AppProperty::HomeDir);
    MainControl::setChannel([&office](const QString &s, const QString &m, const QString &p,
                                      const QString &r) { return office.post(s, m, p, r); });
    QLabel label(AppProperty::MainControlObj->Post(QStringLiteral("WSProduct"),
                                                   QStringLiteral("queryProductByBarCode"),
                                                   QStringLiteral("{\"BarCode\":\"6901234567892\"}"),
                                                   QStringLiteral("Product/QueryProductByBarCode")));
    label.show();
    return app.exec();
}
