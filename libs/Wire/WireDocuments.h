#pragma once

#include "WireRequests.h"

#include <QString>

// The counter's documents as both sides of the wire know them: what the till keeps in its
// ledger under a kind's name, where it posts it, the keys it carries, and what the office
// numbers it under. Stated once here; the till's ledger, the office's booking, the operator's
// `--collect` and the audit read this table.
namespace wire {

// Keys a document of the counter carries on the wire.
inline constexpr char BillKey[] = "ClientBillKey";             // the counter's key of a bill (a sale, a return, a cancel)
inline constexpr char ReceiveKey[] = "ClientReceiveKey";       // the counter's key of a top-up
inline constexpr char SettleTimeKey[] = "ClientSettleTime";    // when the counter settled it
// Set by the counter on a document it kept (settled while the office was out of reach) and
// posts from its ledger.
inline constexpr char KeptKey[] = "ClientKept";
// The number a counter printed on a document the office acknowledged, sent with the document
// again when the books no longer hold it (put back from a copy), and the id the office gave it.
inline constexpr char PrintedNumberKey[] = "ClientPrintedNo";
inline constexpr char PrintedIdKey[] = "ClientPrintedId";
// What a till tells at its login and asks at its update check, so that books put back from a
// copy give back what the tills printed: the highest number of each kind and day it printed,
// the kind and key of the document it last saw acknowledged ({"Kind", "Key"}) and the
// answer whether the books hold it; the restore of the books the office names, the one the
// till has given back to, and the device its documents were booked at.
inline constexpr char PrintedReportKey[] = "ClientPrintedNos";
inline constexpr char LastAcknowledgedKey[] = "ClientLastKey";
inline constexpr char LastAcknowledgedHeldKey[] = "ClientLastKeyHeld";
inline constexpr char BooksRestoreKey[] = "BooksRestoreId";
inline constexpr char RestoreSeenKey[] = "ClientRestoreSeen";
inline constexpr char ReportedDeviceKey[] = "ClientDeviceId";

// A login's keys. The till's own key of its machine, which the office knows its device by.
inline constexpr char DeviceKeyKey[] = "DeviceKey";
// What a retired till still keeps, told at its login: how many documents, and the key of each
// ("ClientBillKey", "ClientReceiveKey"); the office lets it in to deliver those alone, its
// answer marked with the retirement (with the message a till shows where the office gave none).
inline constexpr char KeptCountKey[] = "ClientKeptCount";
inline constexpr char KeptKeysKey[] = "ClientKeptKeys";
inline constexpr char DeviceRetiredKey[] = "DeviceRetired";
inline constexpr char RetiredMessage[] = "本机已停用，请联系管理员";
// The login's token, in its answer's "Data": the till sends it with every request after, never
// keeps it on disk.
inline constexpr char TokenKey[] = "Token";
// The name of the header the till sends its login's token in, as the login's answer gives it.
inline constexpr char TokenHeaderKey[] = "TokenHeader";

// One kind of the counter's documents.
struct DocumentKind
{
    const char *name;        // the till's ledger's name of the kind (stored in its file, named in a login's report)
    const char *counter;     // the office's name of its numbers (stored in its books' counters); null: not numbered
    const char *service;
    const char *method;
    const char *route;
    const char *noun;        // what the cashier calls it
    const char *operatorNoun;   // what the server's operator calls it
    const char *keyName;     // the document's counter key
    const char *amountKey;   // the money it books, named on a refusal
    const char *userKey;     // who settled it
    const char *numberKey;   // the number in the office's reply; null: not numbered
    const char *idKey;       // the id in the office's reply
    const char *prefix;      // the first two letters of its numbers
};

inline constexpr DocumentKind SaleDocument{"sale", "sale", "WSSale", "addSale", "Sale/AddSale", "销售单", "sale",
                                           BillKey, "FAReceAmt", "UserId", "SaleNo", "SaleId", "XS"};
inline constexpr DocumentKind ReturnDocument{"salereturn", "return", "WSSale", "addSaleReturn",
                                             "SaleReturn/AddSaleReturn", "退货单", "return", BillKey, "FAReceAmt",
                                             "UserId", "ReturnNo", "ReturnId", "TH"};
inline constexpr DocumentKind TopUpDocument{"topup", "receive", "WSClient", "addClientReceive",
                                            "Client/addClientReceive", "充值单", "top-up", ReceiveKey,
                                            "AmtCurReceive", "CreateUserId", "ReceiveNo", "ReceiveId", "CZ"};
// The cancel of a mobile payment order the till never learnt the end of: done once the
// gateway says the order is closed or its money given back. The office numbers none.
inline constexpr DocumentKind PayOrderDocument{"payorder", nullptr, StandIn::Service, StandIn::OnlinePay.method,
                                               StandIn::OnlinePay.route, "支付撤销单", "payment cancel", BillKey, "money",
                                               "UserId", nullptr, nullptr, nullptr};

// Where a kind of document is posted, as the catalogue lists it.
constexpr KnownRequest requestOf(const DocumentKind &kind)
{
    return KnownRequest{kind.service, kind.method, kind.route};
}

inline constexpr const DocumentKind *Documents[] = {&SaleDocument, &ReturnDocument, &TopUpDocument, &PayOrderDocument};

// The kind of the ledger's name (null for none).
const DocumentKind *documentNamed(const QString &name);
// The kind of the office's name of its numbers (null for none).
const DocumentKind *documentCounted(const QString &counter);

// A number the office printed: its kind (the office's name), its day ("yyyyMMdd") and its
// running number.
struct PrintedNumber
{
    QString kind;
    QString day;
    int number = 0;
    // The prefix and the day: the series a running number counts in.
    QString series() const;
};
// The number the office prints on a document of kind: its prefix, the day ("yyyyMMdd"), the
// running number in four digits at least.
QString printedNumber(const DocumentKind &kind, const QString &day, int number);
// Two letters, the day, four to six digits: the office's own form, nothing longer; false for
// anything else.
bool parsePrintedNumber(const QString &text, PrintedNumber *printed);

} // namespace wire
