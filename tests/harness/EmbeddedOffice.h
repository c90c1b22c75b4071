#pragma once

#include "EmbeddedBackOffice.h"

#include <QString>
#include <memory>

// The office alone as the broker's channel. A test's wrapper around the channel hands it
// back with this when it goes: the broker waits for the requests still inside the wrapper,
// which pool threads may be running while the test cleans up.
void usePlainChannel(EmbeddedBackOffice &office);

// The embedded back office as the broker's channel, on its own data folder.
class EmbeddedOffice
{
public:
    explicit EmbeddedOffice(const QString &dataDir);
    ~EmbeddedOffice();
    EmbeddedBackOffice &office() { return *m_office; }

private:
    std::unique_ptr<EmbeddedBackOffice> m_office;
};
