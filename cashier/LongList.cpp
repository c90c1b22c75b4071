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
    const int needed = count->fontMetrics().horizontalAdvance(count->text()) + 2 * count->margin() + 4;
    if (needed > count->minimumWidth())
        count->setMinimumWidth(needed);
    if (count->maximumWidth() < count->minimumWidth())
        count->setMaximumWidth(count->minimumWidth());
    if (QWidget *line = count->parentWidget()) {
        if (line->layout())
            line->layout()->activate();
        const int width = line->layout() ? line->layout()->minimumSize().width() : 0;
        if (width > line->width())
            line->resize(width, line->height());
    }
}

} // namespace LongList
