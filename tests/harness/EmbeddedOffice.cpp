#include "EmbeddedOffice.h"

#include "MainControl.h"

void usePlainChannel(EmbeddedBackOffice &office)
{
    EmbeddedBackOffice *plain = &office;
    MainControl::setChannel(
        [plain](const QString &s, const QString &m, const QString &p, const QString &r) {
            return plain->post(s, m, p, r);
        },
        [plain] { return plain->isReachable(); }, [plain] { return plain->unreachableReason(); });
}

EmbeddedOffice::EmbeddedOffice(const QString &dataDir) : m_office(new EmbeddedBackOffice(dataDir))
{
    usePlainChannel(*m_office);
}

EmbeddedOffice::~EmbeddedOffice()
{
    MainControl::setChannel({});
}
