#include "HttpFront.h"

#include "BoCatalogue.h"
#include "BoRoutes.h"
#include "BoSchema.h"
#include "BooksWorkers.h"
#include "ConnectionGate.h"
#include "EmbeddedBackOffice.h"
#include "ExpiringMap.h"
#include "HealthCheck.h"
#include "RequestLanes.h"
#include "RequestLog.h"
#include "TlsChecks.h"
#include "WireRequests.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringBuilder>
#include <QThread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <malloc.h>
#include <pthread.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <limits>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

namespace front {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

int loginThreads()
{
    // With the kept thread, no more than the office hashes at once (half the cores): a login
    // given a thread is never kept waiting for a hash's turn by others' hashes. Those of an
    // address held back run beside them on what the cores leave, in places of their own.
    return std::max(1, std::min(QThread::idealThreadCount() / 2, 4) - 1);
}

namespace {

constexpr const char *JsonType = "application/json; charset=utf-8";
// The most of a stranger's text (a path, a route, a name) a log line or a refusal quotes.
constexpr int MostQuoted = 200;
// Connections waiting to be taken up: a chain's tills coming back at once after an outage,
// or a till connecting while strangers churn connections, are not turned away by the kernel
// (whose bound, somaxconn, caps it).
constexpr int ListenBacklog = 4096;
// Connections a thread accepts at once when its listening socket is ready, beyond the first.
constexpr int AcceptBatch = 64;
// A token the office took is a till's for this long after its last answer (a server
// restarted, or a token ended elsewhere, is simply asked again: the office decides).
constexpr auto TokenKept = 15min;
constexpr size_t TokensKept = 20000;
// The largest request whose answer from what the office keeps a connection keeps to answer it
// again: a till's poll is a few hundred bytes.
constexpr size_t KeptPollMost = 1024;
// The polls a connection keeps the answers of: an idle till's selling window asks two things in
// turn, its catalogue copy a third.
constexpr size_t KeptPollsPerConnection = 4;

using wire::failureText;

const QString &busyText()
{
    static const QString text = QStringLiteral("后台暂时无法应答，请稍后再试");
    return text;
}

// The path as the tills' library sends it: %XX decoded, the query left off.
std::string pathOf(beast::string_view target)
{
    const auto query = target.find('?');
    if (query != beast::string_view::npos)
        target = target.substr(0, query);
    std::string path;
    path.reserve(target.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && hex(target[i + 1]) >= 0 && hex(target[i + 2]) >= 0) {
            path += char(hex(target[i + 1]) * 16 + hex(target[i + 2]));
            i += 2;
        } else {
            path += target[i];
        }
    }
    return path;
}

std::string peerOf(const tcp::endpoint &endpoint)
{
    const net::ip::address address = endpoint.address();
    // An IPv4 client of a dual-stack socket is that IPv4 address.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// Tokens the office took lately: their requests are the tills', served before strangers'.
// Only for that order: whether a token is live is the office's to decide at every request.
class LiveTokens
{
public:
    bool has(const std::string &token)
    {
        if (token.empty())
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tokens.fresh(token, std::chrono::steady_clock::now());
    }
    void took(const std::string &token)
    {
        if (token.empty())
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tokens.mark(token, std::chrono::steady_clock::now());
    }
    void refused(const std::string &token)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tokens.erase(token);
    }

private:
    std::mutex m_mutex;
    // A till that logs in now goes before one whose token was last answered longest ago.
    ExpiringMap<bool> m_tokens{TokenKept, TokensKept, ExpiringMap<bool>::WhenFull::DropOldest};
};

// Bytes held per key (an address, a till's token) and in all, against a bound of each.
class HeldBytes
{
public:
    HeldBytes(qint64 perKey, qint64 all) : m_perKey(perKey), m_most(all) {}
    // Counts bytes for key: false, counting nothing, when bounded and beyond either bound.
    bool take(const std::string &key, qint64 bytes, bool bounded = true)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        qint64 &of = m_of[key];
        if (bounded && (of + bytes > m_perKey || m_all + bytes > m_most)) {
            if (of == 0)
                m_of.erase(key);
            return false;
        }
        of += bytes;
        m_all += bytes;
        return true;
    }
    void giveBack(const std::string &key, qint64 bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_of.find(key);
        if (it == m_of.end())
            return;
        it->second -= bytes;
        m_all -= bytes;
        if (it->second <= 0)
            m_of.erase(it);
    }
    // Whether key, or all, hold their bound already.
    bool full(const std::string &key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_of.find(key);
        return m_all >= m_most || (it != m_of.end() && it->second >= m_perKey);
    }

private:
    const qint64 m_perKey;
    const qint64 m_most;
    std::mutex m_mutex;
    std::map<std::string, qint64> m_of;
    qint64 m_all = 0;
};

// What one stranger's request holds of the strangers' bodies, and the most its body may be.
class Charge
{
public:
    Charge() = default;
    Charge(const Charge &) = delete;
    Charge &operator=(const Charge &) = delete;
    ~Charge() { release(); }

    void arm(HeldBytes *bytes, const std::string *peer, qint64 limit)
    {
        release();
        m_bytes = bytes;
        m_peer = peer;
        m_limit = limit;
    }
    // More of the body arrived: false when it is beyond the body's bound...
    bool bound(qint64 size) const { return !m_bytes || size <= m_limit; }
    // ...or beyond what the address and the strangers may hold.
    bool take(qint64 bytes)
    {
        if (!m_bytes)
            return true;
        if (!m_bytes->take(*m_peer, bytes))
            return false;
        m_taken += bytes;
        return true;
    }
    void release()
    {
        if (m_bytes && m_taken > 0)
            m_bytes->giveBack(*m_peer, m_taken);
        m_bytes = nullptr;
        m_taken = 0;
    }
    bool refused = false;   // the body was cut for want of room, not for its size

private:
    HeldBytes *m_bytes = nullptr;
    const std::string *m_peer = nullptr;
    qint64 m_limit = 0;
    qint64 m_taken = 0;
};

// A request's body as it arrives: nothing kept for what the header announces, each piece
// counted (a stranger's) before it is kept.
struct ArrivingBody
{
    struct value_type
    {
        std::string text;
        Charge *charge = nullptr;
    };

    class reader
    {
    public:
        template <bool isRequest, class Fields>
        explicit reader(http::header<isRequest, Fields> &, value_type &body) : m_body(body)
        {
        }
        void init(const boost::optional<std::uint64_t> &, beast::error_code &ec) { ec = {}; }
        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence &buffers, beast::error_code &ec)
        {
            const std::size_t extra = net::buffer_size(buffers);
            if (Charge *charge = m_body.charge) {
                if (!charge->bound(qint64(m_body.text.size() + extra))) {
                    ec = http::error::body_limit;
                    return 0;
                }
                if (!charge->take(qint64(extra))) {
                    charge->refused = true;
                    ec = http::error::body_limit;
                    return 0;
                }
            }
            const std::size_t size = m_body.text.size();
            m_body.text.resize(size + extra);
            net::buffer_copy(net::buffer(&m_body.text[size], extra), buffers);
            ec = {};
            return extra;
        }
        void finish(beast::error_code &ec) { ec = {}; }

    private:
        value_type &m_body;
    };
};

using Request = http::request<ArrivingBody>;

