#pragma once
#include <iterator>
#include <cstdlib>
// What the benchmarks share: medians, till databases of a given size kept in the build folder
// between runs, the Firebird client API as the floors use it (nothing of the till's own layer),
// and a watch that tells when a widget has been painted.
#include "TDMOffline.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QWindow>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <firebird/Interface.h>
#include <functional>
#include <memory>
#include <vector>

#ifndef KOLVANI_BENCH_DATA
#define KOLVANI_BENCH_DATA "bench-data"
#endif

namespace bench {

// The offscreen platform's notes about window hints would bury the results.
inline void quietPlatform()
{
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
        if (msg.contains(QLatin1String("propagateSizeHints")) || msg.contains(QLatin1String("XDG_RUNTIME_DIR")))
            return;
        if (previous)
            previous(type, ctx, msg);
    });
}

// Wall time; with BENCH_CPU=1 the process's CPU time instead, which a busy machine disturbs
// less (it leaves out the waits for a core, and counts the engine's own threads).
class Clock {
public:
    Clock() { restart(); }
    void restart() { m_start = now(); }
    double ms() const { return (now() - m_start) / 1e6; }

private:
    static double now()
    {
        static const bool cpu = qEnvironmentVariableIntValue("BENCH_CPU") == 1;
        timespec ts;
        clock_gettime(cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1e9 + ts.tv_nsec;
    }
    double m_start = 0;
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU time the process has used, in seconds.
inline double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// One item line of receipt `bonnr` written the plainest way: the prepared insert and a commit.
inline void plainItemLine(TDMOffline &dm, int bonnr)
{
    auto &q = dm.CmdInsertBonDetail;
    dm.trDefault.startIfInactive();
    q.setParam("P1", QString::number(bonnr));
    q.setParam("P2", QStringLiteral("4711"));
    q.setParam("P3", 20.0);
    q.setParam("P4", 49.95);
    q.setParam("P5", 1.0);
    q.setParam("P6", 9.99);
    q.setParam("P7", QString());
    q.setParam("P8", 0);
    q.setParam("P9", QStringLiteral("Bog"));
    q.exec();
    dm.trDefault.commit();
}

// The table sizes every bench runs at: no history, a busy month, a year or more.
inline const int kSizes[] = {0, 100000, 1000000};
// The history sizes to run: the command line's, or all of kSizes.
inline std::vector<int> historySizes(int argc, char **argv)
{
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
    }
    return sizes;
}
// On top of the history: the receipts of the offline period not yet posted.
constexpr int kUnpostedReceipts = 1000;
constexpr int kClerks = 1000;

// ---------------------------------------------------------------- the raw client API

using namespace Firebird;

struct Raw {
    IMaster *master = fb_get_master_interface();
    IUtil *util = master->getUtilInterface();
    ThrowStatusWrapper st{master->getStatus()};
    Raw() = default;
    Raw(const Raw &) = delete;
    ~Raw() { st.dispose(); }

