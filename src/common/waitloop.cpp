#include "waitloop.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

// One inotify watch on each folder of the files: a folder's watch reports its files by name,
// so a file that appears later, or is removed and written again, needs no watch of its own.
// Changes to other files of the folder do not wake a wait. Without inotify the waits keep
// only their polling.
class FileWatch::Impl {
public:
    explicit Impl(const QStringList &files)
    {
        for (const QString &f : files) {
            const QFileInfo fi(f);
            m_dirs[fi.absolutePath()].insert(QFile::encodeName(fi.fileName()));
        }
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return;
        addMissingWatches();
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            if (readEvents())
                quitAll();
        });
    }
    ~Impl()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Forgets the changes seen so far: the caller looks at the files right after, so only a
    // later change (its own writes included) should end its next pause. A pause it runs
    // inside of, on the same watch, still ends for them.
    void drain()
    {
        if (m_fd < 0)
            return;
        addMissingWatches();
        if (readEvents())
            quitAll();
    }
    void enter(QEventLoop *l) { m_loops.push_back(l); }
    void leave(QEventLoop *l) { m_loops.erase(std::remove(m_loops.begin(), m_loops.end(), l), m_loops.end()); }

private:
    void quitAll()
    {
        for (QEventLoop *l : m_loops)
            l->quit();
    }
    // Reads what is queued; true when one of the files (or a watched folder) changed.
    bool readEvents()
    {
        bool hit = false;
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return hit;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto *ev = reinterpret_cast<const inotify_event *>(buf + at);
                at += ssize_t(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) { // changes were lost: one may be ours
                    hit = true;
                    continue;
                }
                const auto dir = m_byWd.constFind(ev->wd);
                if (dir == m_byWd.cend())
                    continue;
                if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    // The folder itself went away: watch it again once it is back.
                    m_byWd.remove(ev->wd);
                    hit = true;
                    continue;
                }
                if (ev->len > 0) {
                    const auto names = m_dirs.constFind(*dir);
                    hit = hit || (names != m_dirs.cend() && names->contains(QByteArray(ev->name)));
                }
            }
        }
    }
    void addMissingWatches()
    {
        if (m_byWd.size() == m_dirs.size())
            return;
        for (auto d = m_dirs.cbegin(); d != m_dirs.cend(); ++d) {
            bool watched = false;
            for (const QString &w : std::as_const(m_byWd))
                watched = watched || w == d.key();
            if (watched)
                continue;
            const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(d.key()).constData(),
                                               IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
            if (wd >= 0)
                m_byWd.insert(wd, d.key());
        }
    }

    QHash<QString, QSet<QByteArray>> m_dirs; // folder -> names of the files in it
    QHash<int, QString> m_byWd;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<QEventLoop *> m_loops; // the pauses waiting on this watch, nested ones last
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
    if (wake)
        wake->enter(&loop);
    timer.start(ms);
    loop.exec();
    if (wake) {
        wake->leave(&loop);
        // What is still queued came with the change that ended this pause.
        wake->drain();
    }
}
} // namespace

namespace {
WaitResult waitWith(const std::function<bool()> &done, const WaitOptions &opt, FileWake *wake)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (wake)
            wake->drain();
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
