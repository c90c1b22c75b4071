#pragma once

#include <QSharedMemory>
#include <QString>

#include <memory>

// Keeps a second copy of the cashier from running on this machine: a 1024-byte shared
// memory segment under the installation's key.
//
// On Unix a segment outlives a process that was killed or crashed, and attaching to it
// still succeeds; and the files Qt keys it by, like any file in the temp folder, go when a
// cleaner of old temp files passes. So who runs is decided by a name the kernel alone
// holds: an abstract Unix socket address derived from the key, bound by the running copy
// for as long as it runs. No file stands for it, nothing on disk can take it away, and the
// kernel lets go of it with the process, however that ends. Whoever binds the name is the
// running copy: any segment under the key is a leftover of a copy that died or is still
// ending, cleared when it can be and shared when it cannot.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString &key);
    ~SingleInstanceGuard();

    // True when this process is now the one running copy. The name may still be held for a
    // moment by a copy that is dying (a crash) or by a start racing this one; it keeps
    // asking for up to waitMs. A restart lets go of it before the new copy starts.
    bool acquire(int waitMs = 1500);
    // Lets go of everything held under the key, the segment with the lock Qt keeps beside
    // it, and then of the name (before a restart starts the new copy): the rest of this
    // copy's ending touches nothing the new copy uses.
    void release();
    bool isHeld() const { return m_nameFd >= 0; }

private:
    // The abstract socket address (without its leading zero byte) that stands for the key.
    QByteArray instanceName() const;

    QString m_key;
    std::unique_ptr<QSharedMemory> m_memory;
    int m_nameFd = -1;
};
