#pragma once

#include <csignal>

// SIGINT and SIGTERM for a server program: blocked in every thread from
// construction on (make it first in main, before any thread starts), so that
// wait() receives them and the program can stop its server cleanly.
class VeStopSignals
{
public:
    VeStopSignals();
    // Returns once one of the two signals arrives.
    int wait();

private:
    sigset_t m_signals;
};
