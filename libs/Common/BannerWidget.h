#pragma once

#include <QLabel>

// The passing notice of Common::banner: a coloured strip at the top of its parent that
// fades out by itself and never takes the focus. Notices that come while one still shows
// stand below it.
class BannerWidget : public QLabel
{
    Q_OBJECT
public:
    static BannerWidget *showNotice(int kind, const QString &text, QWidget *parent);

private:
    BannerWidget(int kind, const QString &text, QWidget *parent);
};
