#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh home folder for one test: AppProperty::HomeDir points at it (with "assets" in
// it), program-wide state is back at its first values, the restart is a counted hook.
// The destructor releases the local databases so the folder can go.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const;
    int restarts() const { return m_restarts; }

private:
    QTemporaryDir m_dir;
    int m_restarts = 0;
};
