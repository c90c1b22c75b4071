#pragma once

#include <QString>

namespace bo {

// Draws text as a QR code into a PNG file at path (black modules on white, with the quiet
// zone the readers need); false when the text cannot be encoded or the file not written.
bool drawQrPicture(const QString &text, const QString &path);

// The folder under the back office's data folder where its QR pictures are kept.
QString qrPictureDir(const QString &dataDir);

// True for a name that may stand as a file name as it is: letters, digits, '_' and '-',
// at most 64 characters.
bool isPlainName(const QString &name);

} // namespace bo
