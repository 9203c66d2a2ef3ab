#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>

// The HTTP layer of the stand-in sync server: cpp-httplib's request parsing and
// routing, with a connection loop of our own. Every request must be read whole
// (request line, headers, body) within a deadline, however slowly its bytes
// trickle in, and connections are served by a pool that grows with them, so
// idle or slow clients cannot keep the others waiting.
class VeHttpServer : public httplib::Server
{
public:
    struct Limits
    {
        // From the first byte of a request to the last byte of its body.
        std::chrono::milliseconds requestDeadline{10000};
        // The longest wait for any one read or write.
        std::chrono::milliseconds readTimeout{5000};
        std::chrono::milliseconds writeTimeout{5000};
        // How long a kept-alive connection may wait for its next request.
        std::chrono::milliseconds keepAlive{1000};
        // Connections served at once; more wait until one ends.
        size_t maxConnections = 512;
    };

    explicit VeHttpServer(const Limits &limits);

    // Runs for every request once its headers are read, before it is routed.
    std::function<void(httplib::Request &)> setupRequest;

private:
    bool process_and_close_socket(socket_t sock) override;

    Limits m_limits;
};
