// The read of the sales report ("Offline Bondata": every unposted receipt with its lines) with
// 1,000 unposted receipts on top of 0, 100,000 and 1,000,000 posted BONTRANS rows, against a
// floor that reads the same rows through the client API alone, by the indexes that fit them
// (row kind and posting state; receipt number), into the same report input. Prints the medians, their ratio
// and the plans of the till's statements.
//
//   build/bench/bench_report [sizes...]     e.g. bench_report 0 1000000
//   BENCH_REPORT_DUMP=file: the report's bytes at the last size, to compare two builds.
#include "benchsupport.h"

#include "appcontext.h"
#include "exportformat.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "salesreport.h"
#include "ufrmPrintSales.h"

#include <QApplication>
#include <QFile>

using namespace bench;

namespace {

// The heads by the index of row kind and posting state, sorted narrow; their lines by the
// receipt number's index, unsorted (a sort of the wide line rows on the server costs more than
// the whole read), with the heads first however the statistics stand.
const char *kHeadsSql = "select ID, ART, BONNR, DATO, EKSPEDIENT from BONTRANS where BONPRINTET = 0 and "
                        "ART in (99, 255) order by ID + 0";
const char *kLinesSql = "select L.ID, L.BONNR, L.ART, L.VARENUMMER, L.VARETEKST, L.SALGSPRIS, L.KOSTPRIS, L.ANTAL, "
                        "L.MOMS, L.BETVEJ from BONTRANS H left join BONTRANS L on L.BONNR = H.BONNR and L.ART + 0 in "
                        "(0, 16, 20) where H.BONPRINTET = 0 and H.ART in (99, 255)";

QString dateText(const QDateTime &d)
{
    char buf[24];
    const QDate a = d.date();
    const QTime t = d.time();
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", a.day(), a.month(), a.year(), t.hour(), t.minute(),
                  t.second());
    return QString::fromLatin1(buf);
}

struct Line {
    qint64 bonnr, id;
    int art;
    QString varenummer, varetekst, betvej;
    Money salgspris, kostpris;
    double antal;
    Money moms;
};

// The floor: the rows read straight from the message buffers into what the report prints.
ReportInput floorRead(Raw &raw, IAttachment *att, RawSelect &heads, RawSelect &lines)
{
    ReportInput in;
    ITransaction *tr = raw.readOnly(att);
    std::vector<qint64> numbers;
    qint64 minBon = 0, maxBon = 0;
    QDateTime minDate, maxDate;
    heads.open(tr);
    while (heads.fetch()) {
        ReportReceipt r;
        r.art = int(heads.integer(1));
        const qint64 b = heads.integer(2);
        const QDateTime d = heads.timestamp(3);
        r.bonnr = QString::number(b);
        r.dato = dateText(d);
        r.ekspedient = heads.text(4);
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
        numbers.push_back(b);
    }
    heads.close();
    std::vector<Line> all;
    lines.open(tr);
    while (lines.fetch()) {
        if (lines.isNull(0))
            continue;
        const int art = int(lines.integer(2));
        Line l{lines.integer(1), lines.integer(0), art, {}, {}, {}, ExportFormat::AmountOf(lines.dbl(5)), {}, 0, {}};
        if (art == 0) {
            l.varenummer = lines.text(3);
            l.varetekst = lines.text(4);
            l.kostpris = ExportFormat::AmountOf(lines.dbl(6));
            l.antal = lines.dbl(7);
            l.moms = ExportFormat::AmountOf(lines.dbl(8));
        } else {
            l.betvej = lines.text(9);
        }
        all.push_back(std::move(l));
    }
    lines.close();
    tr->commit(&raw.st);
    auto key = [](const Line &a) { return std::pair(a.bonnr, a.id); };
    std::sort(all.begin(), all.end(), [&](const Line &a, const Line &b) { return key(a) < key(b); });
    all.erase(std::unique(all.begin(), all.end(), [&](const Line &a, const Line &b) { return key(a) == key(b); }),
              all.end());
    for (size_t i = 0; i < numbers.size(); ++i) {
        ReportReceipt &r = in.receipts[qsizetype(i)];
        auto it = std::lower_bound(all.begin(), all.end(), numbers[i], [](const Line &a, qint64 n) { return a.bonnr < n; });
        for (; it != all.end() && it->bonnr == numbers[i]; ++it) {
            if (it->art == 0)
                r.items << ReportItem{it->varenummer, it->varetekst, it->salgspris, it->kostpris, it->antal, it->moms};
            else
                (it->art == 16 ? r.payments : r.changes) << ReportPayment{it->betvej, it->salgspris};
        }
    }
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

// Till and floor must have read the very same report.
bool sameReport(const ReportInput &a, const ReportInput &b)
{
    auto pay = [](const QList<ReportPayment> &x, const QList<ReportPayment> &y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const ReportPayment &p, const ReportPayment &q) {
            return p.betvej == q.betvej && p.salgspris == q.salgspris;
        });
    };
    auto item = [](const ReportItem &p, const ReportItem &q) {
        return p.varenummer == q.varenummer && p.varetekst == q.varetekst && p.salgspris == q.salgspris
               && p.kostpris == q.kostpris && p.antal == q.antal && p.moms == q.moms;
    };
    auto receipt = [&](const ReportReceipt &p, const ReportReceipt &q) {
        return p.art == q.art && p.bonnr == q.bonnr && p.dato == q.dato && p.ekspedient == q.ekspedient
               && std::equal(p.items.begin(), p.items.end(), q.items.begin(), q.items.end(), item)
               && pay(p.payments, q.payments) && pay(p.changes, q.changes);
    };
    return a.minBon == b.minBon && a.maxBon == b.maxBon && a.minDate == b.minDate && a.maxDate == b.maxDate
           && std::equal(a.receipts.begin(), a.receipts.end(), b.receipts.begin(), b.receipts.end(), receipt);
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
    const std::vector<int> sizes = historySizes(argc, argv);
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
        RawSelect fh(raw, att, ptr, kHeadsSql), fl(raw, att, ptr, kLinesSql);
        ptr->commit(&raw.st);

        auto tillRun = [&] {
            Clock t;
            ReportInput in = TfrmPrintSalesRep::ReadReport(ctx);
            dm->trDefault.commitIfActive();
            return std::pair(in, t.ms());
        };
        auto floorRun = [&] {
            Clock t;
            ReportInput in = floorRead(raw, att, fh, fl);
            return std::pair(in, t.ms());
        };
        const auto [tin, t0] = tillRun(); // warm: prepares, fills the page caches
        const auto [fin, f0] = floorRun();
        if (!sameReport(tin, fin)) {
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
            printPlan(raw, ta2, "till heads", dm->QGetBonTransMaster.sql());
            printPlan(raw, ta2, "till lines", dm->QGetBonTransLinier.sql());
            std::printf("  floor heads:%s\n  floor lines:%s\n", fh.plan().c_str(), fl.plan().c_str());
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
