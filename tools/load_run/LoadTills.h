#pragma once

// Simulated tills of a chain's stores on a served back office, dealt out among the stores in
// turn: each its own device of its store (a key of its own at the login), logged in as the
// store's cashier through the till's own link
// (OfficeLink), posting a day's mix with the office's own requests: bills (cash, card,
// stored value, owed where the store lets a member owe), returns of bills any till sold,
// member top-ups. Each till behaves as the program's ledger does: a document that got no
// answer is kept and posted again later under the same key, marked "ClientKept"; one the
// office refused is dropped and counted. Some documents are posted again as kept although
// their first post was answered, as after a reply lost on the way back.
//
// What each till settled (answered with success, or kept and never refused) and what it
// was refused is kept by key, so that the books can be checked against it afterwards
// (bookedOnce).
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace LoadTills {

// A store the tills work at: its merchant account and the members' card numbers its tills
// read (the demo store's, store001's, unless named).
struct Store
{
    QString merchant;
    QStringList members;
};

// The demo store, its branch and as many more as there are stores past two: copies of the
// demo store that prepareBooks makes ("store001-3", ...), with its goods and members.
QList<Store> chainStores(int count);

struct Plan
{
    QList<Store> stores = chainStores(1);
    // The office as a till's [BackOffice] Url names it: one server, or several serving the
    // same books, the tills dealt out among them in turn.
    QStringList urls;
    int tills = 1;
    qint64 msecs = 20000;        // posting stops after this long...
    int documentsPerTill = 2000; // ...or once each till has settled this many documents
    quint32 seed = 1;
    int lostReplyPercent = 8;    // of documents answered, posted again as kept
    int timeoutMs = 10000;       // the link's time-out
    QString certSha256;          // the pin of an https:// server's certificate
};

// One document a till settled or tried to: what the books must hold of it.
struct Document
{
    enum Kind { Bill, Return, TopUp };
    enum Fate { Waiting, Booked, Refused };
    Kind kind = Bill;
    QString key;           // "ClientBillKey" (bills, returns) or "ClientReceiveKey" (top-ups)
    QString store;         // the till's store ("ContactId")
    QJsonObject params;    // as first posted
    Fate fate = Waiting;   // Waiting: kept, still to be sent
    QString answeredId;    // the id the office gave it ("SaleId", "ReturnNo", "ReceiveId")
    QString refusal;
    bool lostReply = false;   // answered, but kept as if the answer had been lost
    int afterActions = 0;     // a kept document is sent from this action on
};

// What all tills did; save times in milliseconds of bills answered at their first post.
struct Figures
{
    qint64 billsBooked = 0, returnsBooked = 0, topUpsBooked = 0;
    QHash<QString, qint64> billsAt;   // bills booked by store ("ContactId")
    qint64 refusals = 0;      // documents the office refused (dropped)
    qint64 resends = 0;       // posts of kept documents
    qint64 noAnswers = 0;     // posts that got no answer
    QString firstNoAnswer;    // what the link said of the first of them, and when
    qint64 keptUnanswered = 0;   // new documents kept because their first post got no answer
    qint64 stillKept = 0;     // documents never answered by the end
    std::vector<double> billSaveMs;
    QHash<QString, int> refusedFor;   // refusals by the office's message
    QStringList faults;               // what a till saw that must not be
    qint64 postingMsecs = 0;          // from the start to the last till's last new document
};

class Run
{
public:
    explicit Run(const Plan &plan);
    ~Run();
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // Logs every till in and sets them posting, each on a thread of its own. False (with
    // the reason in figures().faults) when a till could not log in.
    bool start();
    // Stops new documents (each till then only sends what it keeps).
    void stopPosting();
    // Waits until every till has stopped posting and sent all it keeps, or until
    // giveUpMsecs have passed (then whatever is still kept stays unanswered).
    bool finish(int giveUpMsecs);

    // Progress, readable while the tills run.
    qint64 settled() const { return m_settled; }
    qint64 noAnswers() const { return m_noAnswers; }
    qint64 resends() const { return m_resends; }
    qint64 keptUnanswered() const { return m_keptUnanswered; }
    int tillsDone() const { return m_tillsDone; }

    Figures figures() const;
    QList<Document> documents() const;

private:
    struct Till;
    friend struct Till;
    struct Pool;

    Plan m_plan;
    std::unique_ptr<Pool> m_pool;
    std::vector<std::unique_ptr<Till>> m_tills;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_posting{false};
    std::atomic<bool> m_giveUp{false};
    std::atomic<qint64> m_settled{0};
    std::atomic<qint64> m_noAnswers{0};
    std::atomic<qint64> m_resends{0};
    std::atomic<qint64> m_keptUnanswered{0};
    std::atomic<int> m_tillsDone{0};
    qint64 m_startedMs = 0;
    std::atomic<qint64> m_lastPostedMs{0};
};

// The books against what the tills settled: every document answered with success or kept
// is booked exactly once (counted by its key in the books), in its till's store, and none
// that was refused is. One line per fault. books: a SQLite file's path or PostgreSQL books,
// as the office names them (bo::postgresBooks).
QStringList bookedOnce(const QString &books, const QList<Document> &documents);

// Each store's numbers of each kind and day run from 1 without a gap or a number twice: one
// line per fault.
QStringList numberedUnbroken(const QString &books);

// A bill's "payType" from its shares (cents): the digits of stored value (3), cash (1) and
// card (2) in that order; "1" for a bill that took none of them (all of it owed).
QString billPayType(qint64 pre, qint64 cash, qint64 bank);

// p in 0..100 of the values (sorted here); 0 when there are none.
double percentile(std::vector<double> values, double p);

// The demo books made ready for a day of many tills: a copy of the seed with its products
// stocked (so that no till's stock test stops a sale), and the stores of chainStores(stores)
// past the demo's two. False when the copy failed.
bool prepareBooks(const QString &seedFile, const QString &booksPath, int stores = 2);

} // namespace LoadTills
