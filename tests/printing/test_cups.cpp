// End to end through a real CUPS queue: eval "$(tests/support/start-cupsd.sh start)" first.
#include "dialogs.h"
#include "errors.h"
#include "printfixture.h"
#include "receiptlayout.h"
#include "ufrmBonDirekte.h"
#include "waitloop.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <cups/cups.h>

class TestCups : public QObject {
    Q_OBJECT
private slots:
    void cashDrawerAndLongJobThroughCups();
    void missingQueueIsAClearError();
    void stoppedCupsdIsAClearError();
    void silentSchedulerIsWaitedForBoundedly();

private:
    static bool haveCupsd(QString *queue, quint16 *port);
};

bool TestCups::haveCupsd(QString *queue, quint16 *port)
{
    *queue = qEnvironmentVariable("KOLVANI_TEST_CUPS_QUEUE");
    *port = quint16(qEnvironmentVariableIntValue("KOLVANI_TEST_CUPS_CAPTURE_PORT"));
    return !queue->isEmpty() && *port != 0 && !qEnvironmentVariable("CUPS_SERVER").isEmpty();
}

// CI sets KOLVANI_TEST_REQUIRE_CUPS, so that a cupsd that failed to start fails the run instead of skipping.
#define REQUIRE_CUPSD(queue, port)                                                                              \
    if (!haveCupsd(&queue, &port)) {                                                                            \
        if (qEnvironmentVariableIsSet("KOLVANI_TEST_REQUIRE_CUPS"))                                             \
            QFAIL("KOLVANI_TEST_REQUIRE_CUPS is set but CUPS_SERVER, KOLVANI_TEST_CUPS_QUEUE or "               \
                  "KOLVANI_TEST_CUPS_CAPTURE_PORT is missing");                                                 \
        QSKIP("No test cupsd: run eval \"$(tests/support/start-cupsd.sh start)\" to set CUPS_SERVER, "           \
              "KOLVANI_TEST_CUPS_QUEUE and KOLVANI_TEST_CUPS_CAPTURE_PORT");                                    \
    }

namespace {
// Takes one connection from the queue's socket backend and reads until it closes.
struct Capture {
    QTcpServer server;
    QByteArray data;
    bool closed = false;
    explicit Capture(quint16 port)
    {
        server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] { data += s->readAll(); });
            QObject::connect(s, &QTcpSocket::disconnected, [this, s] {
                data += s->readAll();
                closed = true;
                s->deleteLater();
            });
        });
    }
    QByteArray take(int timeoutMs = 60000)
    {
        waitUntil([this] { return closed; }, {50, timeoutMs});
        QByteArray d = data;
        data.clear();
        closed = false;
        return d;
    }
};

QString lastJobTitle(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    const QByteArray q = queue.toUtf8();
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, q.constData(), 0, CUPS_WHICHJOBS_ALL);
    QString title;
    int best = -1;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id > best) {
            best = jobs[i].id;
            title = QString::fromUtf8(jobs[i].title);
        }
    cupsFreeJobs(n, jobs);
    return title;
}
}

void TestCups::cashDrawerAndLongJobThroughCups()
{
    QString queue;
    quint16 port;
    REQUIRE_CUPSD(queue, port);
    // Jobs left from an interrupted run would reach the capture port first.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), CUPS_JOBID_ALL, 1);
    PrintFixture f;
    // The till's own printer list: CUPS destinations, then the screen printer.
    installPrintBackend(f.ctx, std::make_shared<SystemPrintBackend>(f.ctx.ConfigFolder));
    const QStringList printers = printerState(f.ctx).backend->printers();
    QVERIFY2(printers.contains(queue), qPrintable(printers.join(", ")));
    QCOMPARE(printers.last(), ScreenPrintBackend::Name());
    QVERIFY(PrinterIndexByName(f.ctx, queue) > 0);
    printerState(f.ctx).BonprinterNavn = queue;

    Capture cap(port);
    QVERIFY(cap.server.isListening());
    OpenCashDrawer(f.ctx, "7", "Anne");
    QCOMPARE(cap.take(), QByteArray("\x1B\x70\x30\x64\xC8"));
    QCOMPARE(lastJobTitle(queue), QString("Kolvani Åbne pengeskuffe"));

    // Far more than one 256-byte block: whole and in order.
    TfrmBonDirekte bon(f.ctx);
    bon.UdskrivAscii();
    BufferSink expected;
    SmallPrintouts::AsciiPage(printerState(f.ctx).profile, expected);
    QVERIFY(expected.bytes.size() > 2000);
    QCOMPARE(cap.take(), expected.bytes);
    QCOMPARE(lastJobTitle(queue), QString("Kolvani. Ascii tegn"));

    TRawprinter rp(f.ctx);
    rp.Title = "Stor";
    rp.StartRaw();
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += QByteArray::number(i) + ";";
    rp.PrintText(QString::fromLatin1(big));
    rp.EndRaw();
    QCOMPARE(cap.take(), big);
}

