#include "BannerWidget.h"

#include <QTimer>

BannerWidget *BannerWidget::showNotice(int kind, const QString &text, QWidget *parent)
{
    // A notice still showing is not covered by the next one: it goes below it.
    int below = -1;
    if (parent)
        for (BannerWidget *shown : parent->findChildren<BannerWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (shown->isVisible())
                below = qMax(below, shown->geometry().bottom());
    auto *banner = new BannerWidget(kind, text, parent);
    if (below >= 0)
        banner->move(banner->x(), below + 6);
    banner->show();
    banner->raise();
    QTimer::singleShot(2500, banner, &QObject::deleteLater);
    return banner;
}

BannerWidget::BannerWidget(int kind, const QString &text, QWidget *parent)
    : QLabel(text, parent, parent ? Qt::Widget : Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("commonBanner"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    const char *background = kind == 1 ? "#3bb16f" : kind == 2 ? "#f0a431" : "#e25c4f";
    setStyleSheet(QStringLiteral("QLabel{background-color:%1;color:white;font:16px;"
                                 "padding:10px 24px;border-radius:4px;}")
                      .arg(QLatin1String(background)));
    const int width = parent ? qMin(parent->width() - 40, 520) : 520;
    setFixedWidth(qMax(width, 200));
    adjustSize();
    if (parent)
        move((parent->width() - this->width()) / 2, 60);
}
