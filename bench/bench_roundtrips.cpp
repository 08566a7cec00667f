// Round trips and time of a sale on a server that is far away. The bench starts its own
// Firebird server and a relay in front of it that counts round trips (an answer from the
// server after the till has sent) and can hold every packet back by half a round-trip time.
//   floor:  one item line as a bare INSERT + COMMIT of its row through the client API
//   line:   one scanned line on the sale screen (store write + redraw)
//   receipt: a 5-line cash receipt: number, head, lines, payment line, registration
// Run: build/bench/bench_roundtrips [rtt-ms, default 50]
#include "benchsupport.h"
#include "ownfirebird.h"
#include "receiptstore.h"
#include "numberedit.h"
#include "ufrmSalg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class CountingRelay {
public:
    CountingRelay(int serverPort) : m_serverPort(serverPort)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), len) == 0 && ::listen(m_listen, 8) == 0 &&
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~CountingRelay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    void setDelayMs(int rtt) { m_halfMs = rtt / 2; }
    long roundTrips() const { return m_trips; }

private:
    void run()
    {
        int client = -1, server = -1;
        bool lastFromClient = false;
        char buf[65536];
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            if (client >= 0) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                // One till at a time: a new connection replaces the old one.
                const int c = ::accept(m_listen, nullptr, nullptr);
                if (client >= 0) {
                    ::close(client);
                    ::close(server);
                }
                client = c;
                server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(quint16(m_serverPort));
                ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a);
                const int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                continue;
            }
            for (int side = 0; side < 2 && client >= 0; ++side) {
                if (!(fds[1 + side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 0 ? client : server, to = side == 0 ? server : client;
                const ssize_t n = ::read(from, buf, sizeof buf);
                if (n <= 0) {
                    ::close(client);
                    ::close(server);
                    client = server = -1;
                    break;
                }
                if (side == 1 && lastFromClient)
                    ++m_trips;
                lastFromClient = side == 0;
                if (m_halfMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_halfMs));
                for (ssize_t off = 0; off < n;) {
                    const ssize_t w = ::write(to, buf + off, size_t(n - off));
                    if (w <= 0)
                        break;
                    off += w;
                }
            }
        }
        if (client >= 0) {
            ::close(client);
            ::close(server);
        }
    }
    int m_serverPort, m_listen = -1, m_port = 0;
    std::atomic<int> m_halfMs{0};
    std::atomic<long> m_trips{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void enter(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->clear();
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// One line on the sale screen, field by field as a scanner and a clerk enter it.
void screenLine(TsfrmSalg &s, int i)
{
    enter(s.edtVarenr, QString::number(4711 + i));
    enter(s.edVaretekst, QStringLiteral("Bog"));
    enter(s.edtStkPris, QStringLiteral("49,95"));
    enter(s.edtAntal, QStringLiteral("1"));
}

struct Measure {
    long trips;
    double ms;
};

template <class Fn> Measure measure(CountingRelay &relay, Fn fn)
{
    const long before = relay.roundTrips();
    QElapsedTimer t;
    t.start();
    fn();
    return {relay.roundTrips() - before, double(t.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rtt = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;

    OwnFirebird fb;
    if (!fb.start()) {
        std::fprintf(stderr, "own Firebird server: %s\n", qPrintable(fb.why()));
        return 1;
    }
    const QString file = fb.databaseString("BENCH.FDB");
    TDMOffline::CreateSchema(file, "SYSDBA", fb.adminPassword());
    CountingRelay relay(fb.port());
    const QString viaRelay = QStringLiteral("127.0.0.1/%1:").arg(relay.port()) + file.section(':', 1);

    TDMOffline dm;
    dm.DataBasePwd = fb.offlinePassword();
    if (!dm.TestConnection(viaRelay)) {
        std::fprintf(stderr, "no connection: %s\n", qPrintable(dm.LastConnectError));
        return 1;
    }
    AppContext ctx(dm);
    ctx.settings.MOMSSATS = 25;
    ctx.clerk = {QStringLiteral("1"), QStringLiteral("Bench"), 1, true};
    ReceiptStore store(ctx);
    store.showMessage = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    TsfrmSalg salg(ctx, store);
    salg.show();
    QApplication::setActiveWindow(&salg);
    QCoreApplication::processEvents();

    // Warm-up: every statement prepared once, as a till that has sold before.
    screenLine(salg, 0);
    bench::plainItemLine(dm, store.state.AktuelBonNr);
    store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, QStringLiteral("Kontant"), BeloebFraKroner(1000));
    store.RegistrerBon(QString::number(store.state.AktuelBonNr));
    salg.hide();

    for (int delay : {0, rtt}) {
        relay.setDelayMs(delay);
        std::printf("round-trip time %d ms\n", delay);
        store.NulstilSalg();
        const int nr = store.StartBon();
        const Measure floor = measure(relay, [&] { bench::plainItemLine(dm, nr); });
        store.AnnullerBon(nr);

        salg.show();
        QApplication::setActiveWindow(&salg);
        QCoreApplication::processEvents();
        screenLine(salg, 1); // the receipt's first line also draws its number and head
        std::vector<Measure> lines;
        for (int i = 2; i <= 5; ++i)
            lines.push_back(measure(relay, [&] { screenLine(salg, i); }));
        salg.hide();
        store.AnnullerBon(store.state.AktuelBonNr);
        Measure line = lines.back();
        std::printf("  bare INSERT+COMMIT : %3ld round trips %8.2f ms\n", floor.trips, floor.ms);
        std::printf("  scanned line       : %3ld round trips %8.2f ms  ratio %.2f (trips %.2f)\n", line.trips, line.ms,
                    line.ms / floor.ms, double(line.trips) / double(floor.trips));

        // A whole cash receipt through the store: number, head, 5 lines, payment, registration.
        long lineTrips = 0;
        const Measure receipt = measure(relay, [&] {
            store.NulstilSalg();
            const int b = store.StartBon();
            for (int i = 0; i < 5; ++i) {
                const long before = relay.roundTrips();
                store.IndsaetBonLinie(b, LinieType::Vare, 0, 1, BeloebFraKroner(49.95), BeloebFraKroner(20), QStringLiteral("Bog"), QStringLiteral("4711"));
                lineTrips += relay.roundTrips() - before;
            }
            store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, QStringLiteral("Kontant"), BeloebFraKroner(249.75));
            if (!store.RegistrerBon(QString::number(b)))
                std::fprintf(stderr, "registration failed\n");
        });
        std::printf("  5-line cash receipt: %3ld round trips (%ld beyond its lines; goal <= 20) %8.2f ms, "
                    "%.2f x the bare lines\n",
                    receipt.trips, receipt.trips - lineTrips, receipt.ms, receipt.ms / (5 * floor.ms));
    }
    // The 200th line of a long receipt on the screen, against the bare INSERT + COMMIT, on a
    // server at once: the redraw must not grow with the receipt.
    relay.setDelayMs(0);
    store.NulstilSalg();
    const int lang = store.StartBon();
    for (int i = 0; i < 199; ++i)
        store.IndsaetBonLinie(lang, LinieType::Vare, 0, 1, BeloebFraKroner(10), BeloebFraKroner(1), QStringLiteral("Fyld %1").arg(i), QStringLiteral("1"));
    salg.show();
    QApplication::setActiveWindow(&salg);
    QCoreApplication::processEvents();
    salg.OpdaterBon(1);
    std::vector<double> screen200, bare200;
    for (int i = 0; i < 9; ++i) {
        screen200.push_back(measure(relay, [&] { screenLine(salg, i); }).ms);
        bare200.push_back(measure(relay, [&] { bench::plainItemLine(dm, lang + 100000); }).ms);
    }
    std::sort(screen200.begin(), screen200.end());
    std::sort(bare200.begin(), bare200.end());
    std::printf("200th line on the screen: %8.2f ms, bare INSERT+COMMIT %8.2f ms, ratio %.2f\n", screen200[4],
                bare200[4], screen200[4] / bare200[4]);
    salg.hide();
    return 0;
}
