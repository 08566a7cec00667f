// kolvani-point-sim: the Point terminal driver's side of the file exchange, for training and tests.
#include "pointsim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

#include <signal.h>

static volatile bool g_stop = false;
static void onSignal(int) { g_stop = true; }

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolvani-point-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANI_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Point terminal driver simulator for Kolvani Offline Salg."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOption({QStringLiteral("folder"), QStringLiteral("Point folder (\"POINT\" \"Mappe\" of the till)."), QStringLiteral("dir")});
    p.addOption({QStringLiteral("scenario"), QStringLiteral("Scenario file (see README.md)."), QStringLiteral("file")});
    p.addOption({QStringLiteral("journal"), QStringLiteral("Journal of every request taken (default: none)."), QStringLiteral("file")});
    p.addOption({QStringLiteral("while-pid"), QStringLiteral("End when the process with this id has ended (the till)."), QStringLiteral("pid")});
    p.process(app);
    if (!p.isSet(QStringLiteral("folder"))) {
        std::fprintf(stderr, "kolvani-point-sim: --folder is required\n");
        return 2;
    }
    SimScenario scn;
    if (p.isSet(QStringLiteral("scenario"))) {
        QFile f(p.value(QStringLiteral("scenario")));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "kolvani-point-sim: cannot read %s\n", qPrintable(f.fileName()));
            return 2;
        }
        scn = SimScenario::parse(QString::fromUtf8(f.readAll()));
        if (!scn.error.isEmpty()) {
            std::fprintf(stderr, "kolvani-point-sim: %s: %s\n", qPrintable(f.fileName()), qPrintable(scn.error));
            return 2;
        }
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    PointSimulator sim(QDir(p.value(QStringLiteral("folder"))).absolutePath(), scn, p.value(QStringLiteral("journal")));
    QString error;
    if (!sim.prepare(&error)) {
        std::fprintf(stderr, "kolvani-point-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (p.isSet(QStringLiteral("while-pid"))) {
        // A driver that outlives its till would answer the next one with stale state.
        const pid_t pid = pid_t(p.value(QStringLiteral("while-pid")).toLongLong());
        std::thread([pid] {
            while (!g_stop && (pid <= 0 || ::kill(pid, 0) == 0 || errno == EPERM))
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            g_stop = true;
        }).detach();
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return sim.run(&g_stop);
}
