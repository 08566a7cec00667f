#include "waitloop.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>
#include <memory>

// Watches the files and their folders; a file that appears later is picked up by its folder's
// event (inotify drops a file's watch when the file is removed or replaced).
class FileWatch::Impl {
public:
    explicit Impl(const QStringList &files) : m_files(files)
    {
        QStringList dirs;
        for (const QString &f : files) {
            const QString d = QFileInfo(f).absolutePath();
            if (!dirs.contains(d))
                dirs << d;
        }
        if (!dirs.isEmpty())
            m_w.addPaths(dirs);
        refresh();
    }
    void refresh()
    {
        const QStringList watched = m_w.files();
        for (const QString &f : m_files)
            if (!watched.contains(f) && QFileInfo::exists(f))
                m_w.addPath(f);
    }
    QFileSystemWatcher &watcher() { return m_w; }

private:
    QStringList m_files;
    QFileSystemWatcher m_w;
};

FileWatch::FileWatch(const QStringList &files) : m_impl(new Impl(files)) {}
FileWatch::~FileWatch() { delete m_impl; }

namespace {
using FileWake = FileWatch::Impl;

void pumpWith(int ms, FileWake *wake)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (wake) {
        QObject::connect(&wake->watcher(), &QFileSystemWatcher::fileChanged, &loop, &QEventLoop::quit);
        QObject::connect(&wake->watcher(), &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    }
    timer.start(ms);
    loop.exec();
    if (wake)
        wake->refresh();
}
} // namespace

namespace {
WaitResult waitWith(const std::function<bool()> &done, const WaitOptions &opt, FileWake *wake)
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
        int ms = opt.pollMs;
        if (opt.timeoutMs >= 0)
            ms = int(std::min<qint64>(ms, std::max<qint64>(0, opt.timeoutMs - clock.elapsed())));
        pumpWith(ms, wake);
    }
}
} // namespace

WaitResult waitUntil(const std::function<bool()> &done, const WaitOptions &opt)
{
    std::unique_ptr<FileWake> wake;
    if (!opt.watch.isEmpty())
        wake = std::make_unique<FileWake>(opt.watch);
    return waitWith(done, opt, wake.get());
}

WaitResult waitUntil(const std::function<bool()> &done, const WaitOptions &opt, FileWatch &watch)
{
    return waitWith(done, opt, &watch.impl());
}

void pumpFor(int ms, FileWatch &watch) { pumpWith(ms, &watch.impl()); }

void pumpFor(int ms) { pumpWith(ms, nullptr); }

void pumpFor(int ms, const QStringList &watch)
{
    if (watch.isEmpty()) {
        pumpWith(ms, nullptr);
        return;
    }
    FileWake wake(watch);
    pumpWith(ms, &wake);
}