// Devices a login was answered for: a till that logged in here before finds room for its
// login whatever strangers send. Only their digests, and a bounded number.
class KnownDevices
{
public:
    static std::string digest(const QString &deviceKey)
    {
        return QCryptographicHash::hash(deviceKey.toUtf8(), QCryptographicHash::Sha256).toStdString();
    }
    bool has(const QString &deviceKey)
    {
        if (deviceKey.isEmpty())
            return false;
        const std::string key = digest(deviceKey);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_devices.fresh(key, std::chrono::steady_clock::now());
    }
    void answered(const QString &deviceKey)
    {
        if (deviceKey.isEmpty())
            return;
        const std::string key = digest(deviceKey);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.mark(key, std::chrono::steady_clock::now());
    }

private:
    std::mutex m_mutex;
    ExpiringMap<bool> m_devices{std::chrono::hours(24 * 30), 20000};
};

// A reply, and what the log line says of it.
struct Answer
{
    int status = 200;
    std::string body;
    bool handled = false;   // the office's (else the server's own)
    QString what;           // "SERVICE/METHOD", or "METHOD PATH" when not the office's
    QString till;           // the device the token names
    qint64 msecs = -1;
    bool close = false;
    bool noStore = false;
    QString outcome;        // the log's word for how it went (the office's: as it answered)
    QString why;            // the server's own refusal: why, as the log says it (cut short)
};

class Session;

class Front
{
public:
    Front(const Settings &settings, EmbeddedBackOffice &office, RequestLog &log);

    bool listen(QString *why);
    void run(const sigset_t &stopSignals, int *stopSignal);

    const Settings settings;
    EmbeddedBackOffice &office;
    RequestLog &log;
    // One context a thread, each connection on one of them for its life: what wakes for a
    // connection's bytes runs its handlers there (a context shared by many threads hands
    // events from thread to thread, a wake-up each, which a loaded machine makes slow); a
    // reply from the books is written by the worker that made it, in the connection's order.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    net::io_context &io;
    std::optional<net::ssl::context> tls;
    // Each context's thread accepts its own connections on a listening socket of its own (the
    // system deals the connections out among them): a connection accepted by one thread and
    // handed to another woke both, which cost the server as much again as the poll it brought.
    struct Listening
    {
        explicit Listening(net::io_context &context) : acceptor(context), pause(context) {}
        tcp::acceptor acceptor;
        net::steady_timer pause;
        tcp::endpoint peer;   // of the connection being accepted
    };
    std::vector<std::unique_ptr<Listening>> listening;
    int port = 0;
    ConnectionGate gate;
    LiveTokens tokens;
    // The strangers' bodies held (being read, or waiting to be answered).
    HeldBytes strangersBytes{StrangersBytesPerAddress, StrangersBodyBytes};
    // The answers being written, per asker (a till's token, a stranger's address): an asker
    // beyond its part is answered busy until its readers took what it holds.
    HeldBytes answerBytes{AnswerBytesPerAsker, AnswerBytesInAll};
    KnownDevices devices;
    BooksWorkers books;
    BooksWorkers logins;
    BooksWorkers idleLogins;
    FairLane tillLane;
    FairLane strangerLane;
    FairLane loginLane;
    HealthCheck health;
    std::atomic<bool> stopping{false};
    // Connections ended since the memory they held was last given back to the system.
    std::atomic<int> ended{0};

    void add(ConnectionGate::Id id, const std::shared_ptr<Session> &session);
    void remove(ConnectionGate::Id id);
    void cut(ConnectionGate::Id id);
    void say(const Answer &answer, const std::string &method, const std::string &path, const std::string &peer,
             bool stranger);
    void handshakeFailed(const std::string &peer, const beast::error_code &ec);

private:
    void accept(Listening &on);
    // On the thread of the socket's context.
    void take(tcp::socket socket, const tcp::endpoint &remote);
    void nowAndThen();
    void stop();

    std::mutex m_sessionsMutex;
    std::unordered_map<ConnectionGate::Id, std::weak_ptr<Session>> m_sessions;
    // Keeps the threads serving until the server stops and its last connection is gone
    // (under m_sessionsMutex).
    std::vector<net::executor_work_guard<net::io_context::executor_type>> m_working;
    net::steady_timer m_nowAndThen{io};
};

ConnectionGate::Limits gateLimits()
{
    ConnectionGate::Limits limits;
    // As many connections as the process may open, less what the books and the log take.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        limits.connections = int(std::clamp<rlim_t>(files.rlim_cur, 256, 65536)) - 128;
    }
    limits.connections = std::min(limits.connections, 16384);
    limits.strangers = std::min(limits.strangers, limits.connections / 2);
    limits.perAddress = std::min(limits.perAddress, limits.strangers);
    return limits;
}

FairLane::Limits tillLimits(int booksConnections)
{
    // Every worker, but a quarter of them (two at least) for one token: a till asks one or two
    // things at a time, and one till's requests (a program that lies, a stolen token) never
    // keep the others waiting behind them nor take more than that of the cores.
    FairLane::Limits limits;
    limits.running = booksConnections;
    limits.runningPerKey = std::max(2, booksConnections / 4);
    limits.waiting = 1024;
    limits.waitingPerKey = 16;
    return limits;
}

FairLane::Limits strangerLimits(int booksConnections)
{
    // A quarter of the books' workers at most: the rest are the tills' whatever strangers send.
    FairLane::Limits limits;
    limits.running = std::max(1, booksConnections / 4);
    limits.waiting = 256;
    limits.waitingPerKey = 8;
    return limits;
}

FairLane::Limits loginLimits()
{
    // One hash at a time for an address (or a device), as the office hashes them.
    FairLane::Limits limits;
    limits.running = loginThreads();
    limits.runningPerKey = 1;
    limits.keptForFirst = 1;
    limits.waiting = 256;
    limits.waitingFirst = 64;
    limits.waitingPerKey = 4;
    return limits;
}

std::vector<std::unique_ptr<net::io_context>> serving()
{
    std::vector<std::unique_ptr<net::io_context>> contexts;
    for (int i = 0; i < std::max(2, QThread::idealThreadCount()); ++i)
        contexts.push_back(std::make_unique<net::io_context>(1));
    return contexts;
}

Front::Front(const Settings &settings, EmbeddedBackOffice &office, RequestLog &log)
    : settings(settings), office(office), log(log), contexts(serving()), io(*contexts.front()), gate(gateLimits()),
      books(settings.booksConnections),
      logins(loginThreads() + loginLimits().keptForFirst),
      idleLogins(FairLane::idlePlacesOf(loginLimits()), FairLane::idleThread),
      tillLane(books, tillLimits(settings.booksConnections)),
      strangerLane(books, strangerLimits(settings.booksConnections)), loginLane(logins, loginLimits(), &idleLogins),
      health(office, 1s)
{
}

class Session : public std::enable_shared_from_this<Session>
{
    // The connection's one order: whatever touches its socket runs in it, one at a time, on
    // the thread that comes to it while no other holds it (its own thread for what its socket
    // and timers wake, the books' worker for the reply that worker made); what comes
    // meanwhile runs after, on the thread that holds it.
    class Serial
    {
    public:
        void run(std::function<void()> work)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_running) {
                    m_queued.push_back(std::move(work));
                    return;
                }
                m_running = true;
            }
            for (;;) {
                work();
                std::vector<std::function<void()>> after;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_queued.empty()) {
                        m_running = false;
                        after.swap(m_after);
                    } else {
                        work = std::move(m_queued.front());
                        m_queued.pop_front();
                        continue;
                    }
                }
                for (const auto &then : after)
                    then();
                return;
            }
        }
        // From work in the order: then runs once this thread has left the order. A hand-off
        // to the connection's thread made from inside it would wake that thread only to find
        // the order still held (its work then run here after all).
        void afterwards(std::function<void()> then)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_running) {
                    m_after.push_back(std::move(then));
                    return;
                }
            }
            then();
        }

    private:
        std::mutex m_mutex;
        bool m_running = false;
        std::deque<std::function<void()>> m_queued;
        std::vector<std::function<void()>> m_after;
    };

    // A completion handler run in the connection's order.
    template <class Handler>
    auto serially(Handler handler)
    {
        return [self = shared_from_this(), handler = std::move(handler)](auto... args) mutable {
            self->m_serial.run([handler, args...]() mutable { handler(args...); });
        };
    }
    // From any thread: work run on the connection's thread, in its order.
    template <class Work>
    void later(Work work)
    {
        net::post(m_executor, [self = shared_from_this(), work = std::move(work)]() mutable {
            self->m_serial.run(std::move(work));
        });
    }

