#pragma once

// The server's log: one line per request, and the office's own warnings, to stderr or the
// --log file.
#include <QString>

#include <cstdio>
#include <mutex>

// A line of the log is one line whatever it quotes, and shows what it quotes: every control
// character (C0, DEL, C1) and the line and paragraph separators a request carried (a "%0A" or
// "%C2%85" in its path) are written as escapes, so nothing sent can start a line of its own
// or move a terminal's cursor.
QString oneLine(const QString &text);

class RequestLog
{
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    // The file the lines are added to (empty: stderr); false when it cannot be written.
    bool open(const QString &path);
    // The time, then text as one line.
    void line(const QString &text);

private:
    std::FILE *m_file = nullptr;
    std::mutex m_mutex;
};
