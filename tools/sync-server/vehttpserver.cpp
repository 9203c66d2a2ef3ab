/*
 * Replaces cpp-httplib's connection handling with a growing thread pool and a deadline for each
 * request. The library hands an accepted connection to ConnectionPool, where one thread runs
 * process_and_close_socket() until the connection ends. That loop wraps the socket in a
 * DeadlineStream, waits for a request, restarts the deadline and lets process_request() parse and
 * answer through the stream. The pool's shared state is guarded by its mutex, while each stream
 * belongs to a single thread.
 */
#include "vehttpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket can be read or written, for at most the given time.
bool waitFor(int sock, short events, std::chrono::milliseconds timeout)
{
    // The end is fixed once, so waits repeated after a signal do not add up to more than the
    // timeout.
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{sock, events, 0};
        // A negative timeout would make poll() wait forever, so time already used up becomes 0, a
        // check that returns at once.
        const int n = ::poll(&p, 1, int(std::max<std::chrono::milliseconds::rep>(0, left.count())));
        // A hang-up or socket error counts as ready, so that the next recv() or send() reports it.
        if (n > 0)
            return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// For any other address family ip becomes empty and port keeps its value.
void addressOf(const sockaddr_storage &addr, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// One connection's socket, read through a buffer (the request parser reads a
// byte at a time), with every read bounded by the request's deadline.
class DeadlineStream : public httplib::Stream
{
public:
    DeadlineStream(int sock, const VeHttpServer::Limits &limits) : m_sock(sock), m_limits(limits) {}

    // Must be called before each request: until then the deadline is the moment of construction,
    // and reads from an empty buffer fail.
    void startRequest() { m_deadline = Clock::now() + m_limits.requestDeadline; }
    bool deadlinePassed() const { return Clock::now() >= m_deadline; }
    bool hasBuffered() const { return m_offset < m_length; }

    // Buffered bytes are readable even after the deadline. Otherwise the shorter limit wins: with
    // 2 s left and a readTimeout of 5 s, the wait is at most 2 s.
    bool is_readable() const override
    {
        if (hasBuffered())
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        return waitFor(m_sock, POLLIN, std::min(left, m_limits.readTimeout));
    }

    // The limit applies to each write. The request deadline plays no part here.
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, m_limits.writeTimeout); }

    // Returns what is at hand, which may be less than size, 0 when the peer has closed, and -1 on
    // an error or timeout. With 100 bytes buffered, a read of 4096 returns 100 without waiting.
    ssize_t read(char *ptr, size_t size) override
    {
        if (!hasBuffered()) {
            if (!is_readable())
                return -1;
            // A read at least as large as the buffer goes straight to the caller's memory, saving
            // a copy. The buffer is empty at this point, so the byte order is kept.
            if (size >= sizeof m_buffer)
                return receive(ptr, size);
            const ssize_t n = receive(m_buffer, sizeof m_buffer);
            if (n <= 0)
                return n;
            m_offset = 0;
            m_length = size_t(n);
        }
        const size_t n = std::min(size, m_length - m_offset);
        std::memcpy(ptr, m_buffer + m_offset, n);
        m_offset += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        for (;;) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return. Otherwise
            // SIGPIPE could end the whole process.
            const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        if (::getpeername(m_sock, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
            addressOf(addr, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        if (::getsockname(m_sock, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
            addressOf(addr, ip, port);
    }

    socket_t socket() const override { return m_sock; }

private:
    ssize_t receive(char *ptr, size_t size)
    {
        for (;;) {
            const ssize_t n = ::recv(m_sock, ptr, size, 0);
            if (n >= 0 || errno != EINTR)
                return n < 0 ? -1 : n;
        }
    }

    int m_sock;
    VeHttpServer::Limits m_limits;
    Clock::time_point m_deadline = Clock::now();
    char m_buffer[4096];
    // The unread bytes lie from m_offset up to m_length, and equal values mean empty. They outlast
    // a request, so the start of the next one is not lost if it arrived early.
    size_t m_offset = 0;
    size_t m_length = 0;
};

// A pool that starts a thread whenever every thread is busy, up to a limit:
// each connection holds one thread for as long as it lasts.
class ConnectionPool : public httplib::TaskQueue
{
public:
    // With a limit of 0 no thread would start and no job would ever run, so at least one is
    // allowed.
    explicit ConnectionPool(size_t max) : m_max(std::max<size_t>(1, max)) {}

    void enqueue(std::function<void()> job) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // All queued jobs are compared with the idle threads, since a woken thread counts as idle
        // until it has the lock. Two quick jobs with one idle thread give 2 > 1 and start another.
        if (m_jobs.size() > m_idle && m_threads.size() < m_max)
            m_threads.emplace_back([this] { work(); });
        m_wake.notify_one();
    }

    // The lock is released before joining because workers need it to finish. m_threads is read
    // without it, so enqueue() must not run at the same time.
    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shutdown = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_idle;
                m_wake.wait(lock, [this] { return m_shutdown || !m_jobs.empty(); });
                --m_idle;
                // An empty queue after waking means shutdown. Jobs still queued at shutdown are
                // therefore run before the threads leave.
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs without the lock, as a connection may last long and would otherwise block
            // enqueue() and the other workers.
            job();
        }
    }

    const size_t m_max;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_shutdown = false;
};

} // namespace

VeHttpServer::VeHttpServer(const Limits &limits) : m_limits(limits)
{
    // The library calls this when it starts listening and owns the pool it gets. The lambda reads
    // m_limits through this.
    new_task_queue = [this] { return new ConnectionPool(m_limits.maxConnections); };
}

// Runs on a pool thread and closes the socket on every path. The result is that of the last
// request, or false if none arrived.
bool VeHttpServer::process_and_close_socket(socket_t sock)
{
    // A reply goes out as headers and body in two writes: without this the
    // body would wait for the client's delayed acknowledgement of the headers.
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    DeadlineStream stream(sock, m_limits);
    bool ok = false;
    // On the last permitted request left is 1, which tells process_request() to close the
    // connection afterwards.
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        // Wait for the next request in short steps, so that stop() is seen.
        bool ready = stream.hasBuffered();
        const Clock::time_point idleEnd = Clock::now() + m_limits.keepAlive;
        while (!ready && svr_sock_ != INVALID_SOCKET && Clock::now() < idleEnd)
            ready = waitFor(sock, POLLIN, std::chrono::milliseconds(50));
        // The listening socket is checked even when data is ready, so a client that keeps sending
        // cannot hold up stop().
        if (!ready || svr_sock_ == INVALID_SOCKET)
            break;
        // The deadline starts only once bytes are there, so idle time between requests is not
        // counted against it.
        stream.startRequest();
        bool closed = false;
        ok = process_request(stream, left == 1, closed, setupRequest);
        // The time spent answering counts too: a request that ends past its deadline keeps its
        // reply but loses the connection.
        if (!ok || closed || stream.deadlinePassed())
            break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
