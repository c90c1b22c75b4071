#include "RequestLog.h"

#include <QFile>

#include <algorithm>
#include <ctime>
#include <string>

QString oneLine(const QString &text)
{
    // Most lines (a till's request and how it went) are printable ASCII, nothing to escape:
    // the same text, without a look at each character's category.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('\\');
        }))
        return text;
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (c == QLatin1Char('\\'))
            line += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            line += QLatin1String("\\r");
        else if (category == QChar::Other_Control || category == QChar::Separator_Line
                 || category == QChar::Separator_Paragraph)
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

RequestLog::~RequestLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool RequestLog::open(const QString &path)
{
    if (path.isEmpty())
        return true;
    m_file = std::fopen(QFile::encodeName(path).constData(), "a");
    return m_file != nullptr;
}

// The local time as ISO 8601 to the millisecond. Read with localtime_r, which reads the zone's
// rules once a process: QDateTime's local time asks the system for the zone again at every
// call (a look at /etc/localtime), a cost at every line of a server whose idle tills poll.
namespace {

// Appends the stamp and a space to line.
void stampNow(std::string &line)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The second's part is the same for every line of a second: made once a second a thread.
    thread_local time_t madeFor = -1;
    thread_local char second[32];
    thread_local int secondLength = 0;
    const time_t seconds = now.tv_sec;
    if (seconds != madeFor) {
        tm local{};
        ::localtime_r(&seconds, &local);
        const int length = std::snprintf(second, sizeof second, "%04d-%02d-%02dT%02d:%02d:%02d.", local.tm_year + 1900,
                                         local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        secondLength = qBound(0, length, int(sizeof second) - 1);
        madeFor = seconds;
    }
    const int millis = int(now.tv_nsec / 1000000);
    line.append(second, size_t(secondLength));
    line += char('0' + millis / 100);
    line += char('0' + millis / 10 % 10);
    line += char('0' + millis % 10);
    line += ' ';
}

} // namespace

void RequestLog::line(const QString &text)
{
    // One write a line (stderr is unbuffered: each piece would be a call of its own), made in
    // the thread's own buffer (a server's line at every request).
    thread_local std::string bytes;
    bytes.clear();
    stampNow(bytes);
    const QByteArray said = oneLine(text).toUtf8();
    bytes.append(said.constData(), size_t(said.size()));
    bytes += '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    std::FILE *out = m_file ? m_file : stderr;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
}
