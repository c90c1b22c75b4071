#pragma once

// Where the machine's cores go while tills load a server (the load run, the poll run): read
// from /proc, the database's processes (a PostgreSQL cluster's postmaster and all it started),
// the servers', this program's own.
#include "BoDatabase.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QUuid>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace LoadTills {

// A process's parent and its processor time so far in clock ticks (user and system), from
// /proc/PID/stat; false when it is gone.
inline bool processTicks(qint64 pid, qint64 *parent, qint64 *ticks)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command's name may hold spaces: the fields go on after its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return false;
    *parent = fields.at(1).toLongLong();
    *ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return true;
}

// The machine's processor time so far in clock ticks: busy (neither idle nor waiting for the
// disk) and all.
inline void machineTicks(qint64 *busy, qint64 *all)
{
    QFile stat(QStringLiteral("/proc/stat"));
    *busy = *all = 0;
    if (!stat.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    for (int i = 1; i < fields.size(); ++i) {
        const qint64 v = fields.at(i).toLongLong();
        *all += v;
        if (i != 4 && i != 5)
            *busy += v;
    }
}

// The processes of the PostgreSQL cluster the books are on: its postmaster (the parent of the
// backend this program is given) and all it started. 0 when the books are no cluster's here.
inline qint64 postmasterOf(const QString &books)
{
    if (bo::engineOf(books) != bo::Engine::PostgreSQL)
        return 0;
    bo::Connection db(QStringLiteral("postmaster-") + QUuid::createUuid().toString(), books);
    if (!db.isOpen())
        return 0;
    qint64 parent = 0, ticks = 0;
    const qint64 backend = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    return processTicks(backend, &parent, &ticks) ? parent : 0;
}

// Where the machine's cores went over a run: the machine's whole, the database's processes,
// the servers', this program's own (the tills).
class CoresWatch
{
public:
    CoresWatch(qint64 postmaster, const QList<qint64> &servers) : m_postmaster(postmaster), m_servers(servers)
    {
        sample(&m_start);
    }
    void stop() { sample(&m_end); }
    // Cores busy on average (processor seconds a second).
    double machine() const
    {
        const qint64 all = m_end.machineAll - m_start.machineAll;
        return all > 0 ? double(m_end.machineBusy - m_start.machineBusy) / double(all) * m_cpus : -1;
    }
    double database() const { return m_postmaster ? cores(delta(m_start.database, m_end.database)) : -1; }
    double serving() const { return cores(delta(m_start.servers, m_end.servers)); }
    double tilling() const { return cores(m_end.self - m_start.self); }
    double seconds() const { return std::chrono::duration<double>(m_end.at - m_start.at).count(); }

private:
    struct Sample
    {
        std::chrono::steady_clock::time_point at;
        qint64 machineBusy = 0, machineAll = 0, self = 0;
        QHash<qint64, qint64> database, servers;   // by process
    };
    static double tickSeconds() { return 1.0 / double(sysconf(_SC_CLK_TCK)); }
    double cores(qint64 ticks) const { return double(ticks) * tickSeconds() / qMax(1e-9, seconds()); }
    // A process that began after the first sample counts from nothing; one that ended before
    // the last is lost (the servers' connections last the run).
    static qint64 delta(const QHash<qint64, qint64> &from, const QHash<qint64, qint64> &to)
    {
        qint64 sum = 0;
        for (auto it = to.constBegin(); it != to.constEnd(); ++it)
            sum += it.value() - from.value(it.key());
        return sum;
    }
    void sample(Sample *s)
    {
        s->at = std::chrono::steady_clock::now();
        machineTicks(&s->machineBusy, &s->machineAll);
        qint64 parent = 0, ticks = 0;
        if (processTicks(getpid(), &parent, &ticks))
            s->self = ticks;
        for (const qint64 pid : m_servers)
            if (processTicks(pid, &parent, &ticks))
                s->servers.insert(pid, ticks);
        if (!m_postmaster)
            return;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && processTicks(pid, &parent, &ticks) && (pid == m_postmaster || parent == m_postmaster))
                s->database.insert(pid, ticks);
        }
    }

    const int m_cpus = int(std::thread::hardware_concurrency());
    qint64 m_postmaster;
    QList<qint64> m_servers;
    Sample m_start, m_end;
};

inline double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace LoadTills
