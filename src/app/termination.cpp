#include "termination.h"

#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Seconds the user-interface thread has to end the till after a signal.
constexpr int kGraceSeconds = 5;

std::function<void()> &target()
{
    static std::function<void()> t;
    return t;
}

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

void setTerminationTarget(std::function<void()> t) { target() = std::move(t); }

void installTerminationHandler()
{
    static int fds[2] = {-1, -1};
    if (fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    auto *notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(fds[1], &c, 1);
        notifier->setEnabled(false); // once is enough; the watchdog covers the rest
        if (const std::function<void()> t = target())
            t();
        else
            ::_exit(0);
    });
    std::thread([] {
        const sigset_t set = terminationSet();
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        const char c = char(sig);
        [[maybe_unused]] const ssize_t n = ::write(fds[0], &c, 1);
        // Ending normally ends this thread with the process; otherwise it ends here.
        std::this_thread::sleep_for(std::chrono::seconds(kGraceSeconds));
        ::_exit(128 + sig);
    }).detach();
}
