#include "BoServedMark.h"

#include "BoDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>

namespace bo {

namespace {

const char *const NumberedKinds[] = {"sale", "return", "receive"};

struct Mark
{
    QString books;
    qint64 place = -1;
};

Mark readMark(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Mark();
    const QJsonObject o = QJsonDocument::fromJson(file.read(4096)).object();
    Mark mark;
    mark.books = o.value(QStringLiteral("books")).toString();
    bool ok = false;
    mark.place = o.value(QStringLiteral("served")).toString().toLongLong(&ok);
    if (!ok)
        mark.place = -1;
    return mark;
}

} // namespace

QString servedMarkOf(const QString &booksFile)
{
    const QFileInfo info(booksFile);
    return info.absoluteDir().filePath(info.fileName() + QStringLiteral(".served"));
}

QString servedMarkIn(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("books.served"));
}

QString booksIdentity(Connection &db, bool make)
{
    const QString known = db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'books_id'")).toString();
    if (!known.isEmpty() || !make)
        return known;
    db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES ('books_id', ?) ON CONFLICT(key) DO NOTHING"), {newId()});
    return db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'books_id'")).toString();
}

BooksRestore lastRestore(Connection &db)
{
    BooksRestore r;
    const Row row = db.selectOne(QStringLiteral("SELECT restore_id, restored_at, books_place, served_place, jump, first_day,"
                                                " last_day FROM books_restore ORDER BY restored_at DESC, restore_id LIMIT 1"));
    if (row.isEmpty())
        return r;
    r.id = row.value(QStringLiteral("restore_id")).toString();
    r.restoredAt = row.value(QStringLiteral("restored_at")).toString();
    r.booksPlace = row.value(QStringLiteral("books_place")).toLongLong();
    r.servedPlace = row.value(QStringLiteral("served_place")).toLongLong();
    r.jump = row.value(QStringLiteral("jump")).toLongLong();
    r.firstDay = row.value(QStringLiteral("first_day")).toString();
    r.lastDay = row.value(QStringLiteral("last_day")).toString();
    return r;
}

QString restoreText(const BooksRestore &r)
{
    return QStringLiteral("the books came back older than this office served them (at %1: booked to place %2, served to"
                          " %3): every store's running numbers of %4 to %5 moved on by %6, past any number handed out"
                          " since the copy; each till gives back what it printed at its next login or check")
        .arg(r.restoredAt)
        .arg(r.booksPlace)
        .arg(r.servedPlace)
        .arg(r.firstDay, r.lastDay)
        .arg(r.jump);
}

ServedMark::ServedMark(const QString &path) : m_path(path) {}

BooksRestore ServedMark::takeBooks(Connection &db)
{
    BooksRestore restore;
    const Mark mark = readMark(m_path);
    db.begin();
    try {
        m_books = booksIdentity(db, true);
        const qint64 place = db.lastBookingPlace();
        if (!mark.books.isEmpty() && mark.books == m_books && place < mark.place) {
            // Every document booked since the copy took a place, and a number at most: no
            // store's counter of any day moved by more than the places between.
            restore.jump = qMin<qint64>(mark.place - place, LastRunningNumber);
            const QDate today = QDate::currentDate();
            restore.firstDay = today.addDays(-RestoreDaysBack).toString(QStringLiteral("yyyyMMdd"));
            restore.lastDay = today.addDays(1).toString(QStringLiteral("yyyyMMdd"));
            for (QDate day = today.addDays(-RestoreDaysBack); day <= today.addDays(1); day = day.addDays(1))
                for (const char *kind : NumberedKinds)
                    db.exec(QStringLiteral("INSERT INTO bill_counter(contact_id, kind, day, last_no)"
                                           " SELECT contact_id, CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS INTEGER)"
                                           " FROM store WHERE 1 = 1"
                                           " ON CONFLICT(contact_id, kind, day) DO UPDATE SET last_no = CASE"
                                           " WHEN bill_counter.last_no + CAST(? AS INTEGER) > %1 THEN %1"
                                           " ELSE bill_counter.last_no + CAST(? AS INTEGER) END")
                                .arg(LastRunningNumber),
                            {QLatin1String(kind), day.toString(QStringLiteral("yyyyMMdd")), restore.jump, restore.jump,
                             restore.jump});
            // The books' order goes on past the mark: the next start finds them as served.
            db.setLastBookingPlace(mark.place);
            restore.id = newId();
            restore.restoredAt = nowText();
            restore.booksPlace = place;
            restore.servedPlace = mark.place;
            db.exec(QStringLiteral("INSERT INTO books_restore(restore_id, restored_at, books_place, served_place, jump,"
                                   " first_day, last_day) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {restore.id, restore.restoredAt, place, mark.place, restore.jump, restore.firstDay, restore.lastDay});
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    note(db, true);
    return restore;
}

bool ServedMark::due()
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;   // another request is marking it now
    return !m_books.isEmpty() && !lookedLately(QDateTime::currentDateTimeUtc());
}

bool ServedMark::lookedLately(const QDateTime &now) const
{
    return m_lastLook.isValid() && m_lastLook.msecsTo(now) >= 0 && m_lastLook.msecsTo(now) < 1000;
}

void ServedMark::note(Connection &db, bool force)
{
    std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
    if (force)
        lock.lock();
    else if (!lock.try_lock())
        return;   // another request is marking it now
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_books.isEmpty() || (!force && lookedLately(now)))
        return;
    m_lastLook = now;
    qint64 place = -1;
    try {
        place = db.lastBookingPlace();
    } catch (const DbFault &fault) {
        qWarning() << "the office could not read how far it served its books:" << fault.what;
        return;
    }
    if (place > m_written)
        write(m_books, place);
}

void ServedMark::write(const QString &books, qint64 place)
{
    // Never behind what this file says already (two servers of one data folder).
    const Mark before = readMark(m_path);
    if (before.books == books && before.place > place)
        place = before.place;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "the office could not keep its mark of the books it served:" << m_path << file.errorString();
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("books"), books},
                                         {QStringLiteral("served"), QString::number(place)},
                                         {QStringLiteral("at"), nowText()}})
                   .toJson(QJsonDocument::Compact));
    if (file.commit())
        m_written = place;
    else
        qWarning() << "the office could not keep its mark of the books it served:" << m_path << file.errorString();
}

} // namespace bo
