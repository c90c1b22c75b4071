#include "CatalogueChannel.h"

#include <QDebug>
#include <QJsonObject>


MainControl::Channel catalogueChannel(std::shared_ptr<TillCatalogue> copy, MainControl::Channel office)
{
    return [copy, office](const QString &service, const QString &method, const QString &params, const QString &route) {
        const bool catalogue = TillCatalogue::answers(service, method) && !copy->store().isEmpty();
        // A look-up for a named member carries her rate, which the office keeps with her
        // account: asked of the office while it can be reached.
        if (catalogue) {
            const QString answered = copy->answer(service, method, params, route, true);
            if (!answered.isEmpty())
                return answered;
        }
        const QString reply = office(service, method, params, route);
        // Members stay the office's while it answers: her points and stored value are its alone.
        if (reply.isEmpty() && (catalogue || TillCatalogue::answersOffline(service, method)))
            return copy->answer(service, method, params, route);
        return reply;
    };
}

CatalogueKeeper::CatalogueKeeper(std::shared_ptr<TillCatalogue> copy, TillCatalogue::Post post, int everyMsecs,
                                 QObject *parent)
    : BaseLogic(parent), m_copy(std::move(copy)), m_post(std::move(post))
{
    m_timer.setInterval(everyMsecs);
    connect(&m_timer, &QTimer::timeout, this, &CatalogueKeeper::checkNow);
    m_timer.start();
}

void CatalogueKeeper::checkNow()
{
    const QString store = m_copy->store();
    if (m_busy || store.isEmpty())
        return;
    m_busy = true;
    std::shared_ptr<TillCatalogue> copy = m_copy;
    TillCatalogue::Post post = m_post;
    later(
        [copy, post, store] {
            const TillCatalogue::Outcome outcome = copy->download(post, store);
            return QJsonObject{{QStringLiteral("changed"), outcome.changed},
                               {QStringLiteral("rows"), double(outcome.rows)},
                               {QStringLiteral("bytes"), double(outcome.bytes)},
                               {QStringLiteral("mark"), double(copy->mark())}};
        },
        [this](const QJsonObject &result) {
            m_busy = false;
            if (!result.value(QStringLiteral("changed")).toBool())
                return;
            qDebug() << "catalogue copy brought up to the office's mark" << qint64(result.value(QStringLiteral("mark")).toDouble())
                     << "rows" << qint64(result.value(QStringLiteral("rows")).toDouble()) << "bytes"
                     << qint64(result.value(QStringLiteral("bytes")).toDouble());
            emit changed(qint64(result.value(QStringLiteral("mark")).toDouble()),
                         qint64(result.value(QStringLiteral("rows")).toDouble()));
        });
}
