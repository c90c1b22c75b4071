#include "MobilePayLooks.h"

#include "AppProperty.h"

#include <QPushButton>
#include <QWidget>

namespace MobilePayLooks {

void coverOpener(QWidget *window, QWidget *backdrop, QWidget *card)
{
    QWidget *opener = window->parentWidget();
    if (!opener)
        return;
    const QSize size = opener->size();
    window->setGeometry(0, 0, size.width(), size.height());
    backdrop->setGeometry(0, 0, size.width(), size.height());
    card->move((size.width() - card->width()) / 2, (size.height() - card->height()) / 2);
}

void styleTopBar(QWidget *topBar, QPushButton *closeButton)
{
    const bool chain = AppProperty::IsManyStores == QLatin1String("1");
    const QString colour = chain ? QStringLiteral("#23c499") : QStringLiteral("#0087ef");
    const QString normal = chain ? QStringLiteral("Cexit1.png") : QStringLiteral("popCloseNormal.png");
    const QString hover = chain ? QStringLiteral("Cexit2.png") : QStringLiteral("popCloseTouch.png");
    topBar->setStyleSheet(QStringLiteral("#%1{background-color:%2;border-bottom:1px solid rgba(255, 255, 255, 0.5);"
                                         "border-top-left-radius:5px;border-top-right-radius:5px;}")
                              .arg(topBar->objectName(), colour));
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/images/resource/images/%1);background-color:%3;border:none;}"
                       "QPushButton:hover{border-image:url(:/images/resource/images/%2);}")
            .arg(normal, hover, colour));
}

QJsonObject promptMessage(int payType, int payWay, double amount)
{
    return QJsonObject{{QStringLiteral("type"), 9},
                       {QStringLiteral("Paytype"), payType},
                       {QStringLiteral("Payway"), payWay},
                       {QStringLiteral("amt"), amount}};
}

} // namespace MobilePayLooks
