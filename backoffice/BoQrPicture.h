#pragma once

#include <QString>

namespace bo {

// Draws text as a QR code into a PNG file at path (black modules on white, with the quiet
// zone the readers need); false when the text cannot be encoded or the file not written.
bool drawQrPicture(const QString &text, const QString &path);

// The folder under the back office's data folder where its QR pictures are kept.
QString qrPictureDir(const QString &dataDir);

// A reply text for a till on another machine: a QR picture it names by a file:// address in
// the office's own pictures folder (which that till cannot open) is handed over inside the
// reply, as a data: address of the PNG, which the till's download reads as it reads any
// address. Addresses of anything else (a store's own picture on the web, a file outside the
// folder) are left as they are; a reply without such a picture is returned unchanged.
QString picturesForTheWire(const QString &reply, const QString &dataDir);

// True for a name that may stand as a file name as it is: letters, digits, '_' and '-',
// at most 64 characters.
bool isPlainName(const QString &name);

} // namespace bo
