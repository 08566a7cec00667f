// Opening the receipt lookup ("Spørg på Bon") at 0, 100,000 and 1,000,000 BONTRANS rows (1,000
// receipts on top of the history), from creating the window to its first paint, against a floor
// that fetches the same first page of heads through the client API alone into a three-column
// grid of a window of the same size and paints it. Prints the medians (and the till's building,
// showing and painting), their ratio, and the plan of the list's statement.
//
//   build/bench/bench_lookup [sizes...]
#include "benchsupport.h"

#include "appcontext.h"
#include "danish.h"
#include "ufrmSporgPaaBon.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

using namespace bench;

namespace {

struct Times {
    double build = 0, show = 0, paint = 0;
    double total() const { return build + show + paint; }
};

Times tillOpen(AppContext &ctx)
{
    Times t;
    QElapsedTimer e;
    e.start();
    TfrmSporgPaaBon dlg(ctx);
    dlg.showMessage = [](const QString &m) { std::fprintf(stderr, "message: %s\n", qPrintable(m)); };
    PaintWatch watch(dlg.GrBons->viewport());
    t.build = e.nsecsElapsed() / 1e6;
    e.restart();
    dlg.show();
    t.show = e.nsecsElapsed() / 1e6;
    e.restart();
    watch.waitPainted();
    t.paint = e.nsecsElapsed() / 1e6;
    if (dlg.GrBons->rowCount() == 0)
        std::fprintf(stderr, "nothing listed\n");
    return t;
}

// The floor: the page read raw into the grid's cells, the window shown and painted.
struct Columns {
    int bonnr, dato, tot;
};

double floorOpen(Raw &raw, IAttachment *att, RawSelect &q, const Columns &c, int page, int *rowsOut)
{
    QElapsedTimer e;
    e.start();
    QWidget w;
    auto *grid = new QTableWidget(0, 3, &w);
    grid->setHorizontalHeaderLabels({QStringLiteral("Bonnr"), QStringLiteral("Dato/Tid"), QStringLiteral("Bon Total")});
    grid->verticalHeader()->hide();
    (new QVBoxLayout(&w))->addWidget(grid);
    w.resize(1000, 600);
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss");
    ITransaction *tr = raw.readOnly(att);
    q.setInt(0, page);
    q.setInt(1, std::numeric_limits<int>::max());
    q.open(tr);
    int row = 0;
    grid->setRowCount(page);
    for (; q.fetch(); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(QString::number(q.integer(c.bonnr))));
        grid->setItem(row, 1, new QTableWidgetItem(q.timestamp(c.dato).toString(format)));
        auto *total = new QTableWidgetItem(dk::formatAmount(q.dbl(c.tot)));
        total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(row, 2, total);
    }
    q.close();
    tr->commit(&raw.st);
    grid->setRowCount(row);
    PaintWatch watch(grid->viewport());
    w.show();
    watch.waitPainted();
    *rowsOut = row;
    return e.nsecsElapsed() / 1e6;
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
        std::printf("receipt lookup open to first paint; median of 15, ms\n");
        std::printf("%10s %8s %8s %8s %8s %8s %6s\n", "rows", "build", "show", "paint", "till", "floor", "ratio");
        for (const int size : sizes) {
            TillDatabase till(size);
            auto dm = std::make_unique<TDMOffline>();
            dm->Database1.setParams(till.path, QStringLiteral("Offline"), QStringLiteral("Kasseno"));
            AppContext ctx(*dm);
            // The floor reads the till's own page statement, its parameters in text order.
            const int page = TfrmSporgPaaBon(ctx).PageSize;
            QString sql = dm->QGetBons.sql();
            const bool boundFirst = sql.indexOf(QStringLiteral(":P1")) < sql.indexOf(QStringLiteral(":P2"));
            sql.replace(QStringLiteral(":P1"), QStringLiteral("?")).replace(QStringLiteral(":P2"), QStringLiteral("?"));
            if (boundFirst) {
                std::fprintf(stderr, "the page statement names its bound first\n");
                return 1;
            }
            IAttachment *att = raw.attach(till.path);
            ITransaction *ptr = raw.readOnly(att);
            auto q = std::make_unique<RawSelect>(raw, att, ptr, sql.toUtf8().constData());
            ptr->commit(&raw.st);
            const Columns cols{q->column("BONNR"), q->column("DATO"), q->column("TOTSALG")};
            int floorRows = 0;
            tillOpen(ctx); // warm
            floorOpen(raw, att, *q, cols, page, &floorRows);
            std::vector<double> b, s, p, a, f;
            for (int r = 0; r < 15; ++r) {
                const Times t = tillOpen(ctx);
                b.push_back(t.build);
                s.push_back(t.show);
                p.push_back(t.paint);
                a.push_back(t.total());
                f.push_back(floorOpen(raw, att, *q, cols, page, &floorRows));
            }
            const double ta = median(a), fa = median(f);
            std::printf("%10d %8.2f %8.2f %8.2f %8.2f %8.2f %6.2f   (%d heads a page)\n", till.rows, median(b), median(s),
                        median(p), ta, fa, ta / fa, floorRows);
            std::printf("  plan:%s\n", q->plan().c_str());
            q.reset();
            raw.detach(att);
        }
    } catch (const FbException &e) {
        std::fprintf(stderr, "client API: %s\n", raw.message(e).c_str());
        return 1;
    }
    return 0;
}