public:
    Session(Front &front, tcp::socket socket, ConnectionGate::Id id, std::string peer)
        : m_front(front), m_id(id), m_peer(std::move(peer)), m_executor(socket.get_executor()),
          m_timer(socket.get_executor()), m_unreadTimer(socket.get_executor()), m_connected(std::chrono::steady_clock::now())
    {
        m_plain.emplace(std::move(socket));
    }
    ~Session()
    {
        ++m_front.ended;
        releaseAnswer();
        m_charge.release();
        m_front.gate.leave(m_id);
        m_front.remove(m_id);
    }

    void start()
    {
        if (m_front.tls) {
            // The TLS session is set up once the client sends its first byte: a connection that
            // never begins its handshake holds a socket, not a session's memory.
            m_timer.expires_at(m_connected + std::chrono::milliseconds(RequestDeadlineMs));
            m_timer.async_wait(serially([self = shared_from_this()](beast::error_code ec) {
                if (!ec)
                    self->close();
            }));
            m_plain->socket().async_wait(tcp::socket::wait_read, serially([self = shared_from_this()](beast::error_code ec) {
                self->firstBytes(ec);
            }));
            return;
        }
        lowest().expires_after(std::chrono::milliseconds(RequestDeadlineMs));
        readHeader();
    }

    // From any thread: the connection is closed (its pending reads end).
    void cut()
    {
        later([self = shared_from_this()] { self->close(); });
    }
    // From any thread: the server stops; a connection waiting for its next request ends now.
    void stopIfWaiting()
    {
        later([self = shared_from_this()] {
            if (self->m_waiting)
                self->close();
        });
    }

