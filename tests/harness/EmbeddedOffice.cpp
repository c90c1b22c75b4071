#include "EmbeddedOffice.h"

#include "MainControl.h"

EmbeddedOffice::EmbeddedOffice(const QString &dataDir) : m_office(new EmbeddedBackOffice(dataDir))
{
    EmbeddedBackOffice *office = m_office.get();
    MainControl::setChannel(
        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
            return office->post(s, m, p, r);
        },
        [office] { return office->isReachable(); });
}

EmbeddedOffice::~EmbeddedOffice()
{
    MainControl::setChannel({});
}
