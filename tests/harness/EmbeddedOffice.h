#pragma once

#include "EmbeddedBackOffice.h"

#include <QString>
#include <memory>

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