private:
    beast::tcp_stream &lowest() { return m_secure ? beast::get_lowest_layer(*m_secure) : *m_plain; }

    template <class Op>
    void withStream(Op &&op)
    {
        if (m_secure)
            op(*m_secure);
        else
            op(*m_plain);
    }

    void close()
    {
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
        m_timer.cancel();
        ++m_watch;
        m_unreadTimer.cancel();
    }

    // After a refusal sent before the request was read whole: the rest of what the client
    // sends is read and dropped for a while (up to DrainBytes, twice the body bound; a
    // stranger's, a few of its bodies: reading a stranger's megabytes to drop them would be
    // its flood's cost paid by the server), so that the refusal reaches it rather than a reset
    // while it is still sending.
    // A client still sending is given the time its bytes keep coming in (2 s without one ends
    // it), within the request's own deadline: a loaded machine's slow sender still reads its
    // refusal, and a trickle holds the connection no longer than a request may take.
    void closeAfterDraining()
    {
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_buffer.clear();
        m_drainEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(RequestDeadlineMs);
        drain(0);
    }

    void drain(std::size_t drained)
    {
        const std::size_t DrainBytes = m_tokenLive ? 2 * BodyLimit : 4 * StrangerBodyLimit;
        if (drained >= DrainBytes)
            return close();
        lowest().expires_at(std::min(std::chrono::steady_clock::now() + 2s, m_drainEnd));
        lowest().async_read_some(m_buffer.prepare(16384),
                                 serially([self = shared_from_this(), drained](beast::error_code ec, std::size_t n) {
                                     if (ec)
                                         return self->close();
                                     self->drain(drained + n);
                                 }));
    }

    void firstBytes(const beast::error_code &ec)
    {
        // Readable with nothing to read: the client went away before it began.
        beast::error_code none;
        if (ec || !lowest().socket().is_open() || lowest().socket().available(none) == 0)
            return close();
        // An address that opens handshakes faster than a store's tills do is closed here,
        // before the handshake costs a core anything.
        if (!m_front.gate.handshakeAllowed(m_peer))
            return close();
        m_front.gate.spoke(m_id);
        m_timer.cancel();
        m_secure.emplace(std::move(*m_plain), *m_front.tls);
        m_plain.reset();
        lowest().expires_at(m_connected + std::chrono::milliseconds(RequestDeadlineMs));
        m_secure->async_handshake(net::ssl::stream_base::server,
                                  serially([self = shared_from_this()](beast::error_code ec) { self->handshaken(ec); }));
    }

    void handshaken(const beast::error_code &ec)
    {
        if (ec) {
            m_front.handshakeFailed(m_peer, ec);
            return close();
        }
        readHeader();
    }

    // The next request: on a kept-alive connection its first byte within KeepAliveMs (a till's:
    // TillKeepAliveMs), then all of it within RequestDeadlineMs.
    void nextRequest()
    {
        if (m_front.stopping)
            return close();
        m_waiting = true;
        if (m_buffer.size() > 0) {
            stopWatchingUnread();
            lowest().expires_after(std::chrono::milliseconds(RequestDeadlineMs));
            return readHeader();
        }
        lowest().expires_after(std::chrono::milliseconds(m_tokenLive ? TillKeepAliveMs : KeepAliveMs));
        withStream([this](auto &stream) {
            stream.async_read_some(m_buffer.prepare(4096),
                                   serially([self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                       if (ec)
                                           return self->close();
                                       self->stopWatchingUnread();
                                       self->m_buffer.commit(n);
                                       self->lowest().expires_after(std::chrono::milliseconds(RequestDeadlineMs));
                                       self->readHeader();
                                   }));
        });
    }

    void readHeader()
    {
        m_waiting = true;
        m_tokenLive = false;
        m_charge.release();
        m_parser.emplace();
        m_parser->header_limit(HeaderLimit);
        // The announced length is judged once the header is whole (headerRead), knowing whose
        // the request is: refused while its fields are still coming, a till's would be drained
        // as a stranger's and reset while it still sends, its refusal lost.
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        withStream([this](auto &stream) {
            http::async_read_header(stream, m_buffer, *m_parser,
                                    serially([self = shared_from_this()](beast::error_code ec, std::size_t) {
                                        self->headerRead(ec);
                                    }));
        });
    }

    static QString tooLarge(qint64 limit)
    {
        return limit >= 1024 * 1024 ? QStringLiteral("请求内容过大（上限 %1 MiB）").arg(limit / (1024 * 1024))
                                    : QStringLiteral("请求内容过大（上限 %1 KiB）").arg(limit / 1024);
    }

    // What cannot be read as a request is answered once, and the connection closed.
    void refusedFor(const beast::error_code &ec)
    {
        if (ec == http::error::header_limit) {
            refuse(431, QStringLiteral("请求头过大（上限 %1 KiB）").arg(HeaderLimit / 1024));
        } else if (ec == http::error::body_limit) {
            if (m_charge.refused)
                refuse(503, busyText());
            else
                refuse(413, tooLarge(m_bodyLimit));
        } else if (ec.category() == http::make_error_code(http::error::end_of_stream).category()) {
            // Nothing came yet: the client went away, which is no request.
            if (ec == http::error::end_of_stream || ec == http::error::partial_message)
                close();
            else
                refuse(400, QStringLiteral("无法处理的请求（HTTP 400）"));
        } else {
            close();
        }
    }

    static_assert(LoginBodyLimit >= bo::DeclaredKeysMax * 40 + 64 * 1024,
                  "a login declaring every key it may must fit");
    static bool isLogin(const Request &request)
    {
        static const std::string login = std::string("/") + StandIn::Service + '/' + StandIn::Login.method;
        return request.method() == http::verb::post && pathOf(request.target()) == login;
    }

    static int fieldCount(const Request &request) { return int(std::distance(request.begin(), request.end())); }

    // "/SERVICE/METHOD", neither name empty nor holding a '/': the office's two names.
    static bool officeNames(const std::string &path, std::string *service, std::string *method)
    {
        if (path.size() < 4 || path[0] != '/')
            return false;
        const std::size_t slash = path.find('/', 1);
        if (slash == std::string::npos || slash == 1 || slash + 1 == path.size()
            || path.find('/', slash + 1) != std::string::npos)
            return false;
        *service = path.substr(1, slash - 1);
        *method = path.substr(slash + 1);
        return true;
    }

    void headerRead(const beast::error_code &ec)
    {
        m_bodyLimit = BodyLimit;
        if (ec)
            return refusedFor(ec);
        Request &request = m_parser->get();
        const auto encoding = request[http::field::content_encoding];
        if (!encoding.empty() && !beast::iequals(encoding, "identity"))
            return refuse(415, QStringLiteral("不接受压缩的请求内容"));
        // What the request is decided on is read from its header alone, and kept: a field a
        // chunked body's trailer would add is refused, never taken.
        m_token = std::string(request[EmbeddedBackOffice::TokenHeaderName]);
        // A login opens a session: a token it still carries (a till's ended one, the server
        // restarted since) is no part of it and never the reason it is refused.
        if (isLogin(request))
            m_token.clear();
        m_route = std::string(request[wire::RouteHeader]);
        m_fields = fieldCount(request);
        m_tokenLive = m_front.tokens.has(m_token);
        m_parser->body_limit(BodyLimit);
        if (const auto length = m_parser->content_length(); length && *length > std::uint64_t(BodyLimit))
            return refuse(413, tooLarge(BodyLimit));
        // A body that comes with a token the server did not take lately waits until the
        // office says whose the token is: one it refuses (forged, ended) is refused unread.
        if (!m_tokenLive && !m_token.empty() && !m_parser->is_done())
            return lookAtToken();
        bodyFollows();
    }

    // An address that keeps sending requests no login stands behind waits before each is
    // looked at (then runs once it did), holding no thread and no connection to the books
    // while it does.
    template <class Then>
    void afterTheAddressWaits(Then then)
    {
        const std::chrono::milliseconds wait = m_front.gate.waitFor(m_peer);
        if (wait.count() <= 0)
            return then();
        m_timer.expires_after(wait);
        m_timer.async_wait(serially([self = shared_from_this(), then](beast::error_code ec) {
            if (ec)
                return self->close();
            then();
        }));
    }

    void lookAtToken()
    {
        afterTheAddressWaits([this] { askWhoseToken(); });
    }

    void askWhoseToken()
    {
        FairLane::Job look;
        look.run = [self = shared_from_this(), token = QString::fromStdString(m_token),
                    peer = QString::fromStdString(m_peer)] {
            QString why;
            const int status = self->m_front.office.admits(token, peer, &why);
            self->later([self, status, why] { self->tokenLooked(status, why); });
        };
        look.refused = [self = shared_from_this()] {
            self->later([self] { self->refuse(503, busyText()); });
        };
        if (!m_front.strangerLane.submit(m_peer, std::move(look)))
            refuse(503, busyText());
    }

    void tokenLooked(int status, const QString &why)
    {
        // The office's own words: a login ended or idle, a till retired, are each said so.
        if (status == 401)
            return refuse(401, why.isEmpty() ? QStringLiteral("登录已失效，请重新登录") : why);
        if (status == 200) {
            m_front.tokens.took(m_token);
            m_tokenLive = true;
        }
        bodyFollows();
    }

    void bodyFollows()
    {
        Request &request = m_parser->get();
        // A stranger's body is counted as it arrives, never for what the header announces.
        if (!m_tokenLive && !m_parser->is_done()) {
            m_bodyLimit = !m_token.empty() ? BodyLimit : isLogin(request) ? LoginBodyLimit : StrangerBodyLimit;
            const auto length = m_parser->content_length();
            if (length && *length > std::uint64_t(m_bodyLimit))
                return refuse(413, tooLarge(m_bodyLimit));
            m_charge.arm(&m_front.strangersBytes, &m_peer, m_bodyLimit);
            request.body().charge = &m_charge;
        }
        // A client that waits to be told to send its body is told so.
        if (!m_parser->is_done() && beast::iequals(request[http::field::expect], "100-continue")) {
            static const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
            withStream([this](auto &stream) {
                net::async_write(stream, net::buffer(goOn), serially([self = shared_from_this()](beast::error_code ec, std::size_t) {
                    if (ec)
                        return self->close();
                    self->readBody();
                }));
            });
            return;
        }
        readBody();
    }

    void readBody()
    {
        if (m_parser->is_done())
            return bodyRead(beast::error_code());
        withStream([this](auto &stream) {
            http::async_read(stream, m_buffer, *m_parser, serially([self = shared_from_this()](beast::error_code ec, std::size_t) {
                self->bodyRead(ec);
            }));
        });
    }

    void bodyRead(const beast::error_code &ec)
    {
        if (ec)
            return refusedFor(ec);
        if (fieldCount(m_parser->get()) != m_fields)
            return refuse(400, QStringLiteral("不接受分块请求尾部的字段"));
        m_waiting = false;
        ++m_requests;
        // The answer takes what it takes; the write has a deadline of its own.
        lowest().expires_never();
        m_front.gate.answering(m_id);
        m_started = std::chrono::steady_clock::now();
        m_request = m_parser->release();
        m_parser.reset();
        m_path = pathOf(m_request.target());
        m_method = std::string(m_request.method_string());

        if (m_request.method() == http::verb::get && m_path == wire::HealthPath)
            return askHealth();
        std::string service;
        std::string method;
        if (m_request.method() == http::verb::post && officeNames(m_path, &service, &method))
            return askOffice(service, method);
        Answer answer;
        answer.status = 400;
        answer.body = failureText(QStringLiteral("未知请求：%1 %2")
                                          .arg(QString::fromStdString(m_method), QString::fromStdString(m_path))
                                          .left(MostQuoted))
                          .toStdString();
        send(std::move(answer));
    }

    void askHealth()
    {
        const std::uint64_t asked = ++m_asked;
        std::weak_ptr<Session> weak = shared_from_this();
        // The wait holds the connection until the look's answer or the time-out; the look itself
        // holds nothing of it (it may outlast the connection).
        m_timer.expires_after(std::chrono::milliseconds(HealthWaitMs));
        m_timer.async_wait(serially([self = shared_from_this(), asked](beast::error_code ec) {
            if (!ec)
                self->healthSaid(asked, QStringLiteral("the books did not answer within %1 ms").arg(HealthWaitMs));
        }));
        m_front.health.ask([weak, asked](const QString &fault) {
            if (const auto self = weak.lock())
                self->later([self, asked, fault] { self->healthSaid(asked, fault); });
        });
    }

    void healthSaid(std::uint64_t asked, const QString &fault)
    {
        if (asked != m_asked || m_answered == asked)
            return;
        m_answered = asked;
        m_timer.cancel();
        if (!fault.isEmpty())
            qWarning("health: the books do not answer: %s", qPrintable(fault));
        QJsonObject body{{QStringLiteral("status"), fault.isEmpty() ? QStringLiteral("ok") : QStringLiteral("down")},
                         {QStringLiteral("version"), QStringLiteral(BACKOFFICE_VERSION)},
                         {QStringLiteral("books"), bo::SchemaVersion},
                         {QStringLiteral("engine"), m_front.settings.postgres ? QStringLiteral("postgresql")
                                                                              : QStringLiteral("sqlite")}};
        Answer answer;
        // A monitor sees that the books do not answer; why is in the server's log, not on the wire.
        answer.status = fault.isEmpty() ? 200 : 503;
        answer.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
        answer.noStore = true;
        send(std::move(answer));
    }

    // An office's request as the log and the lanes name it ("SERVICE/METHOD").
    static QString whatOf(const std::string &service, const std::string &method)
    {
        return QString::fromStdString(service + '/' + method);
    }

    // This connection's kept poll of the request being answered (the same token, route and
    // body), or none.
    auto keptPoll(const std::string &service, const std::string &method)
    {
        const std::string &body = m_request.body().text;
        return std::find_if(m_keptPolls.begin(), m_keptPolls.end(), [&](const KeptPoll &kept) {
            return kept.token == m_token && kept.service == service && kept.method == method && kept.route == m_route
                && kept.body == body;
        });
    }

    // A till's poll answered again as this connection kept its last answer, where that still
    // stands: before anything else is made of it (it was checked, and its request found a
    // till's, when that answer was kept). False: it goes the usual way.
    bool answeredAgain(const std::string &service, const std::string &method)
    {
        if (!m_tokenLive || m_keptPolls.empty())
            return false;
        const auto same = keptPoll(service, method);
        // An asker whose readers have not taken what it was answered is told so the usual way.
        if (same == m_keptPolls.end() || m_front.answerBytes.full(askerKey()))
            return false;
        EmbeddedBackOffice::Served served;
        if (!m_front.office.answerKeptAgain(same->answer, QString::fromStdString(m_peer), &served))
            return false;
        send(officeAnswer(served, whatOf(service, method)));
        return true;
    }

    void askOffice(const std::string &service, const std::string &method)
    {
        if (answeredAgain(service, method))
            return;
        // A request no till sends is refused here, with what was wrong (cut short), before it
        // costs the office a thread or the log a line of its own.
        const QString wrong = bo::checkRequest(QString::fromStdString(service), QString::fromStdString(method),
                                               QString::fromStdString(m_route));
        if (!wrong.isEmpty()) {
            Answer answer;
            answer.status = 400;
            answer.why = wrong.left(MostQuoted);
            answer.body = failureText(answer.why).toStdString();
            return send(std::move(answer));
        }
        const bool login = service == bo::StandInService && method == StandIn::Login.method;
        if (m_tokenLive || login)
            return submit(service, method, login);
        afterTheAddressWaits([this, service, method] { submit(service, method, false); });
    }

    void busy(const QString &what)
    {
        Answer answer;
        answer.status = 503;
        answer.body = failureText(busyText()).toStdString();
        answer.handled = true;
        answer.outcome = QLatin1String(wire::outcomeWord(wire::Outcome::NotReached));
        answer.what = what;
        send(std::move(answer));
    }

    void submit(const std::string &service, const std::string &method, bool login)
    {
        const QString what = whatOf(service, method);
        // A login's device: a till that logged in here before finds room whatever strangers send.
        QString deviceKey;
        QString account;
        if (login) {
            const QJsonObject params =
                QJsonDocument::fromJson(QByteArray::fromStdString(m_request.body().text)).object();
            deviceKey = params.value(QLatin1String(wire::DeviceKeyKey)).toString();
            account = params.value(QStringLiteral("LoginType")).toVariant().toString() + QLatin1Char('|')
                + params.value(QStringLiteral("UserName")).toString().left(MostQuoted);
        }
        auto job = [self = shared_from_this(), service, method, what, login, deviceKey] {
            const EmbeddedBackOffice::Served served = self->m_front.office.serve(
                QString::fromStdString(service), QString::fromStdString(method),
                QByteArray::fromStdString(self->m_request.body().text), QString::fromStdString(self->m_route),
                QString::fromStdString(self->m_token), QString::fromStdString(self->m_peer));
            Answer answer = self->officeAnswer(served, what);
            if (login) {
                const bool refused = served.outcome != wire::Outcome::Ok;
                self->m_front.gate.loginAnswered(self->m_peer, refused);
                // The token a login hands out is a till's from its first request: a store's
                // tills that start together behind one address would otherwise queue their
                // first polls in the strangers' small share and be turned away busy.
                if (!refused && served.status == 200) {
                    self->m_front.tokens.took(served.token.toStdString());
                    self->m_front.devices.answered(deviceKey);
                }
            }
            self->answerFromWorker(std::move(answer));
        };
        // An asker whose readers have not taken what it was answered waits for them.
        if (m_front.answerBytes.full(askerKey()))
            return busy(what);
        // A till's poll the office answers from what it keeps is answered here, on the
        // connection's own thread: handing it to a books' worker and back would cost the
        // server more than the answer (two threads woken a poll, of 80 polls a second for 200
        // idle tills). What the office cannot answer so goes the books' way below.
        if (m_tokenLive && !login) {
            EmbeddedBackOffice::Served served;
            const std::string &body = m_request.body().text;
            // What was kept of this request stays where it no longer stands (the office
            // answers it so no more) or stands but not now (the served mark's look once a
            // second goes the books' way): replaced by the next answer kept of it.
            const auto same = keptPoll(service, method);
            EmbeddedBackOffice::KeptAnswer kept;
            if (m_front.office.answerKept(QString::fromStdString(service), QString::fromStdString(method),
                                          QByteArray::fromStdString(body), QString::fromStdString(m_route),
                                          QString::fromStdString(m_token), QString::fromStdString(m_peer), &served,
                                          &kept)) {
                if (same != m_keptPolls.end()) {
                    same->answer = std::move(kept);
                } else if (body.size() <= KeptPollMost) {
                    // A poll's few hundred bytes; anything larger is not kept past its answer
                    // on a connection that may idle for seconds.
                    if (m_keptPolls.size() >= KeptPollsPerConnection)
                        m_keptPolls.erase(m_keptPolls.begin());
                    m_keptPolls.push_back(KeptPoll{m_token, service, method, m_route, body, std::move(kept)});
                }
                return send(officeAnswer(served, what));
            }
        }
        FairLane::Job lane;
        lane.run = std::move(job);
        lane.refused = [self = shared_from_this(), what] {
            self->later([self, what] { self->busy(what); });
        };
        bool taken = true;
        if (service == bo::StandInService && method == StandIn::EditPassword.method) {
            // The old password's check is a hash: it waits its turn with the logins' (the
            // token's till first), never holding a books' worker meanwhile.
            taken = m_front.loginLane.submit(m_tokenLive ? "token|" + m_token : m_peer, std::move(lane), m_tokenLive);
        } else if (m_tokenLive) {
            taken = m_front.tillLane.submit("token|" + m_token, std::move(lane));
        } else if (login) {
            // The store's own first (a device that logged in here before, an address its
            // tills were answered at lately); an address whose logins keep being refused (a
            // flood of guesses) checks its passwords on what the cores leave. Logins wait
            // shared out by address, and no account holds more places than an address.
            const bool knownDevice = m_front.devices.has(deviceKey);
            const bool first = knownDevice || m_front.gate.tillsAddress(m_peer);
            lane.idle = !first && m_front.gate.loginsRefusedLately(m_peer);
            lane.who = account.toStdString();
            taken = m_front.loginLane.submit(knownDevice ? "device|" + KnownDevices::digest(deviceKey) : m_peer,
                                             std::move(lane), first);
        } else {
            taken = m_front.strangerLane.submit(m_peer, std::move(lane));
        }
        if (!taken)
            busy(what);
    }

    // The office's answer as the connection sends and logs it; what it said of the token
    // decides whether the token's requests are a till's.
    Answer officeAnswer(const EmbeddedBackOffice::Served &served, const QString &what)
    {
        Answer answer;
        answer.status = served.status;
        answer.body = served.body.toStdString();
        answer.handled = true;
        answer.what = what;
        answer.till = served.till;
        answer.outcome = QLatin1String(wire::outcomeWord(served.outcome));
        if (served.status == 200 && !served.till.isEmpty())
            m_front.tokens.took(m_token);
        else if (served.status == 401)
            m_front.tokens.refused(m_token);
        return answer;
    }

    void refuse(int status, const QString &message)
    {
        m_charge.release();
        m_waiting = false;
        m_front.gate.answering(m_id);
        if (m_parser) {
            m_method = std::string(m_parser->get().method_string());
            m_path = pathOf(m_parser->get().target());
        }
        Answer answer;
        answer.status = status;
        answer.body = failureText(message).toStdString();
        answer.close = true;
        send(std::move(answer));
    }

    // On the books' worker that answered: the reply is written in the connection's order,
    // as every operation on its socket is (a connection cut meanwhile is closed in it, and
    // its descriptor's number never reaches another peer's connection), by this worker when
    // the connection holds none (no thread to wake on a till's path).
    void answerFromWorker(Answer answer)
    {
        m_serial.run([self = shared_from_this(), answer = std::move(answer)]() mutable {
            self->send(std::move(answer));
        });
    }

    static bool tillsAnswer(const Answer &answer)
    {
        return answer.handled && !answer.till.isEmpty() && answer.status == 200;
    }

    // The reply to the request in m_response: whether the connection is kept for another.
    bool prepare(Answer answer)
    {
        // Answered: what the request's body held of the strangers' part is theirs again.
        m_charge.release();
        if (answer.handled)
            answer.msecs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started)
                    .count();
        const bool keep = !answer.close && !m_front.stopping && m_requests < RequestsPerConnection
            && m_request.keep_alive() && m_request.version() >= 10
            && (!tillsAnswer(answer) || m_front.gate.keepForToken(m_id, m_token));
        m_response = {};
        m_response.version(m_request.version() == 10 ? 10 : 11);
        m_response.result(unsigned(answer.status));
        m_response.set(http::field::content_type, JsonType);
        if (answer.noStore)
            m_response.set(http::field::cache_control, "no-store");
        m_response.keep_alive(keep);
        // The office's answers say how they went themselves (EmbeddedBackOffice::Served).
        answer.outcome = answer.handled ? answer.outcome
            : answer.status == 200     ? QStringLiteral("ok")
                                       : QStringLiteral("failed");
        m_response.body() = std::move(answer.body);
        m_response.prepare_payload();
        answer.body.clear();
        m_answer = std::move(answer);
        return keep;
    }

    std::string askerKey() const { return m_tokenLive ? "token|" + m_token : m_peer; }

    void releaseAnswer()
    {
        if (m_answerHeld > 0)
            m_front.answerBytes.giveBack(m_answerKey, m_answerHeld);
        m_answerHeld = 0;
    }

    void send(Answer answer)
    {
        const bool keep = prepare(std::move(answer));
        m_answerKey = askerKey();
        m_answerHeld = qint64(m_response.body().size());
        m_front.answerBytes.take(m_answerKey, m_answerHeld, false);
        m_serializer.emplace(m_response);
        // A plain connection's reply goes to the system at once from the thread that holds
        // the connection's order (the books' worker that made it, most often), as far as the
        // system takes it: no deadline to arm nor operation to queue across threads for a
        // reply that fits in the socket's buffer, the till's. What follows it (the log, the
        // next read or the close) runs on the connection's thread, in its order, handed
        // there once this thread has left the order; a reply the system takes only part of is
        // written the asynchronous way, its stall bounded as every other.
        if (!m_secure) {
            beast::error_code broke;
            if (writeAtOnce(broke))
                return m_serial.afterwards([self = shared_from_this(), broke, keep] {
                    self->later([self, broke, keep] { self->written(broke, keep); });
                });
        }
        writeSome(keep);
    }

    // Hands the reply's bytes to the system without waiting: true when all went, or the
    // connection broke (said in broke); false when the system took only part, or none.
    bool writeAtOnce(beast::error_code &broke)
    {
        if (!lowest().socket().is_open()) {
            broke = net::error::bad_descriptor;
            return true;
        }
        const int socket = lowest().socket().native_handle();
        for (;;) {
            beast::error_code ec;
            std::size_t offered = 0;
            ssize_t sent = 0;
            int error = 0;
            m_serializer->next(ec, [&](beast::error_code &, const auto &buffers) {
                iovec pieces[64];
                int count = 0;
                for (auto it = net::buffer_sequence_begin(buffers);
                     it != net::buffer_sequence_end(buffers) && count < int(std::size(pieces)); ++it) {
                    const net::const_buffer piece = *it;
                    if (piece.size() == 0)
                        continue;
                    pieces[count].iov_base = const_cast<void *>(piece.data());
                    pieces[count].iov_len = piece.size();
                    offered += piece.size();
                    ++count;
                }
                msghdr message{};
                message.msg_iov = pieces;
                message.msg_iovlen = std::size_t(count);
                do
                    sent = ::sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
                while (sent < 0 && errno == EINTR);
                error = sent < 0 ? errno : 0;
            });
            if (ec) {
                broke = ec;
                return true;
            }
            if (sent < 0) {
                if (error == EAGAIN || error == EWOULDBLOCK)
                    return false;
                broke = beast::error_code(error, net::error::get_system_category());
                return true;
            }
            m_serializer->consume(std::size_t(sent));
            if (m_serializer->is_done())
                return true;
            if (std::size_t(sent) < offered)
                return false;
        }
    }

    // The reply goes out as fast as its reader takes it: one that takes nothing of it for
    // WriteStallMs is cut, whatever the reply's size.
    void writeSome(bool keep)
    {
        lowest().expires_after(std::chrono::milliseconds(WriteStallMs));
        withStream([this, keep](auto &stream) {
            http::async_write_some(stream, *m_serializer,
                                   serially([self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
                                       if (ec || self->m_serializer->is_done())
                                           return self->written(ec, keep);
                                       self->writeSome(keep);
                                   }));
        });
    }

    // What of the answer the system still holds for its reader (sent, not yet acknowledged).
    int unread()
    {
        int unsent = 0;
        if (!lowest().socket().is_open() || ioctl(lowest().socket().native_handle(), SIOCOUTQ, &unsent) != 0)
            return 0;
        return std::max(0, unsent);
    }

    // An answer handed whole to the system is not yet read: while its reader has not taken
    // it (nor asked again), what the system holds of it is counted against its asker, so that
    // readers that never read are not answered again and again, the system holding each
    // answer meanwhile. A reader that takes nothing of it for WriteStallMs is cut, the system
    // dropping what it holds; a connection that ends with its answer ends once it was read.
    void watchUnread(bool thenClose, int lastUnread = -1, int stalledMs = 0)
    {
        // An answer smaller than the bound (a poll's, most) is never held beyond it: the system
        // is not asked.
        const int left = m_answerHeld + AnswerHeaderMost <= SmallUnread ? 0 : unread();
        if (left <= SmallUnread) {
            releaseAnswer();
            if (thenClose)
                close();
            return;
        }
        if (qint64(left) < m_answerHeld) {
            m_front.answerBytes.giveBack(m_answerKey, m_answerHeld - left);
            m_answerHeld = left;
        }
        const int stalled = left == lastUnread ? stalledMs + ReadCheckMs : 0;
        if (stalled >= WriteStallMs) {
            beast::error_code ignored;
            lowest().socket().set_option(net::socket_base::linger(true, 0), ignored);
            return close();
        }
        m_unreadTimer.expires_after(std::chrono::milliseconds(ReadCheckMs));
        m_unreadTimer.async_wait(serially([self = shared_from_this(), thenClose, left, stalled,
                                           watch = m_watch](beast::error_code ec) {
            if (!ec && watch == self->m_watch)
                self->watchUnread(thenClose, left, stalled);
        }));
    }
    // The reader asked again (it took its answer), or the connection ends.
    void stopWatchingUnread()
    {
        ++m_watch;
        m_unreadTimer.cancel();
        releaseAnswer();
    }
    static constexpr int SmallUnread = 64 * 1024;
    // More than the few fields of an answer's header (its status, type, length, connection).
    static constexpr int AnswerHeaderMost = 4096;
    static constexpr int ReadCheckMs = 50;

    void written(const beast::error_code &ec, bool keep)
    {
        m_serializer.reset();
        if (ec)
            releaseAnswer();
        m_front.say(m_answer, m_method, m_path, m_peer, !m_tokenLive);
        const bool tills = tillsAnswer(m_answer);
        m_front.gate.answered(m_id, tills, !tills && (m_answer.status == 401 || m_answer.status == 400));
        m_response = {};
        if (!ec && m_answer.close && m_answer.status != 200) {
            releaseAnswer();
            return closeAfterDraining();
        }
        if (ec)
            return close();
        m_request = {};
        if (!keep)
            return watchUnread(true);
        watchUnread(false);
        nextRequest();
    }

    Serial m_serial;
    Front &m_front;
    const ConnectionGate::Id m_id;
    const std::string m_peer;
    const net::any_io_executor m_executor;
    std::optional<beast::ssl_stream<beast::tcp_stream>> m_secure;
    std::optional<beast::tcp_stream> m_plain;
    net::steady_timer m_timer;
    net::steady_timer m_unreadTimer;
    std::uint64_t m_watch = 0;   // which watch of an unread answer is current
    const std::chrono::steady_clock::time_point m_connected;
    beast::flat_buffer m_buffer{HeaderLimit + 4096};
    std::optional<http::request_parser<ArrivingBody>> m_parser;
    Request m_request;
    http::response<http::string_body> m_response;
    std::optional<http::serializer<false, http::string_body>> m_serializer;
    Answer m_answer;
    Charge m_charge;
    std::string m_answerKey;
    qint64 m_answerHeld = 0;
    qint64 m_bodyLimit = BodyLimit;
    std::string m_token;
    std::chrono::steady_clock::time_point m_drainEnd;
    std::string m_route;
    int m_fields = 0;
    std::string m_method;
    std::string m_path;
    std::chrono::steady_clock::time_point m_started;
    bool m_waiting = true;
    bool m_tokenLive = false;
    // The last polls answered from what the office keeps (an idle till's two, in turn), each
    // with what it was asked; the oldest first.
    struct KeptPoll
    {
        std::string token, service, method, route, body;
        EmbeddedBackOffice::KeptAnswer answer;
    };
    std::vector<KeptPoll> m_keptPolls;
    int m_requests = 0;
    std::uint64_t m_asked = 0;
    std::uint64_t m_answered = 0;
};

