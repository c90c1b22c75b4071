#pragma once

#include <QString>

// The key a till names itself with at the merchant's login, so the back office knows it as
// one device across logins and restarts (its own login periods, handovers and kept
// documents). Made at the till's first start and kept in its home folder.
namespace TillKey {
// The home's key, made and kept there when it has none yet; empty when none can be kept
// (the till then logs in as a device the office does not know again).
QString of(const QString &homeDir);
}
