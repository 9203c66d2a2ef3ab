#pragma once

#include <QString>

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// Serves a configured cpp-httplib server on one port, from a thread of its own.
// start() binds (port 0 picks a free one) and returns once the server accepts
// connections, so a caller may stop it at once; stop() ends it and waits for
// the thread.
class VeHttpListener
{
public:
    VeHttpListener();
    ~VeHttpListener();
    VeHttpListener(const VeHttpListener &) = delete;
    VeHttpListener &operator=(const VeHttpListener &) = delete;

    // Takes the server, routes already set. On failure the server is dropped
    // and error says where it could not listen.
    bool start(std::unique_ptr<httplib::Server> server, const QString &host, quint16 port,
               QString *error = nullptr);
    void stop();
    // Whether start() succeeded and stop() has not been called since.
    bool isStarted() const;
    bool isRunning() const;
    // The bound port; 0 while not started.
    quint16 port() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    quint16 m_port = 0;
};