void Front::add(ConnectionGate::Id id, const std::shared_ptr<Session> &session)
{
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    m_sessions.emplace(id, session);
}

void Front::remove(ConnectionGate::Id id)
{
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    m_sessions.erase(id);
    // The last connection gone once the server stops: its threads end.
    if (m_sessions.empty() && stopping)
        m_working.clear();
}

void Front::cut(ConnectionGate::Id id)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(m_sessionsMutex);
        const auto it = m_sessions.find(id);
        if (it != m_sessions.end())
            session = it->second.lock();
    }
    if (session)
        session->cut();
}

// Never a body, a header's value or a token: what was asked, by whom, and how it went. A
// stranger's refusal, a request turned away busy, or a monitor's health check, buys a line
// once a minute for its kind and address (a few kinds an address a minute), which says how
// many came alike since.
void Front::say(const Answer &answer, const std::string &method, const std::string &path, const std::string &peer,
                bool stranger)
{
    const QString what =
        answer.handled ? answer.what : QString::fromStdString(method + ' ' + path).left(MostQuoted);
    int since = 0;
    static const QString healthAsked = QLatin1String("GET ") + QLatin1String(wire::HealthPath);
    const bool health = !answer.handled && what == healthAsked;
    const bool repeated = ((stranger || answer.status >= 500) && answer.status >= 400) || (stranger && health);
    if (repeated
        && !gate.sayRepeated(peer, std::to_string(answer.status) + ' ' + what.left(64).toStdString(), &since))
        return;
    const QString till = !answer.till.isEmpty() ? answer.till : QString::fromStdString(peer);
    // Joined in one piece, not through QString::arg's placeholders: made at every request of
    // every idle till.
    const QString took = answer.msecs >= 0 ? QString::number(answer.msecs) % QLatin1String("ms") : QStringLiteral("-");
    QString line = QLatin1String("till=") % till % QLatin1Char(' ') % what % QLatin1Char(' ')
        % QString::number(answer.status) % QLatin1Char(' ') % answer.outcome % QLatin1Char(' ') % took;
    if (!answer.why.isEmpty())
        line += QStringLiteral(" (%1)").arg(answer.why);
    if (since > 0)
        line += QStringLiteral(" (and %1 more alike from %2 since the last said, not logged)")
                    .arg(since)
                    .arg(QString::fromStdString(peer));
    log.line(line);
}