    IAttachment *attach(const QString &path, const char *user = "Offline", const char *password = "Kasseno")
    {
        IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, user);
        dpb->insertString(&st, isc_dpb_password, password);
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        IProvider *prov = master->getDispatcher();
        const QByteArray p = QFile::encodeName(path);
        IAttachment *a = prov->attachDatabase(&st, p.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        prov->release();
        return a;
    }
    // Read-only read committed: a select's cheapest transaction.
    ITransaction *readOnly(IAttachment *a)
    {
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
        return a->startTransaction(&st, sizeof tpb, tpb);
    }
    void detach(IAttachment *&a)
    {
        if (a)
            a->detach(&st);
        a = nullptr;
    }
    std::string message(const FbException &e)
    {
        char buf[1024];
        util->formatStatus(buf, sizeof buf, e.getStatus());
        return buf;
    }
};

// A prepared select with integer parameters, read straight from its message buffer.
class RawSelect {
public:
    RawSelect(Raw &raw, IAttachment *att, ITransaction *tr, const char *sql) : m_raw(raw)
    {
        m_stmt = att->prepare(&raw.st, tr, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        m_in = m_stmt->getInputMetadata(&raw.st);
        m_out = m_stmt->getOutputMetadata(&raw.st);
        m_inBuf.assign(m_in->getMessageLength(&raw.st), 0);
        m_outBuf.assign(m_out->getMessageLength(&raw.st), 0);
        for (unsigned i = 0, n = m_out->getCount(&raw.st); i < n; ++i)
            m_cols.push_back({m_out->getType(&raw.st, i) & ~1u, m_out->getOffset(&raw.st, i),
                              m_out->getNullOffset(&raw.st, i)});
    }
    ~RawSelect()
    {
        // Quietly: the attachment may be gone already.
        CheckStatusWrapper quiet(m_raw.master->getStatus());
        if (m_rs)
            m_rs->close(&quiet);
        m_in->release();
        m_out->release();
        m_stmt->free(&quiet);
        quiet.dispose();
    }
    std::string plan() { return m_stmt->getPlan(&m_raw.st, false); }
    // The column of that alias (upper case), or -1.
    int column(const char *alias)
    {
        for (unsigned i = 0, n = m_out->getCount(&m_raw.st); i < n; ++i)
            if (qstricmp(m_out->getAlias(&m_raw.st, i), alias) == 0)
                return int(i);
        return -1;
    }
    // Parameters are INTEGER or BIGINT.
    void setInt(unsigned i, qint64 v)
    {
        unsigned char *p = m_inBuf.data() + m_in->getOffset(&m_raw.st, i);
        *reinterpret_cast<short *>(m_inBuf.data() + m_in->getNullOffset(&m_raw.st, i)) = 0;
        if ((m_in->getType(&m_raw.st, i) & ~1u) == SQL_INT64)
            *reinterpret_cast<ISC_INT64 *>(p) = v;
        else
            *reinterpret_cast<ISC_LONG *>(p) = ISC_LONG(v);
    }
    void open(ITransaction *tr)
    {
        m_rs = m_stmt->openCursor(&m_raw.st, tr, m_in, m_inBuf.data(), m_out, 0);
    }
    bool fetch() { return m_rs->fetchNext(&m_raw.st, m_outBuf.data()) == IStatus::RESULT_OK; }
    void close()
    {
        m_rs->close(&m_raw.st);
        m_rs = nullptr;
    }
    bool isNull(int c) const { return *reinterpret_cast<const short *>(&m_outBuf[m_cols[c].nullOff]) != 0; }
    qint64 integer(int c) const
    {
        const unsigned char *p = &m_outBuf[m_cols[c].off];
        switch (m_cols[c].type) {
        case SQL_SHORT: return *reinterpret_cast<const short *>(p);
        case SQL_LONG: return *reinterpret_cast<const ISC_LONG *>(p);
        default: return *reinterpret_cast<const ISC_INT64 *>(p);
        }
    }
    double dbl(int c) const { return isNull(c) ? 0 : *reinterpret_cast<const double *>(&m_outBuf[m_cols[c].off]); }
    QString text(int c) const
    {
        if (isNull(c))
            return {};
        const unsigned char *p = &m_outBuf[m_cols[c].off];
        return QString::fromUtf8(reinterpret_cast<const char *>(p + 2), *reinterpret_cast<const unsigned short *>(p));
    }
    QDateTime timestamp(int c) const
    {
        QDate d;
        QTime t;
        dateAndTime(c, &d, &t);
        return QDateTime(d, t);
    }
    // Without a time zone: what a shown date and time need.
    void dateAndTime(int c, QDate *d, QTime *t) const
    {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(&m_outBuf[m_cols[c].off]);
        static const QDate epoch(1858, 11, 17);
        *d = epoch.addDays(ts->timestamp_date);
        *t = QTime::fromMSecsSinceStartOfDay(int(ts->timestamp_time / 10));
    }

private:
    struct Col {
        unsigned type, off, nullOff;
    };
    Raw &m_raw;
    IStatement *m_stmt = nullptr;
    IResultSet *m_rs = nullptr;
    IMessageMetadata *m_in = nullptr, *m_out = nullptr;
    std::vector<unsigned char> m_inBuf, m_outBuf;
    std::vector<Col> m_cols;
};

// ---------------------------------------------------------------- databases

// Receipts in the mix a till writes: 1-4 items (some with short item numbers), a cash payment
// or a gift card and cash, change on every other receipt, every 30th receipt cancelled. The
// history is posted and exported; the last kUnpostedReceipts receipts are neither. Indexes stay
// active while the rows go in, so that their statistics are those of a till's own database.
inline QString fillScript(int historyRows)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS "
               "DECLARE i INTEGER = 0; DECLARE n INTEGER = 0; DECLARE u INTEGER = 0; DECLARE p INTEGER; "
               "DECLARE k INTEGER; DECLARE j INTEGER; DECLARE t TIMESTAMP; DECLARE e VARCHAR(5); "
               "DECLARE q DOUBLE PRECISION; DECLARE pr DOUBLE PRECISION; DECLARE tot DOUBLE PRECISION; "
               "BEGIN WHILE (n < %1 OR u < %2) DO BEGIN "
               "i = i + 1; p = IIF(n < %1, 1, 0); IF (p = 0) THEN u = u + 1; "
               "t = DATEADD(i * 17 SECOND TO TIMESTAMP '2026-01-01 09:00:00'); e = CAST(1 + MOD(i, %3) AS VARCHAR(5)); "
               "IF (MOD(i, 30) = 0) THEN BEGIN "
               "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, VARENUMMER, "
               "SALGSPRIS, MOMSBON, BONPRINTET, OVERFORT) VALUES (:t, 255, :i, :e, '0', 'Bon Annulleret', '', 0, 0, :p, :p); "
               "n = n + 1; END ELSE BEGIN "
               "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, VARENUMMER, "
               "KOSTPRIS, SALGSPRIS, ANTAL, MOMS, MOMSBON, BONPRINTET, OVERFORT) VALUES (:t, 99, :i, :e, '0', "
               "IIF(MOD(:i, 10) = 0, 'Levering torsdag', ''), '', 0, 0, 0, 0, 0, :p, :p); "
               "k = 1 + MOD(i * 7, 4); j = 0; tot = 0; "
               "WHILE (j < k) DO BEGIN j = j + 1; q = 1 + MOD(i + j, 3); "
               "pr = (1 + MOD(i * 13 + j * 7, 50000)) / 100.0; tot = tot + pr * q; "
               "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, VARENUMMER, "
               "KOSTPRIS, SALGSPRIS, ANTAL, MOMS, BETVEJ, VARETEKST, MOMSBON, OVERFORT) VALUES (:t, 0, :i, :e, '0', '', "
               "IIF(MOD(:j, 3) = 2, '12345', CAST(5700000000000 + MOD(:i * 31 + :j, 100000) AS VARCHAR(20))), "
               ":pr * :q * 0.6, :pr * :q, :q, :pr * :q * 0.2, '', 'Vare ' || :j || ' æøå', 0, :p); END "
               "n = n + 1 + k; "
               "IF (MOD(i, 4) = 0) THEN BEGIN "
               "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, VARENUMMER, "
               "SALGSPRIS, ANTAL, BETVEJ, VARETEKST, MOMSBON, OVERFORT) VALUES (:t, 16, :i, :e, '0', '', '', 100, 0, "
               "'Gavekort: ' || (100000 + :i), '', 0, :p); tot = tot - 100; n = n + 1; END "
               "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, VARENUMMER, "
               "SALGSPRIS, ANTAL, BETVEJ, VARETEKST, MOMSBON, OVERFORT) VALUES (:t, 16, :i, :e, '0', '', '', "
               ":tot + IIF(MOD(:i, 2) = 0, 50, 0), 0, 'Kontant', '', 0, :p); n = n + 1; "
               "IF (MOD(i, 2) = 0) THEN BEGIN "
               "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, VARENUMMER, "
               "SALGSPRIS, ANTAL, BETVEJ, VARETEKST, MOMSBON, OVERFORT) VALUES (:t, 20, :i, :e, '0', '', '', -50, 0, "
               "'Kontant', '', 0, :p); n = n + 1; END "
               "END END END")
        .arg(historyRows)
        .arg(kUnpostedReceipts)
        .arg(kClerks);
}

