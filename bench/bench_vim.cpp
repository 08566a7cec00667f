// One VIM exchange, the till's way (the window's administrative command: archive what lies
// there, write the command file, wait for the status file, read and archive the answer),
// against a bare client doing the same file work with plain system calls and sleeping on an
// inotify watch of the answer folder. Both talk to the VIM program simulator polling every millisecond, so the peer
// answers at once. Then the CPU the till costs while idle with the terminal logged in.
#include "UVerifoneVIMIntegration.h"
#include "appcontext.h"
#include "benchsupport.h"
#include "testdb.h"
#include "waitloop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <ctime>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>


int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/vim");
    QProcess sim;
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kolvani-vim-sim"),
              {QStringLiteral("--folder"), folder, QStringLiteral("--write-config"), QStringLiteral("--poll-ms"),
               QStringLiteral("1"), QStringLiteral("--while-pid"), QString::number(QCoreApplication::applicationPid())});
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    constexpr int kTrips = 200;

    TestDb db;
    auto dm = db.module();
    AppContext ctx(*dm);
    ctx.ConfigFolder = db.folder();
    ctx.KolvaniOffLineIni.setFileName(ctx.ConfigFolder + QStringLiteral("/KolvaniOffline.ini"));
    ctx.KolvaniOffLineIni.writeString(QStringLiteral("VIM Integration"), QStringLiteral("Communicationfolder"), folder);
    ctx.KolvaniOffLineIni.writeBool(QStringLiteral("VIM Integration"), QStringLiteral("Always print reciept"), false);
    TfrmVerifoneVIMIntegration w(ctx, nullptr, nullptr);
    w.showMessage = [](const QString &) {};
    w.DDB_TerminalConnected = true; // the log-in is not what is measured
    // The floor: the same files, written, waited for, read and moved with system calls.
    const QByteArray cmd = (folder + QStringLiteral("/Fra_POS/FraPOS.TXT")).toLocal8Bit(),
                     tmp = (folder + QStringLiteral("/Fra_POS/.FraPOS.tmp")).toLocal8Bit(),
                     toPos = (folder + QStringLiteral("/Til_POS/")).toLocal8Bit(),
                     arch = (folder + QStringLiteral("/Til_POS/bare/")).toLocal8Bit();
    ::mkdir(arch.constData(), 0700);
    const QByteArray line = "CMD_XREPORT\r\n";
    // The floor sleeps until the folder changes, as the till does: a client that spun instead
    // would keep a core awake and flatter the simulator's own wake-up.
    const int ino = ::inotify_init1(0);
    ::inotify_add_watch(ino, toPos.constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    // Alternated, so that the machine's other load falls on both alike.
    std::vector<double> till, bare;
    // The simulator looks every millisecond; each side starts at a random moment of that
    // millisecond, as a side started right after the other's answer would always wait longest.
    QRandomGenerator phase(20261231);
    const auto randomStart = [&phase] { std::this_thread::sleep_for(std::chrono::microseconds(phase.bounded(1000))); };
    for (int i = 0; i < kTrips; ++i) {
        randomStart();
        QElapsedTimer t;
        t.start();
        w.DoAdminCommand(QStringLiteral("CMD_XREPORT"), QStringLiteral("X-Rapport er udført"));
        till.push_back(t.nsecsElapsed() / 1e6);
        if (w.lblStatus->text() != QStringLiteral("X-Rapport er udført")) {
            std::fprintf(stderr, "no answer: %s\n", qPrintable(w.lblStatus->text()));
            return 1;
        }
        randomStart();
        t.restart();
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        (void)::write(fd, line.constData(), line.size());
        ::close(fd);
        ::rename(tmp.constData(), cmd.constData());
        const QByteArray status = toPos + "TransStatus.txt";
        struct stat st{};
        while (::stat(status.constData(), &st) != 0) {
            char ev[4096];
            (void)::read(ino, ev, sizeof ev); // blocks until the folder changes
        }
        for (const char *name : {"TransStatus.txt", "KvitteringUS.txt"}) {
            const QByteArray p = toPos + name;
            char buf[4096];
            const int rfd = ::open(p.constData(), O_RDONLY);
            if (rfd >= 0) {
                while (::read(rfd, buf, sizeof buf) > 0) {
                }
                ::close(rfd);
            }
            ::rename(p.constData(), (arch + QByteArray::number(i) + name).constData());
        }
        bare.push_back(t.nsecsElapsed() / 1e6);
    }
    const double mt = bench::median(till), mb = bench::median(bare);
    ::close(ino);
    std::printf("VIM exchange round trip, median of %d: till %.2f ms, bare write+inotify wait+read+move %.2f ms, ratio %.2f\n",
                kTrips, mt, mb, mt / mb);

    // Idle, logged in, window shown: nothing to wait for.
    w.show();
    pumpFor(300);
    const double cpu0 = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    pumpFor(5000);
    const double secs = wall.nsecsElapsed() / 1e9;
    std::printf("idle logged-in terminal over %.1f s: till %.3f %% of a core\n", secs,
                (bench::cpuSeconds() - cpu0) / secs * 100);
    w.hide();
    QDir(folder).removeRecursively(); // the simulator ends with its folder
    sim.waitForFinished(3000);
    return 0;
}