void Front::handshakeFailed(const std::string &peer, const beast::error_code &ec)
{
    // A connection cut for another, or the server stopping, is no failed handshake.
    if (ec == net::error::operation_aborted || ec == beast::error::timeout || !gate.sayHandshakeFailed(peer))
        return;
    std::string cause;
    if (ec == net::error::eof || ec == net::ssl::error::stream_truncated || ec == net::error::connection_reset)
        cause = "the connection ended before the handshake";
    else if (ec.category() == net::error::get_ssl_category())
        cause = ERR_error_string(ec.value(), nullptr);
    else
        cause = ec.message();
    log.line(QStringLiteral("TLS handshake with %1 failed: %2")
                 .arg(QString::fromStdString(peer), QString::fromStdString(cause)));
}

bool Front::listen(QString *why)
{
    if (!settings.cert.isEmpty()) {
        const QString refused = tls::refusal(settings.cert, settings.key);
        if (!refused.isEmpty()) {
            *why = refused;
            return false;
        }
        tls.emplace(net::ssl::context::tls_server);
        SSL_CTX *context = tls->native_handle();
        // No compression (CRIME), and no renegotiation: a client that asks for handshake after
        // handshake on one connection would spend the server's cores.
        SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION
                                         | SSL_OP_NO_RENEGOTIATION);
        if (SSL_CTX_use_certificate_chain_file(context, QFile::encodeName(settings.cert).constData()) != 1
            || SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(settings.key).constData(), SSL_FILETYPE_PEM) != 1
            || SSL_CTX_check_private_key(context) != 1) {
            *why = QStringLiteral("the certificate %1 or its key %2 cannot be used").arg(settings.cert, settings.key);
            return false;
        }
        if (!tls::harden(context)) {
            *why = QStringLiteral("the TLS library offers no forward-secret suite");
            return false;
        }
    }
    // "localhost" may resolve to ::1 alone; the tills that name it mean 127.0.0.1 as well.
    const std::string host = settings.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        ? std::string("127.0.0.1")
        : settings.host.toStdString();
    const QString where = QStringLiteral("%1:%2").arg(settings.host).arg(settings.port);
    boost::system::error_code ec;
    tcp::resolver resolver(io);
    const auto found = resolver.resolve(host, std::to_string(settings.port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        *why = QStringLiteral("cannot listen on %1: the address is not known (%2)")
                   .arg(where, QString::fromStdString(ec ? ec.message() : std::string("no address")));
        return false;
    }
    tcp::endpoint endpoint = found.begin()->endpoint();
    using ShareAddress = net::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;
    // The address is bound alone first: another server listening on it keeps it from this one
    // (and, once this one listens, this one keeps it from the next, whose own first bind fails
    // the same way), whatever the sharing among this server's own sockets. A server started
    // again at once takes its address back from the connections of the one before that the
    // system still keeps (TIME-WAIT).
    {
        tcp::acceptor alone(io);
        alone.open(endpoint.protocol(), ec);
        if (!ec)
            alone.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec)
            alone.bind(endpoint, ec);
        if (!ec)
            endpoint.port(alone.local_endpoint(ec).port());
        if (ec) {
            *why = QStringLiteral("cannot listen on %1: %2").arg(where, QString::fromStdString(ec.message()));
            return false;
        }
    }
    for (const auto &context : contexts) {
        listening.push_back(std::make_unique<Listening>(*context));
        tcp::acceptor &acceptor = listening.back()->acceptor;
        acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec)
            acceptor.set_option(ShareAddress(true), ec);
        // A reply goes out in more than one write: without this, each after the first waits
        // for the till's delayed acknowledgement (some 40 ms a request on loopback). Set here,
        // the system gives it to every connection accepted (no call a connection).
        if (!ec)
            acceptor.set_option(tcp::no_delay(true), ec);
        if (!ec)
            acceptor.bind(endpoint, ec);
        if (!ec)
            acceptor.listen(ListenBacklog, ec);
        // The batch after an accepted connection asks for more without waiting.
        if (!ec)
            acceptor.non_blocking(true, ec);
        if (ec) {
            *why = QStringLiteral("cannot listen on %1: %2").arg(where, QString::fromStdString(ec.message()));
            return false;
        }
    }
    port = endpoint.port();
    return true;
}