inline void fillDatabase(const QString &path, int historyRows)
{
    TDMOffline::CreateSchema(path, QStringLiteral("SYSDBA"), QString());
    db::Connection c;
    c.setParams(path, QStringLiteral("SYSDBA"), QString());
    c.connect();
    db::Transaction tr(c);
    auto run = [&](const QString &sql) {
        tr.startIfInactive();
        c.executeImmediate(sql, tr);
        tr.commit();
    };
    run(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                       "INSERT INTO EKSPEDIENTER (NUMMER, NAVN, NUMMERINT) VALUES (:i, 'Ekspedient ' || :i, :i); "
                       "i = i + 1; END END")
            .arg(kClerks));
    run(QStringLiteral("INSERT INTO AFDELINGSOPLYSNINGER (AFDELINGSNUMMER, KASSENUMMER, NAVN, ADRESSE1, POSTBY, "
                       "MOMSSATS) VALUES ('12', '003', 'Butikken', 'Gade 1', '8000 Aarhus', 25)"));
    run(fillScript(historyRows));
    run(QStringLiteral("SET GENERATOR NEXTBONNROFFLINE TO 1000000"));
    c.disconnect();
    TDMOffline dm;
    dm.Database1.setParams(path, QStringLiteral("Offline"), QStringLiteral("Kasseno"));
    dm.EnsureCleanCashTable(); // as the till's first start does
}

