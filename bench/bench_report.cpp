// The read of the sales report ("Offline Bondata": every unposted receipt with its lines) with
// 1,000 unposted receipts on top of 0, 100,000 and 1,000,000 posted BONTRANS rows, against a
// floor that reads the same rows through the client API alone, by the index that fits them
// (posting state and row kind), into the same report input. Prints the medians, their ratio
// and the plans of the till's statements.
//
//   build/bench/bench_report [sizes...]     e.g. bench_report 0 1000000
//   BENCH_REPORT_DUMP=file: the report's bytes at the last size, to compare two builds.
#include "benchsupport.h"

#include "appcontext.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "salesreport.h"
#include "ufrmPrintSales.h"

#include <QApplication>
#include <QFile>

using namespace bench;

namespace {

// Heads and lines in one ordered pass: a cancelled receipt has no lines and comes once.
const char *kFloorSql =
    "select H.ID, H.ART, H.BONNR, H.DATO, H.EKSPEDIENT, L.ART, L.VARENUMMER, L.VARETEKST, L.SALGSPRIS, "
    "L.KOSTPRIS, L.ANTAL, L.MOMS, L.BETVEJ from BONTRANS H left join BONTRANS L on L.BONNR = H.BONNR and "
    "L.ART in (0, 16, 20) where H.BONPRINTET = 0 and H.ART in (99, 255) order by H.ID, L.ID";

QString dateText(const QDateTime &d) { return d.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")); }

// The floor: the rows read once, straight from the message buffer, into what the report prints.
ReportInput floorRead(Raw &raw, IAttachment *att, RawSelect &q)
{
    ReportInput in;
    ITransaction *tr = raw.readOnly(att);
    q.open(tr);
    qint64 lastHead = -1, minBon = 0, maxBon = 0;
    QDateTime minDate, maxDate;
    while (q.fetch()) {
        const qint64 hid = q.integer(0);
        if (hid != lastHead) {
            lastHead = hid;
            ReportReceipt r;
            r.art = int(q.integer(1));
            const qint64 b = q.integer(2);
            const QDateTime d = q.timestamp(3);
            r.bonnr = QString::number(b);
            r.dato = dateText(d);
            r.ekspedient = q.text(4);
            if (in.receipts.isEmpty()) {
                minBon = maxBon = b;
                minDate = maxDate = d;
            } else {
                minBon = std::min(minBon, b);
                maxBon = std::max(maxBon, b);
                minDate = std::min(minDate, d);
                maxDate = std::max(maxDate, d);
            }
            in.receipts << r;
        }
        if (q.isNull(5))
            continue;
        ReportReceipt &r = in.receipts.last();
        const qint64 art = q.integer(5);
        if (art == 0)
            r.items << ReportItem{q.text(6), q.text(7), q.dbl(8), q.dbl(9), q.dbl(10), q.dbl(11)};
        else
            (art == 16 ? r.payments : r.changes) << ReportPayment{q.text(12), q.dbl(8)};
    }
    q.close();
    tr->commit(&raw.st);
    in.minBon = QString::number(minBon);
    in.maxBon = QString::number(maxBon);
    in.minDate = dateText(minDate);
    in.maxDate = dateText(maxDate);
    return in;
}

int lines(const ReportInput &in)
{
    int n = 0;
    for (const ReportReceipt &r : in.receipts)
        n += int(r.items.size() + r.payments.size() + r.changes.size());
    return n;
}

void printPlan(Raw &raw, IAttachment *att, const char *name, const QString &sql)
{
    ITransaction *tr = raw.readOnly(att);
    QString text = sql;
    text.replace(QStringLiteral(":P1"), QStringLiteral("?"));
    RawSelect q(raw, att, tr, text.toUtf8().constData());
    std::printf("  %s:%s\n", name, q.plan().c_str());
    tr->commit(&raw.st);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quietPlatform();
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
    }
    Raw raw;
    try {
    std::printf("sales report read: %d unposted receipts; median of 9, ms\n", kUnpostedReceipts);
    std::printf("%10s %8s %8s %6s\n", "rows", "till", "floor", "ratio");
    QByteArray lastBytes;
    for (const int size : sizes) {
        TillDatabase till(size), floorDb(size);
        // The floor's copy has the index that fits (row kind and posting state) and none that
        // the optimizer could take instead, whether the till's schema has them or not.
        {
            IAttachment *a = raw.attach(floorDb.path, "SYSDBA", "");
            for (const char *ddl : {"create index IX_BONTRANS_ART_BONPRINTET on BONTRANS (ART, BONPRINTET)",
                                    "drop index IX_BONTRANS_ART", "drop index IX_BONTRANS_BONPRINTET"}) {
                ITransaction *tr = a->startTransaction(&raw.st, 0, nullptr);
                try {
                    a->execute(&raw.st, tr, 0, ddl, 3, nullptr, nullptr, nullptr, nullptr);
                    tr->commit(&raw.st);
                } catch (const FbException &) {
                    tr->rollback(&raw.st); // the schema has it so already
                }
            }
            raw.detach(a);
        }
        auto dm = std::make_unique<TDMOffline>();
        dm->Database1.setParams(till.path, QStringLiteral("Offline"), QStringLiteral("Kasseno"));
        AppContext ctx(*dm);
        ctx.ConfigFolder = till.dir.path();
        IAttachment *att = raw.attach(floorDb.path);
        ITransaction *ptr = raw.readOnly(att);
        RawSelect q(raw, att, ptr, kFloorSql);
        ptr->commit(&raw.st);

        auto tillRun = [&] {
            QElapsedTimer t;
            t.start();
            ReportInput in = TfrmPrintSalesRep::ReadReport(ctx);
            dm->trDefault.commitIfActive();
            return std::pair(in, t.nsecsElapsed() / 1e6);
        };
        auto floorRun = [&] {
            QElapsedTimer t;
            t.start();
            ReportInput in = floorRead(raw, att, q);
            return std::pair(in, t.nsecsElapsed() / 1e6);
        };
        const auto [tin, t0] = tillRun(); // warm: prepares, fills the page caches
        const auto [fin, f0] = floorRun();
        if (tin.receipts.size() != fin.receipts.size() || lines(tin) != lines(fin) || tin.minBon != fin.minBon
            || tin.maxDate != fin.maxDate) {
            std::fprintf(stderr, "till and floor read different reports: %d/%d receipts, %d/%d lines\n",
                         int(tin.receipts.size()), int(fin.receipts.size()), lines(tin), lines(fin));
            return 1;
        }
        std::vector<double> a, b;
        for (int r = 0; r < 9; ++r) {
            a.push_back(tillRun().second);
            b.push_back(floorRun().second);
        }
        const double ta = median(a), fb = median(b);
        std::printf("%10d %8.2f %8.2f %6.2f\n", till.rows, ta, fb, ta / fb);
        {
            IAttachment *ta2 = raw.attach(till.path);
            printPlan(raw, ta2, "heads", dm->QGetBonTransMaster.sql());
            printPlan(raw, ta2, "lines", dm->QGetBonTransLinier.sql());
            raw.detach(ta2);
        }
        if (qEnvironmentVariableIsSet("BENCH_REPORT_DUMP")) {
            printerState(ctx).BonprinterNavn = QStringLiteral("Bonprinter 1");
            PrinterProfile::ApplyBuiltIn(QStringLiteral("Epson Thermo TM-88"), printerState(ctx).profile);
            BufferSink sink;
            SalesReportLayout(printerState(ctx).profile).Print(tin, sink);
            lastBytes = sink.bytes;
        }
        raw.detach(att);
        dm.reset();
    }
    if (const QString dump = qEnvironmentVariable("BENCH_REPORT_DUMP"); !dump.isEmpty()) {
        QFile f(dump);
        if (f.open(QIODevice::WriteOnly))
            f.write(lastBytes);
    }
    } catch (const FbException &e) {
        std::fprintf(stderr, "client API: %s\n", raw.message(e).c_str());
        return 1;
    }
    return 0;
}