void Front::accept(Listening &on)
{
    on.acceptor.async_accept(on.peer, [this, &on](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !on.acceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors or memory for a moment: the connections already held go on.
            on.pause.expires_after(100ms);
            on.pause.async_wait([this, &on](beast::error_code) { accept(on); });
            return;
        }
        // Taken up here, on the thread that serves it, before the next is accepted: a thread
        // accepts no more connections than it settles, whatever their rate (a TLS session
        // costs some of a core to set up, and a burst of them, a thousand half handshakes, is
        // dealt out among the threads by the system).
        take(std::move(socket), on.peer);
        // Then what else waits, a bounded batch at once rather than one a turn of the thread's
        // queue: connections a flood opens and drops wait in the system's queue meanwhile,
        // and a queue full of them turns away a till's connection (its next try a second later,
        // when its link has already asked whether the office is there at all).
        for (int more = 0; more < AcceptBatch && on.acceptor.is_open(); ++more) {
            beast::error_code again;
            tcp::socket next(on.acceptor.get_executor());
            on.acceptor.accept(next, on.peer, again);
            if (again)
                break;
            take(std::move(next), on.peer);
        }
        accept(on);
    });
}

void Front::take(tcp::socket socket, const tcp::endpoint &remote)
{
    boost::system::error_code ignored;
    // A connection its client closed while it waited to be accepted (a flood's churn) is
    // closed at once: no place in the gate, no session, no turn of the thread for its end.
    char first = 0;
    const ssize_t waiting = ::recv(socket.native_handle(), &first, 1, MSG_PEEK | MSG_DONTWAIT);
    if (waiting == 0) {
        socket.close(ignored);
        return;
    }
    const std::string peer = peerOf(remote);
    std::vector<ConnectionGate::Id> cut;
    const ConnectionGate::Id id = gate.enter(peer, &cut);
    for (const ConnectionGate::Id other : cut)
        this->cut(other);
    if (id == 0 || stopping) {
        if (id != 0)
            gate.leave(id);
        socket.close(ignored);
        return;
    }
    // A request already on its way (a plain till's sends it with its connection).
    if (waiting > 0)
        gate.spoke(id);
    auto session = std::make_shared<Session>(*this, std::move(socket), id, peer);
    add(id, session);
    session->start();
}

