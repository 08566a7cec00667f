#include "termination.h"

#include <QSocketNotifier>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}
}

void blockTerminationSignals()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void installTerminationHandler(std::function<void()> onTerminate)
{
    static int fds[2] = {-1, -1};
    if (fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    auto *notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier, onTerminate] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(fds[1], &c, 1);
        onTerminate();
    });
    std::thread([] {
        const sigset_t set = terminationSet();
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) == 0) {
                const char c = char(sig);
                [[maybe_unused]] const ssize_t n = ::write(fds[0], &c, 1);
            }
        }
    }).detach();
}
