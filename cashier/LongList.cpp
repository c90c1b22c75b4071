#include "LongList.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace LongList {

namespace {

QString note(int shown, int total, const QString &what, const QString &measure, const QString &narrow)
{
    if (total <= shown)
        return QString();
    return QStringLiteral("仅列出前%1%2%3，另有%4%2未列出，%5").arg(shown).arg(measure, what).arg(total - shown).arg(narrow);
}

} // namespace

QString membersNote(int shown, int total)
{
    return note(shown, total, QStringLiteral("会员"), QStringLiteral("个"),
                QStringLiteral("请输入更完整的卡号、电话或姓名"));
}

QString billsNote(int shown, int total)
{
    return note(shown, total, QStringLiteral("单据"), QStringLiteral("张"), QStringLiteral("请输入完整的单据编号"));
}

QString couponsNote(int shown, int total)
{
    return note(shown, total, QStringLiteral("活动券"), QStringLiteral("张"), QStringLiteral("请输入券码"));
}

bool showNote(QWidget *parent, const QRect &place, const QString &text)
{
    auto *label = parent->findChild<QLabel *>(QStringLiteral("moreNote"), Qt::FindDirectChildrenOnly);
    if (text.isEmpty()) {
        if (label)
            label->hide();
        return false;
    }
    if (!label) {
        label = new QLabel(parent);
        label->setObjectName(QStringLiteral("moreNote"));
        label->setStyleSheet(QStringLiteral("color:#ff6600;background:transparent;font:12px \"微软雅黑\",\"宋体\";"));
    }
    label->setGeometry(place);
    label->setText(text);
    label->show();
    label->raise();
    return true;
}

bool noteUnder(QWidget *list, int designedHeight, const QString &text)
{
    const QRect designed(list->pos(), QSize(list->width(), designedHeight));
    const bool shown = showNote(list->parentWidget(),
                                QRect(designed.x(), designed.bottom() + 1 - NoteHeight, designed.width(), NoteHeight),
                                text);
    list->resize(designed.width(), shown ? designedHeight - NoteHeight : designedHeight);
    return shown;
}

void fitCount(QLabel *count)
{
    // A label held to a width (the bill picker's) may grow to its text.
    const int needed = count->sizeHint().width();
    if (count->maximumWidth() < needed)
        count->setMaximumWidth(needed);
    if (count->minimumWidth() > 0 && count->minimumWidth() < needed)
        count->setMinimumWidth(needed);
    QWidget *line = count->parentWidget();
    if (!line || !line->layout())
        return;
    line->layout()->invalidate();
    const int width = line->layout()->sizeHint().width();
    if (width > line->width())
        line->resize(width, line->height());
}

} // namespace LongList
