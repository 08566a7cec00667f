#include "waitloop.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

WaitResult waitUntil(const std::function<bool()> &done, const WaitOptions &opt)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done())
            return WaitResult::Done;
        if (opt.cancel && *opt.cancel)
            return WaitResult::Cancelled;
        if (opt.timeoutMs >= 0 && clock.elapsed() >= opt.timeoutMs)
            return WaitResult::TimedOut;
        pumpFor(opt.pollMs);
    }
}

void pumpFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
