#pragma once

#include <QString>
#include <functional>
#include <memory>

// A till's copy of its store's catalogue (products, units and barcodes, prices and member
// prices, classes, promotions and their items, member ranks, the store's members without
// their money, settings, the label scale, the store itself, its receipt templates), kept in a SQLite file of the
// till (its account-set database, its owner's alone) in the office's own tables, and the
// catalogue's requests answered from it by the office's own answers: the reply text is the
// one the office would give a till of that store for the same books.
//
// The copy is filled by download(): the first time whole, then only the rows changed since
// the mark of the last download (the office marks each row, see BoChangeMarks.h), deleted
// rows included; the receipt templates whole, whenever the office's digest of them is not
// the one the copy holds. A download is one transaction: a reader sees the copy before it or after it,
// never half of it, and a download cut short leaves the copy as it was.
//
// Safe from several threads at once: each thread reads through a connection of its own.
class TillCatalogue
{
public:
    using Post = std::function<QString(const QString &service, const QString &method, const QString &jsonParams,
                                       const QString &route)>;

    TillCatalogue();
    ~TillCatalogue();
    TillCatalogue(const TillCatalogue &) = delete;
    TillCatalogue &operator=(const TillCatalogue &) = delete;

    // The file the copy lives in (the logged-in account set's). A new file lets go of the old
    // one; the copy it already holds is answered from at once (a till started again).
    void setFile(const QString &path);
    QString file() const;

    // The requests the copy answers: the barcode look-up, price rules and points flags, the
    // gift activity, the product list and search, the class tree, the no-code product, the
    // store's settings and label scale, and the store's receipt templates (once a download
    // brought them: an office of an earlier release sends none, and is asked). Everything else (members' points and stored value,
    // coupons, bills, payments, all that books) is always the office's.
    static bool answers(const QString &service, const QString &method);
    // The member look-ups (by card, phone or name; by id; her points and stored value) the copy
    // answers only when the office is not reached: who she is and her rate, her points and
    // stored value 0, the reply marked "FromTillCopy". The office is asked first.
    static bool answersOffline(const QString &service, const QString &method);

    // The store whose whole catalogue the copy holds (empty: none yet).
    QString store() const;
    // The office's mark the copy is at (0: none).
    qint64 mark() const;

    // The copy's reply to a catalogue request of its store, as the office would give it to a
    // till logged in to that store. Empty text when the copy cannot answer: no whole download
    // of that store, not a catalogue request, or the file could not be read.
    // guestsOnly: a request that names a member (her rate is kept with her account at the
    // office) is not answered either.
    QString answer(const QString &service, const QString &method, const QString &jsonParams,
                   const QString &route, bool guestsOnly = false);

    struct Outcome
    {
        bool done = false;      // the copy is at the office's mark now
        bool changed = false;   // something was written
        qint64 rows = 0;        // rows downloaded (deleted ones included)
        qint64 bytes = 0;       // reply text downloaded
        QString why;            // why it failed: the office's message, or empty when not reached
    };
    // Brings the copy of the store up to the office's mark through post (the office's
    // requests). progress, when given, is told the percentage done; stop, when it says true,
    // ends the download without writing anything.
    Outcome download(const Post &post, const QString &contactId, const std::function<void(int)> &progress = {},
                     const std::function<bool()> &stop = {});

    // Lets go of the file (every thread's connection); it is opened again when next needed.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
