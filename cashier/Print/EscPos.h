#pragma once

#include <QByteArray>
#include <QString>

// The receipt printer's byte sequences (ESC/POS) and the receipt code page.
namespace EscPos {

QByteArray reset();         // ESC @, before every chunk
QByteArray greeting();      // CR, ESC @, once after a USB printer is opened
QByteArray cut();           // GS V 65 0
QByteArray drawerKick();    // ESC p 0 60 255
// The receipt text in the printer's code page (GBK). Control characters (the mode commands
// of the mark-up) go through as the same bytes.
QByteArray text(const QString &text);
// Column width of a text: its byte count in GBK (a Chinese character is two columns).
int width(const QString &text);
// A picture file as 24-dot double-density bands, centred. An unreadable file gives the
// prologue, one empty band and a line feed.
QByteArray raster(const QString &imagePath);
// What a chunk puts after the reset: text, picture, cut, or (any other code) the drawer kick.
QByteArray payload(const QString &text, int code);

} // namespace EscPos
