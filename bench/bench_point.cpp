// One Point command round trip, the till's way (PointChannel: the event loop pumped, woken by the
// change of KOMM2.P), against the floor: a bare client that writes the same bytes and spins on a
// read. Both talk to a peer thread that answers at once (it spins on offset 3), so the ratio is
// the till's own cost. The card payment's answer loop is timed the same way against that peer.
// Then the CPU an open terminal costs while idle: the handler window mirroring the display
// every 250 ms, and the simulator waiting for commands.
#include "UPointHandler.h"
#include "pointchannel.h"
#include "benchsupport.h"
#include "testdb.h"
#include "waitloop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>


static double procCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> parts = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return (parts.value(11).toDouble() + parts.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A driver that answers every command at once: blanks the command, writes answer 0.
class InstantPeer {
public:
    explicit InstantPeer(const QString &komm)
        : m_fd(::open(qPrintable(komm), O_RDWR)), m_thread([this] { run(); })
    {
    }
    ~InstantPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

private:
    void run()
    {
        const QByteArray blank(20, ' '), zero = QByteArray("0").leftJustified(20, ' ');
        char buf[20];
        while (!m_stop) {
            if (::pread(m_fd, buf, 20, 3) == 20 && buf[0] != ' ') {
                ::pwrite(m_fd, blank.constData(), 20, 3);
                ::pwrite(m_fd, zero.constData(), 20, 23);
            }
        }
    }
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Point2/");
    QFile scn(dir.path() + QStringLiteral("/scenario"));
    scn.open(QIODevice::WriteOnly);
    scn.write("[driver]\nterminal = 1\n[*]\nanswer 0\n");
    scn.close();
    QProcess sim;
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kolvani-point-sim"),
              {QStringLiteral("--folder"), folder, QStringLiteral("--scenario"), scn.fileName(), QStringLiteral("--while-pid"),
               QString::number(QCoreApplication::applicationPid())});
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    constexpr int kTrips = 4000;
    const QString komm = folder + QStringLiteral("KOMM2.P");
    // The simulator stays for the idle part; it takes no commands meanwhile: it only looks
    // at offset 3, and the peer blanks it first.
    sim.kill();
    sim.waitForFinished(3000);

    PointFiles pf;
    pf.setFolder(folder);
    pf.open();
    PointChannel ch(pf);
    std::vector<double> till, bare, asleep;
    {
        InstantPeer peer(komm);
        const int fd = ::open(qPrintable(komm), O_RDWR);
        const QByteArray fill(20, '\xA5'), name = QByteArray("UrPBS.p").leftJustified(20, ' ');
        for (int round = 0; round < 40; ++round) {
            // Interleaved rounds, so that a slower moment of the machine hits both alike.
            for (int i = 0; i < kTrips / 40; ++i) {
                QElapsedTimer t;
                t.start();
                ch.sendCommand("UrPBS.p");
                int answer = 0;
                PointWait w;
                w.timeoutMs = 5000;
                ch.waitDecoded(w, &answer);
                till.push_back(t.nsecsElapsed() / 1e6);
            }
            for (int i = 0; i < kTrips / 40; ++i) {
                QElapsedTimer t;
                t.start();
                ::pwrite(fd, fill.constData(), 20, 23);
                ::pwrite(fd, name.constData(), 20, 3);
                char buf[20];
                for (;;) {
                    if (::pread(fd, buf, 20, 23) == 20 && buf[0] == '0')
                        break;
                }
                bare.push_back(t.nsecsElapsed() / 1e6);
            }
            // A client that sleeps until the file changes, as a wait that costs no CPU must:
            // an inotify watch on the folder, a blocking poll, a read of the answer.
            const int ino = ::inotify_init1(IN_CLOEXEC);
            ::inotify_add_watch(ino, qPrintable(folder), IN_MODIFY);
            for (int i = 0; i < kTrips / 40; ++i) {
                QElapsedTimer t;
                t.start();
                ::pwrite(fd, fill.constData(), 20, 23);
                ::pwrite(fd, name.constData(), 20, 3);
                char buf[20], events[4096];
                for (;;) {
                    pollfd p{ino, POLLIN, 0};
                    while (::poll(&p, 1, 0) > 0) // the changes so far, our own writes among them
                        (void)!::read(ino, events, sizeof events);
                    if (::pread(fd, buf, 20, 23) == 20 && buf[0] == '0')
                        break;
                    ::poll(&p, 1, 1000);
                }
                asleep.push_back(t.nsecsElapsed() / 1e6);
            }
            ::close(ino);
        }
        ::close(fd);
    }
    const double mt = bench::median(till), mb = bench::median(bare), ms = bench::median(asleep);
    std::printf("command round trip against a peer that answers at once, median of %d: till %.3f ms, "
                "floor (write + spin) %.3f ms, ratio %.2f; floor asleep on an inotify watch %.3f ms, ratio %.2f\n",
                kTrips, mt, mb, mt / mb, ms, mt / ms);

    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kolvani-point-sim"),
              {QStringLiteral("--folder"), folder, QStringLiteral("--scenario"), scn.fileName(), QStringLiteral("--while-pid"),
               QString::number(QCoreApplication::applicationPid())});
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the simulator did not start again\n");
        return 1;
    }

    // Idle: the administration window open, mirroring the display.
    TestDb db;
    auto dm = db.module();
    AppContext ctx(*dm);
    ctx.ConfigFolder = db.folder();
    ctx.KolvaniOffLineIni.setFileName(ctx.ConfigFolder + QStringLiteral("/KolvaniOffline.ini"));
    ctx.KolvaniOffLineIni.writeString(QStringLiteral("POINT"), QStringLiteral("Mappe"), folder);
    TfrmPointHandler2 h(ctx, nullptr);
    h.OpenTerminal(nullptr);
    h.show();
    pumpFor(300);
    const double simCpu0 = procCpuSeconds(sim.processId());
    const double cpu0 = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    pumpFor(5000);
    const double secs = wall.nsecsElapsed() / 1e9;
    const double cpuTill = (bench::cpuSeconds() - cpu0) / secs * 100;
    const double cpuSim = (procCpuSeconds(sim.processId()) - simCpu0) / secs * 100;
    std::printf("idle open terminal over %.1f s: till (window with 250 ms display mirror) %.3f %% of a core, "
                "simulator %.3f %%\n", secs, cpuTill, cpuSim);
    h.hide();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
