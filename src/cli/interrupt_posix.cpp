#include "cli/interrupt.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace pagora::cli {

void on_interrupt(std::function<void()> stop)
{
    // Blocked in every thread and taken by one thread that waits for them:
    // `stop` may then lock and wake as any code does, which a handler may not.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, stop = std::move(stop)] {
        for (int count = 0;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0) continue;
            if (count++ == 0) stop();
            else std::_Exit(interrupted_status);
        }
    }).detach();
}

} // namespace pagora::cli
