#pragma once

#include <QString>

// The program's one edition check. AppProperty::IsManyStores holds "1" for the chain-store
// edition and "0" for the single-store edition; it is read as a number, so a back office
// that sends "01" or 1 gets the same windows everywhere.
namespace Edition {

bool isChain();

// The resource path of a window's edition sheet: ":/chainres/resource/chainres/C_<name>.qss"
// in the chain-store edition, ":/free/resource/freeres/F_<name>.qss" otherwise.
QString styleSheetPath(const QString &name);

} // namespace Edition
