// The export of 100,000 BONTRANS rows against a plain client-API select of the same rows
// written by a minimal loop. Prints the ratios of one run (the sales report: bench_report; the
// receipt lookup: bench_lookup).
#include "../tests/export/exportfixture.h"
#include "appcontext.h"
#include "clock.h"
#include "testdb.h"
#include "transexporter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <firebird/Interface.h>
#include <vector>

using namespace Firebird;

namespace {

// Every row of `sql` written as text with ";" between fields and CR LF, through the client API only.
qint64 plainSelectToFile(TDMOffline &dm, const char *sql, const QString &path, qint64 *rows)
{
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IUtil *util = master->getUtilInterface();
    dm.trDefault.startIfInactive();
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    QElapsedTimer t;
    t.start();
    *rows = 0;
    try {
        IResultSet *rs = dm.Database1.attachment()->openCursor(&st, dm.trDefault.handle(), 0, sql, 3, nullptr, nullptr,
                                                               nullptr, nullptr, 0);
        IMessageMetadata *meta = rs->getMetadata(&st);
        const unsigned n = meta->getCount(&st);
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        std::vector<unsigned> type(n), off(n), nullOff(n), len(n);
        for (unsigned i = 0; i < n; ++i) {
            type[i] = meta->getType(&st, i) & ~1u;
            off[i] = meta->getOffset(&st, i);
            nullOff[i] = meta->getNullOffset(&st, i);
            len[i] = meta->getLength(&st, i);
        }
        char tmp[64];
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            for (unsigned i = 0; i < n; ++i) {
                if (i)
                    std::fputc(';', f);
                if (*reinterpret_cast<short *>(&buf[nullOff[i]]))
                    continue;
                const unsigned char *p = &buf[off[i]];
                switch (type[i]) {
                case SQL_VARYING:
                    std::fwrite(p + 2, 1, *reinterpret_cast<const unsigned short *>(p), f);
                    break;
                case SQL_TEXT:
                    std::fwrite(p, 1, len[i], f);
                    break;
                case SQL_LONG:
                    std::fprintf(f, "%d", *reinterpret_cast<const int *>(p));
                    break;
                case SQL_INT64:
                    std::fprintf(f, "%lld", *reinterpret_cast<const long long *>(p));
                    break;
                case SQL_DOUBLE:
                    std::fprintf(f, "%.0f", *reinterpret_cast<const double *>(p) * 100.0);
                    break;
                case SQL_TIMESTAMP: {
                    const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
                    unsigned y, m, d, h, mi, s, fr;
                    util->decodeDate(ts->timestamp_date, &y, &m, &d);
                    util->decodeTime(ts->timestamp_time, &h, &mi, &s, &fr);
                    std::snprintf(tmp, sizeof tmp, "%02u-%02u-%04u %02u:%02u:%02u", d, m, y, h, mi, s);
                    std::fputs(tmp, f);
                    break;
                }
                default:
                    break;
                }
            }
            std::fputs("\r\n", f);
            ++*rows;
        }
        rs->close(&st);
        meta->release();
    } catch (const FbException &e) {
        char msg[512];
        util->formatStatus(msg, sizeof msg, e.getStatus());
        std::fprintf(stderr, "plain select failed: %s\n", msg);
    }
    std::fclose(f);
    const qint64 ms = t.nsecsElapsed();
    dm.trDefault.commitIfActive();
    return ms;
}

// A realistic mix: heads (some cancelled), 1-4 items, 1-2 payments, change on every other receipt.
int fillSales(TDMOffline &dm, int rowsWanted)
{
    QRandomGenerator rnd(4711);
    const QDateTime start(QDate(2026, 12, 1), QTime(9, 0));
    int rows = 0, bonnr = 0;
    while (rows < rowsWanted) {
        ++bonnr;
        const QDateTime when = start.addSecs(bonnr * 17);
        if (rnd.bounded(100) < 3) {
            addTrans(dm, when, {255, bonnr, {}, 0, 0, 0, 0, {}, {}, "Bon Annulleret"});
            ++rows;
            continue;
        }
        addTrans(dm, when, {99, bonnr, {}, 0, 0, 0, 0, {}, {}, rnd.bounded(10) == 0 ? "Levering; torsdag\r\nRing først" : ""});
        const int items = 1 + rnd.bounded(4);
        double total = 0;
        for (int i = 0; i < items; ++i) {
            const double price = (1 + rnd.bounded(50000)) / 100.0;
            const double qty = 1 + rnd.bounded(3);
            total += price * qty;
            addTrans(dm, when, {0, bonnr, QString::number(5700000000000LL + rnd.bounded(100000)), price * 0.6 * qty,
                                price * qty, qty, price * qty * 0.2, {}, QStringLiteral("Vare \"%1\" æøå").arg(i)});
        }
        if (rnd.bounded(4) == 0) {
            addTrans(dm, when, {16, bonnr, {}, 0, 100, 0, 0, QStringLiteral("Gavekort: %1").arg(100000 + bonnr)});
            addTrans(dm, when, {16, bonnr, {}, 0, total - 100 + 50, 0, 0, "Kontant"});
            rows += 2;
        } else {
            addTrans(dm, when, {16, bonnr, {}, 0, total + 50, 0, 0, "Kontant"});
            rows += 1;
        }
        addTrans(dm, when, {20, bonnr, {}, 0, -50, 0, 0, "Kontant"});
        rows += 2 + items;
        dm.CmdInsertCleanCash.setParam("PDATO", when);
        dm.CmdInsertCleanCash.setParam("PART", 1);
        dm.CmdInsertCleanCash.setParam("PKV_BONNR", bonnr);
        dm.CmdInsertCleanCash.setParam("PAFDELING_ID", "12");
        dm.CmdInsertCleanCash.setParam("PMASKINE", "003");
        dm.CmdInsertCleanCash.setParam("PCONTROLCODE", QStringLiteral("CC%1;ABCDEFGHIJKLMNOPQRSTUVWXYZ").arg(bonnr));
        dm.CmdInsertCleanCash.exec(&dm.trDefault);
    }
    dm.trDefault.commit();
    return bonnr;
}

