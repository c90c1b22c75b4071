#pragma once

// A document's rules stated once, read where the counter settles it, where the office books it
// and where the books audit reads it: one rule, never two copies that drift apart. Plain
// functions of figures, without the books or a window.
#include <QtGlobal>

namespace DocumentRules {

// The points a member's return takes back: what the return window counts for its lines, but
// never more than she holds (her points never go below zero) and never fewer than none. A
// return whose goods earned points she has spent since still gives the money back; what she
// spent is not taken back twice. The office books this, against her points as they stand when
// it books the return, and writes it ("PointsTakenBack"); the counter shows it against the
// points it read.
inline constexpr char PointsTakenBackKey[] = "PointsTakenBack";
// The points she held as the counter read them ("PointsHeld"), which capped its count.
inline constexpr char PointsHeldKey[] = "PointsHeld";
inline qint64 pointsTakenBack(qint64 counted, qint64 held)
{
    return qBound<qint64>(0, counted, qMax<qint64>(0, held));
}

} // namespace DocumentRules
