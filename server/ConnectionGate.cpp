// Every header the library's header includes comes first, as it is: only the library's own
// classes below are read with their private members open, so that the gate can hand a
// connection it let through to the library's own serving of it (a member the library keeps
// private and gives no other way to reach).
#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <resolv.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#define private public
#include <httplib.h>
#undef private

#include "ConnectionGate.h"

namespace {

thread_local std::uint64_t currentEntry = 0;
// Set by the TLS library on the thread whose handshake it completes.
thread_local bool handshakeDone = false;

void handshakeInfo(const SSL *, int where, int)
{
    if (where & SSL_CB_HANDSHAKE_DONE)
        handshakeDone = true;
}

std::string peerOf(socket_t sock)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(sock, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&address)->sin_addr, text, sizeof(text));
    } else if (address.ss_family == AF_INET6) {
        const auto *six = reinterpret_cast<sockaddr_in6 *>(&address);
        // An IPv4 client of a dual-stack socket is that IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr))
            inet_ntop(AF_INET, &six->sin6_addr.s6_addr[12], text, sizeof(text));
        else
            inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof(text));
    }
    return text;
}

} // namespace

ConnectionGate::ConnectionGate(const Limits &limits) : m_limits(limits), m_watcher([this] { watch(); })
{
}

ConnectionGate::~ConnectionGate()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

void ConnectionGate::watchHandshakes(SSL_CTX *context)
{
    SSL_CTX_set_info_callback(context, handshakeInfo);
}

bool ConnectionGate::enter(socket_t sock)
{
    const std::string peer = peerOf(sock);
    std::lock_guard<std::mutex> lock(m_mutex);
    int &held = m_perPeer[peer];
    if (held >= m_limits.perAddress) {
        if (held == 0)
            m_perPeer.erase(peer);
        return false;
    }
    Entry entry;
    entry.watch = dup(sock);
    entry.peer = peer;
    entry.waitingSince = std::chrono::steady_clock::now();
    ++held;
    currentEntry = ++m_next;
    m_entries.emplace(currentEntry, entry);
    return true;
}

void ConnectionGate::leave(bool secure)
{
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(currentEntry);
        currentEntry = 0;
        if (it == m_entries.end())
            return;
        entry = it->second;
        m_entries.erase(it);
        const auto held = m_perPeer.find(entry.peer);
        if (held != m_perPeer.end() && --held->second <= 0)
            m_perPeer.erase(held);
    }
    if (entry.watch >= 0)
        close(entry.watch);
    if (!secure || handshakeDone || entry.requests > 0 || entry.cut || !m_handshakeFailed)
        return;
    // The handshake's own cause, as the TLS library left it on this thread: the first error
    // (what follows it is the library closing the half-made session).
    std::string cause;
    for (unsigned long error = ERR_get_error(); error != 0; error = ERR_get_error()) {
        char text[256] = {};
        ERR_error_string_n(error, text, sizeof(text));
        if (cause.empty())
            cause = text;
    }
    if (cause.empty())
        cause = "the connection ended before the handshake";
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto &last = m_lastHandshakeReport[entry.peer];
        if (last != std::chrono::steady_clock::time_point() && now - last < std::chrono::seconds(1))
            return;
        last = now;
        // Kept small: a peer not heard from for a minute need not be remembered.
        for (auto it = m_lastHandshakeReport.begin(); it != m_lastHandshakeReport.end();)
            it = now - it->second > std::chrono::minutes(1) ? m_lastHandshakeReport.erase(it) : std::next(it);
    }
    m_handshakeFailed(entry.peer, cause);
}

void ConnectionGate::requestRead()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(currentEntry);
    if (it == m_entries.end())
        return;
    it->second.reading = false;
    ++it->second.requests;
}

void ConnectionGate::requestAnswered(const std::string &peer, bool refusedToken)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(currentEntry);
    if (it != m_entries.end()) {
        it->second.reading = true;
        it->second.waitingSince = now;
    }
    if (!refusedToken)
        return;
    Refusals &refusals = m_refusals[peer];
    if (now - refusals.since > std::chrono::minutes(1)) {
        refusals.since = now;
        refusals.count = 0;
    }
    ++refusals.count;
    for (auto old = m_refusals.begin(); old != m_refusals.end();)
        old = now - old->second.since > std::chrono::minutes(2) ? m_refusals.erase(old) : std::next(old);
}

std::chrono::milliseconds ConnectionGate::waitFor(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_refusals.find(peer);
    if (it == m_refusals.end() || it->second.count < m_limits.refusedBeforeWaiting
        || std::chrono::steady_clock::now() - it->second.since > std::chrono::minutes(1))
        return std::chrono::milliseconds(0);
    return m_limits.tokenWait;
}

void ConnectionGate::watch()
{
    const auto tick = std::max(std::chrono::milliseconds(50), m_limits.requestDeadline / 10);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_ending) {
        m_wake.wait_for(lock, tick);
        const auto now = std::chrono::steady_clock::now();
        for (auto &[id, entry] : m_entries) {
            if (entry.reading && !entry.cut && now - entry.waitingSince > m_limits.requestDeadline) {
                // The library's thread, waiting on the socket, finds it closed and lets go.
                shutdown(entry.watch, SHUT_RDWR);
                entry.cut = true;
            }
        }
    }
}

template <class Base>
bool GatedServer<Base>::process_and_close_socket(socket_t sock)
{
    if (!m_gate.enter(sock)) {
        shutdown(sock, SHUT_RDWR);
        close(sock);
        return false;
    }
    ERR_clear_error();
    handshakeDone = false;
    const bool served = Base::process_and_close_socket(sock);
    m_gate.leave(std::is_same<Base, httplib::SSLServer>::value);
    return served;
}

template class GatedServer<httplib::Server>;
template class GatedServer<httplib::SSLServer>;