void Front::stop()
{
    stopping = true;
    // Each listening socket is closed on its own thread (whose accept it ends).
    for (const auto &on : listening)
        net::post(on->acceptor.get_executor(), [&on = *on] {
            boost::system::error_code ignored;
            on.acceptor.close(ignored);
            on.pause.cancel();
        });
    m_nowAndThen.cancel();
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard<std::mutex> lock(m_sessionsMutex);
        for (const auto &entry : m_sessions)
            if (auto session = entry.second.lock())
                open.push_back(std::move(session));
        if (m_sessions.empty())
            m_working.clear();
    }
    for (const auto &session : open)
        session->stopIfWaiting();
}

// What the connections that ended held goes back to the system (the allocator keeps freed
// memory for the process otherwise, per thread): after a flood of connections the server's
// size is back near its idle size within seconds. And the tills' logins' uses the office
// noted meanwhile are marked in the books, all in one transaction, on a books' worker.
void Front::nowAndThen()
{
    if (ended.exchange(0) > 256)
        malloc_trim(0);
    books.post([this] { office.writeLoginUses(); });
    m_nowAndThen.expires_after(5s);
    m_nowAndThen.async_wait([this](beast::error_code ec) {
        if (!ec && !stopping)
            nowAndThen();
    });
}

void Front::run(const sigset_t &stopSignals, int *stopSignal)
{
    {
        std::lock_guard<std::mutex> lock(m_sessionsMutex);
        for (const auto &context : contexts)
            m_working.push_back(net::make_work_guard(*context));
    }
    for (const auto &on : listening)
        net::post(on->acceptor.get_executor(), [this, &on = *on] { accept(on); });
    nowAndThen();
    std::vector<std::thread> serving;
    for (const auto &context : contexts)
        serving.emplace_back([&context] { context->run(); });

    std::atomic<int> received{0};
    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal == SIGUSR1)
            return;
        received = signal;
        net::post(io, [this] { stop(); });
    });
    for (std::thread &thread : serving)
        thread.join();
    if (!received)
        pthread_kill(signalWaiter.native_handle(), SIGUSR1);
    signalWaiter.join();
    *stopSignal = received;
}

} // namespace

int serve(const Settings &settings, EmbeddedBackOffice &office, RequestLog &log, const sigset_t &stopSignals,
          int *stopSignal)
{
    *stopSignal = 0;
    Front front(settings, office, log);
    QString why;
    if (!front.listen(&why)) {
        std::fprintf(stderr, "backoffice-server: %s\n", qPrintable(why));
        return 1;
    }
    const QString bound = settings.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + settings.host + QLatin1Char(']')
                                                                    : settings.host;
    std::printf("listening on %s:%d\n", qPrintable(bound), front.port);
    std::fflush(stdout);
    front.run(stopSignals, stopSignal);
    return *stopSignal ? 0 : 1;
}

} // namespace front
