#include "vehttplistener.h"

#include <httplib.h>

#include <chrono>

VeHttpListener::VeHttpListener() = default;

VeHttpListener::~VeHttpListener()
{
    stop();
}

bool VeHttpListener::start(std::unique_ptr<httplib::Server> server, const QString &host,
                           quint16 port, QString *error)
{
    if (m_server)
        return true;
    const std::string address = host.toStdString();
    quint16 bound = 0;
    if (port == 0) {
        const int any = server->bind_to_any_port(address);
        bound = any > 0 ? quint16(any) : 0;
    } else if (server->bind_to_port(address, port)) {
        bound = port;
    }
    if (bound == 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(host).arg(port);
        return false;
    }
    // The port is known before the first request can arrive: handlers may read it.
    m_port = bound;
    m_server = std::move(server);
    // The socket listens from here on; the thread only accepts.
    httplib::Server *http = m_server.get();
    m_thread = std::thread([http] { http->listen_after_bind(); });
    // stop() only reaches a server that has entered its accept loop, so wait for it.
    for (int i = 0; i < 5000 && !http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void VeHttpListener::stop()
{
    if (!m_server)
        return;
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_port = 0;
}

bool VeHttpListener::isStarted() const
{
    return m_server != nullptr;
}

bool VeHttpListener::isRunning() const
{
    return m_server && m_server->is_running();
}

quint16 VeHttpListener::port() const
{
    return m_port;
}
