#pragma once

#include <QString>

namespace bo {

// Adds the demo sale bills (a few days old, numbers "XSDEMO01" to "XSDEMO10" in every demo
// store) to a back-office file whose stores are seeded, once: the bills a cashier tries a
// return against. The shipped seed carries them; a back office built from the demo
// description alone (the tests') does not. False when the file could not be written.
bool seedDemoSaleBills(const QString &databasePath);

} // namespace bo