// A till database with `historyRows` posted rows and the unposted receipts on top, made once
// per schema and kept in the build folder; each call hands out a fresh copy of it.
struct TillDatabase {
    QTemporaryDir dir;
    QString path;
    int rows = 0;
    explicit TillDatabase(int historyRows)
    {
        const QString cache = QStringLiteral(KOLVANI_BENCH_DATA);
        QDir().mkpath(cache);
        const QByteArray key = QCryptographicHash::hash(TDMOffline::SchemaText().toUtf8() + fillScript(historyRows).toUtf8(),
                                                        QCryptographicHash::Md5)
                                   .toHex()
                                   .left(12);
        const QString kept = cache + QStringLiteral("/till-%1-%2.fdb").arg(historyRows).arg(QLatin1String(key));
        if (!QFile::exists(kept)) {
            QElapsedTimer t;
            t.start();
            const QString part = kept + QStringLiteral(".part");
            QFile::remove(part);
            fillDatabase(part, historyRows);
            QFile::rename(part, kept);
            std::printf("made %s (%.1f s)\n", qPrintable(QFileInfo(kept).fileName()), t.elapsed() / 1000.0);
        }
        path = dir.filePath(QStringLiteral("KOLVANIOFFLINE.FDB"));
        QFile::copy(kept, path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Raw raw;
        try {
            IAttachment *a = raw.attach(path);
            ITransaction *tr = raw.readOnly(a);
            {
                RawSelect q(raw, a, tr, "select count(*) from BONTRANS");
                q.open(tr);
                q.fetch();
                rows = int(q.integer(0));
                q.close();
            }
            tr->commit(&raw.st);
            raw.detach(a);
        } catch (const FbException &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), raw.message(e).c_str());
            throw;
        }
    }
};

// ---------------------------------------------------------------- painting

// Notes when a widget is painted. A paint runs inside the event that starts it, so once the
// flag is up and processEvents() has returned, the paint is done.
// With `ready`, only a paint that finds it true counts.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *w, std::function<bool()> ready = {}) : m_w(w), m_ready(std::move(ready))
    {
        w->installEventFilter(this);
    }
    bool painted = false;
    void waitPainted()
    {
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_w && e->type() == QEvent::Paint && (!m_ready || m_ready()))
            painted = true;
        return false;
    }

private:
    QWidget *m_w;
    std::function<bool()> m_ready;
};

// Times a window to the end of the first frame that painted `w` (with `ready` true): the
// frame is drawn and flushed while the window handles one event (an expose or an update
// request), and work that the window posts from its paint runs after that event.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget *w, const Clock &clock, std::function<bool()> ready = {})
        : m_w(w), m_clock(clock), m_ready(std::move(ready))
    {
        qApp->installEventFilter(this);
    }
    double ms = -1;
    void waitFramed()
    {
        while (ms < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_w && e->type() == QEvent::Paint && (!m_ready || m_ready()))
            m_painted = true;
        QWidget *top = m_w->window();
        if (m_inside || ms >= 0 || (o != top && o != top->windowHandle()))
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(o, e);
        m_inside = false;
        if (m_painted)
            ms = m_clock.ms();
        return true;
    }

private:
    QWidget *m_w;
    const Clock &m_clock;
    std::function<bool()> m_ready;
    bool m_painted = false;
    bool m_inside = false;
};

} // namespace bench