void TestCups::missingQueueIsAClearError()
{
    QString queue;
    quint16 port;
    REQUIRE_CUPSD(queue, port);
    auto cups = std::make_shared<CupsPrintBackend>();
    TRawprinter rp(cups, "kolvani_findes_ikke");
    try {
        rp.StartRaw();
        QFAIL("a job was started on a missing queue");
    } catch (const KError &e) {
        QCOMPARE(e.message(), QString("Printeren \"kolvani_findes_ikke\" findes ikke"));
    }
    QVERIFY_THROWS_EXCEPTION(KError, cups->submit("kolvani_findes_ikke", "t", "x"));
}

void TestCups::stoppedCupsdIsAClearError()
{
    // A scheduler address where nothing listens is what a stopped cupsd looks like.
    quint16 dead;
    {
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        dead = s.serverPort();
    }
    const QByteArray addr = "127.0.0.1:" + QByteArray::number(dead);
    cupsSetServer(addr.constData());
    struct Restore {
        ~Restore() { cupsSetServer(nullptr); }
    } restore;

    PrintFixture f;
    installPrintBackend(f.ctx, std::make_shared<SystemPrintBackend>(f.ctx.ConfigFolder));
    QCOMPARE(printerState(f.ctx).backend->printers(), QStringList{ScreenPrintBackend::Name()});
    CupsPrintBackend cups;
    try {
        cups.submit("kolvani_test", "t", "x");
        QFAIL("a job was accepted without a scheduler");
    } catch (const KError &e) {
        QVERIFY2(e.message().startsWith("Printeren \"kolvani_test\""), qPrintable(e.message()));
    }
    // The drawer gives its message and writes no row; nothing goes to the screen printer.
    printerState(f.ctx).BonprinterNavn = "kolvani_test";
    ModalHandler h;
    h.arm([](QWidget *w) { QVERIFY(clickButton(w, "OK")); });
    OpenCashDrawer(f.ctx, "7", "Anne");
    QVERIFY(h.done());
    QCOMPARE(h.seenTexts.value(0), QString("Fejl under åbning af printer. Kontroller opsætning !"));
    QVERIFY(ScreenPrintBackend::ReadJobs(f.ctx.ConfigFolder).isEmpty());
}

void TestCups::silentSchedulerIsWaitedForBoundedly()
{
    // A scheduler that takes the connection and never answers (a hung cupsd, a print server
    // gone half away): every printout gives up after the bound with a message.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const QByteArray addr = "127.0.0.1:" + QByteArray::number(silent.serverPort());
    cupsSetServer(addr.constData());
    struct Restore {
        ~Restore() { cupsSetServer(nullptr); }
    } restore;

    CupsPrintBackend cups;
    cups.timeoutMs = 1000;
    QCOMPARE(cups.printers(), QStringList());
    try {
        cups.submit("kolvani_test", "t", "x");
        QFAIL("a job was accepted by a scheduler that never answers");
    } catch (const KError &e) {
        QVERIFY2(e.message().startsWith("Printeren \"kolvani_test\" kan ikke nås"), qPrintable(e.message()));
    }
}

QTEST_MAIN(TestCups)
#include "test_cups.moc"
