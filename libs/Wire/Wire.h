#pragma once

// The wire: what a till and its office say to each other, stated once for both sides. The
// house's words, beside the types that carry them (docs/glossary.md says more):
//
//   envelope      every answer's "IsSuccess", "Data", "Message": ServerReply::isSuccess and
//                 its kin read it, wire::envelope builds an answer, wire::failure a failure
//                 (WireEnvelope.h)
//   outcome       what an answer came to as the office hands it to its doors: ok, refused,
//                 unchanged (a periodic check that found nothing new), not reached
//                 (wire::Outcome); a login's token with it (EmbeddedBackOffice::Served)
//   refused / not reached   for a poster: the office said no with a reason, or the document
//                 may never have arrived (ServerReply::Reach)
//   catalogue     every (service, method, route) a till may send (wire::catalogue,
//                 WireCatalogue.h; the companion libraries' own in WireRequests.h)
//   counter's document   a sale, a return, a top-up or a payment order's cancel, under the
//                 counter's key ("ClientBillKey", "ClientReceiveKey"): wire::DocumentKind
//                 (WireDocuments.h), in the till's ledger by its name ("salereturn", "topup")
//                 and in the office's counters by another ("return", "receive")
//   kept          a document the counter settled while its office was away, posted from the
//                 ledger later ("ClientKept", wire::KeptKey)
//   printed number   the number the office gave a document and the till printed ("XS", "TH",
//                 "CZ", the day, the running number): wire::PrintedNumber, parsePrintedNumber
//   sent back     acknowledged documents the till posts again to books put back from a copy,
//                 with their printed numbers ("ClientPrintedNo", wire::PrintedNumberKey)
#include "WireCatalogue.h"
#include "WireDocuments.h"
#include "WireEnvelope.h"
#include "WireRequests.h"