double ms(qint64 ns) { return ns / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // ---- export of 100,000 rows
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    addStore(*dm);
    QElapsedTimer fillTimer;
    fillTimer.start();
    const int receipts = fillSales(*dm, 100000);
    std::printf("fixture: %d receipts, >= 100000 BONTRANS rows (%.0f ms)\n", receipts, double(fillTimer.elapsed()));

    const QString out = t.folder() + "/ud";
    QDir().mkpath(out);
    qint64 rows = 0;
    {
        plainSelectToFile(*dm, "select * from BONTRANS where overfort=0 order by ID", out + "/warm.txt", &rows);
        const qint64 plain = plainSelectToFile(*dm, "select * from BONTRANS where overfort=0 order by ID",
                                               out + "/plain.txt", &rows);

        TransExporter ex(*dm);
        QElapsedTimer et;
        qint64 txtDone = 0, ccDone = 0, markDone = 0;
        ex.afterStep = [&](const char *s) {
            if (qstrcmp(s, "txt") == 0)
                txtDone = et.nsecsElapsed();
            else if (qstrcmp(s, "cc") == 0)
                ccDone = et.nsecsElapsed();
            else
                markDone = et.nsecsElapsed();
        };
        et.start();
        const auto r = ex.run(ExportSelection{}, out, "7", "Bench");
        const qint64 exportNs = et.nsecsElapsed();
        if (r.outcome != TransExporter::Outcome::Exported) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(r.message));
            return 1;
        }
        std::printf("export: %d rows; plain select+write %.1f ms (%lld rows); transaction file %.1f ms; "
                    "whole export (both files, OVERFORT, commit) %.1f ms\n",
                    r.written, ms(plain), rows, ms(txtDone), ms(exportNs));
        std::printf("  steps: CleanCash file %.1f ms, OVERFORT update %.1f ms, rename and commit %.1f ms\n",
                    ms(ccDone - txtDone), ms(markDone - ccDone), ms(exportNs - markDone));
        std::printf("ratio export transaction file / plain select: %.2f (goal <= 1.5)\n", double(txtDone) / double(plain));
        std::printf("ratio whole export / plain select: %.2f\n", double(exportNs) / double(plain));
        {
            // What the database must do anyway, on a second database filled the same way: the same
            // select written by the minimal loop, then the same update of OVERFORT and the commit.
            TestDb tb;
            auto db2 = moduleWithCleanCash(tb);
            addStore(*db2);
            fillSales(*db2, 100000);
            qint64 rows2 = 0;
            plainSelectToFile(*db2, "select * from BONTRANS where overfort=0 order by ID", out + "/warm2.txt", &rows2);
            const qint64 sel2 = plainSelectToFile(*db2, "select * from BONTRANS where overfort=0 order by ID",
                                                  out + "/plain2.txt", &rows2);
            QElapsedTimer ut;
            ut.start();
            db2->trDefault.startIfInactive();
            db2->Database1.executeImmediate(QStringLiteral("update BONTRANS set OVERFORT=OVERFORT+1 where OVERFORT=0"),
                                            db2->trDefault);
            db2->trDefault.commit();
            const qint64 upd = ut.nsecsElapsed();
            std::printf("second database: plain select+write %.1f ms, plain update of OVERFORT and commit %.1f ms\n",
                        ms(sel2), ms(upd));
            std::printf("ratio whole export / (plain select+write + plain update): %.2f (goal <= 1.5)\n",
                        double(exportNs) / double(sel2 + upd));
        }
    }
    return 0;
}
