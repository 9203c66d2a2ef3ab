/*
 * Blocks SIGINT and SIGTERM in the constructor, so that sigwait() can later take one
 * synchronously.
 */
#include "vestopsignals.h"

#include <pthread.h>

VeStopSignals::VeStopSignals()
{
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
}

int VeStopSignals::wait()
{
    int signal = 0;
    sigwait(&m_signals, &signal);
    return signal;
}
