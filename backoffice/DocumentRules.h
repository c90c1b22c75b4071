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

// A product's stock moves only with a document: a bill takes its lines' goods out, a return
// brings them back, a goods-flow document confirmed at the store moves its lines' counts. Its
// stock at any moment is its opening plus what those documents moved.
//
// Stock is kept in the product's main unit: a line in a second unit that has a ratio moves its
// pieces times that ratio, any other line its pieces. Stated as the factor over the line's
// unit row (its alias in place of %1; a unit the books do not hold counts as the main one):
// the office moves the stock by it and the books audit adds the documents up by it.
inline constexpr char StockPerPieceSql[] =
    "CASE WHEN %1.is_main = 0 AND %1.unit_ratio > 0 THEN %1.unit_ratio ELSE 1 END";
// How a goods-flow document of a type moves its counts once confirmed: a delivery (1) and a
// transfer in (71) bring them in, a purchase return (2) and a transfer out (72) take them out;
// 0: a type that moves nothing, which the office does not confirm.
inline int goodsFlowSign(int busiType)
{
    return busiType == 1 || busiType == 71 ? 1 : busiType == 2 || busiType == 72 ? -1 : 0;
}
// Stock agrees to a thousandth, the finest count a counter shows.
inline constexpr double StockEpsilon = 0.0005;

} // namespace DocumentRules
