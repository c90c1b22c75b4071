#include "EmbeddedOffice.h"

#include "MainControl.h"
#include "TestBooks.h"

void usePlainChannel(EmbeddedBackOffice &office)
{
    EmbeddedBackOffice *plain = &office;
    MainControl::setChannel(
        [plain](const QString &s, const QString &m, const QString &p, const QString &r) {
            return plain->post(s, m, p, r);
        },
        [plain] { return plain->isReachable(); },
        [plain] {
            const QString reason = plain->unreachableReason();
            return reason.isEmpty() ? plain->storageFault() : reason;
        });
}

namespace {

// The office's books: the data folder's own file, or, when the test runs on PostgreSQL, the
// folder's database on the tests' cluster (the folder keeps what the office makes on disk).
// New books are a copy of the program's demo books (TestBooks), as the office would seed them.
EmbeddedBackOffice *officeOn(const QString &dataDir)
{
    if (TestBooks::onPostgres())
        return new EmbeddedBackOffice(
            EmbeddedBackOffice::Postgres{TestBooks::conninfoOf(TestBooks::demoPostgresFor(dataDir)), dataDir});
    return new EmbeddedBackOffice(dataDir, TestBooks::demoSeedFile());
}

} // namespace

EmbeddedOffice::EmbeddedOffice(const QString &dataDir) : m_office(officeOn(dataDir))
{
    usePlainChannel(*m_office);
}

EmbeddedOffice::~EmbeddedOffice()
{
    MainControl::setChannel({});
}
