#pragma once

#include <QSharedMemory>
#include <QString>

#include <memory>

// Keeps a second copy of the cashier from running on this machine: a 1024-byte shared
// memory segment under the installation's key.
//
// On Unix a segment outlives a process that was killed or crashed, and attaching to it
// still succeeds. So beside the segment the running copy holds an exclusive lock on a
// small lock file for as long as it runs; the kernel drops that lock with the process.
// Whoever gets the lock is the running copy: any segment under the key is a leftover of
// a copy that died or is still ending, cleared when it can be and shared when it cannot.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString &key);
    ~SingleInstanceGuard();

    // True when this process is now the one running copy. The lock may still be held for a
    // moment by a copy that is dying (a crash) or by a start racing this one; it keeps
    // asking for up to waitMs. A restart lets go of it before the new copy starts.
    bool acquire(int waitMs = 1500);
    // Lets go of everything held under the key, the segment with the lock Qt keeps beside
    // it, and then of the lock file (before a restart starts the new copy): the rest of
    // this copy's ending touches nothing the new copy uses.
    void release();
    bool isHeld() const { return m_lockFd >= 0; }
    QString lockFilePath() const;

private:
    QString m_key;
    std::unique_ptr<QSharedMemory> m_memory;
    int m_lockFd = -1;
};
