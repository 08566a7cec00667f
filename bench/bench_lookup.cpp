// Opening the receipt lookup ("Spørg på Bon") at 0, 100,000 and 1,000,000 BONTRANS rows (1,000
// receipts on top of the history), from creating the window to its first paint, against a floor
// that fetches the same first page of heads through the client API alone into a three-column
// grid of a window of the same size and paints it, and against that page in a plain build of
// the whole window. Prints the medians (and the till's building, showing and painting), the
// ratios, and the plan of the list's statement.
//
//   build/bench/bench_lookup [sizes...]
//   BENCH_PROFILE=n: n opens of the till's window alone at the first size, for a profiler.
//   BENCH_PARTS=1: also the cost of each part of the shown window.
#include "benchsupport.h"

#include "appcontext.h"
#include "danish.h"
#include "ufrmSporgPaaBon.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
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

Times tillOpen(AppContext &ctx, const std::function<void(TfrmSporgPaaBon &)> &change = {})
{
    Times t;
    Clock e;
    TfrmSporgPaaBon dlg(ctx);
    dlg.showMessage = [](const QString &m) { std::fprintf(stderr, "message: %s\n", qPrintable(m)); };
    if (change)
        change(dlg);
    PaintWatch watch(dlg.GrBons->viewport());
    t.build = e.ms();
    e.restart();
    dlg.show();
    t.show = e.ms();
    e.restart();
    watch.waitPainted();
    t.paint = e.ms();
    if (dlg.GrBons->rowCount() == 0)
        std::fprintf(stderr, "nothing listed\n");
    return t;
}

struct Columns {
    int bonnr, dato, tot;
};

// The floor: the page read raw into the cells of a three-column grid, its window (of the
// lookup's size) shown and painted. With `window`, the grid sits in the rest of what the
// lookup must show as well, built plainly: the menu, the two groups, the receipt's two empty
// grids and its labels, the number field and the three buttons.
double floorOpen(Raw &raw, IAttachment *att, RawSelect &q, const Columns &c, int page, bool window, int *rowsOut)
{
    Clock e;
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *grid = new QTableWidget(0, 3, &w);
    grid->setHorizontalHeaderLabels({QStringLiteral("Bonnr"), QStringLiteral("Dato/Tid"), QStringLiteral("Bon Total")});
    grid->verticalHeader()->hide();
    if (window) {
        auto *menu = new QMenuBar(&w);
        QMenu *m = menu->addMenu(QStringLiteral("&Diverse"));
        m->addAction(QStringLiteral("&Hent sidste bon"));
        m->addAction(QStringLiteral("&Genudskriv bon"));
        menu->addAction(QStringLiteral("&Afslut"));
        lay->setMenuBar(menu);
        auto *bons = new QGroupBox(QStringLiteral("Tilgængelige bonner"), &w);
        (new QVBoxLayout(bons))->addWidget(grid);
        auto *data = new QGroupBox(QStringLiteral("Bondata"), &w);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Bonnr : "), data));
        top->addWidget(new QLabel(QStringLiteral("Ekspedition ikke startet"), data));
        top->addStretch();
        top->addWidget(new QLabel(QStringLiteral("Normal Ekspedition"), data));
        auto *detail = new QTableWidget(0, 3, data);
        detail->setHorizontalHeaderLabels({QStringLiteral("Varetekst"), QStringLiteral("Antal"), QStringLiteral("Pris")});
        detail->verticalHeader()->hide();
        auto *summary = new QTableWidget(0, 3, data);
        summary->horizontalHeader()->hide();
        summary->verticalHeader()->hide();
        auto *d = new QVBoxLayout(data);
        d->addLayout(top);
        d->addWidget(detail, 2);
        d->addWidget(summary, 1);
        auto *right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("Indtast bonnummer"), &w));
        right->addWidget(new QLineEdit(&w));
        for (const char *b : {"&Find og hent bon", "&Genudskriv bon", "&Hent sidste bon"})
            right->addWidget(new QPushButton(QString::fromUtf8(b), &w));
        right->addStretch();
        auto *body = new QHBoxLayout;
        body->addWidget(bons, 2);
        body->addWidget(data, 3);
        body->addLayout(right);
        lay->addLayout(body);
    } else {
        lay->addWidget(grid);
    }
    w.resize(1000, 600);
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    ITransaction *tr = raw.readOnly(att);
    q.setInt(0, page);
    q.setInt(1, std::numeric_limits<int>::max());
    q.open(tr);
    int row = 0;
    grid->setRowCount(page);
    for (; q.fetch(); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(QString::number(q.integer(c.bonnr))));
        QDate d;
        QTime t;
        q.dateAndTime(c.dato, &d, &t);
        grid->setItem(row, 1, new QTableWidgetItem(d.toString(format) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"))));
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
    return e.ms();
}

// What each part of the window adds to its open, and what each costs to paint again once
// shown, for telling the window's own widgets from the list: BENCH_PARTS=1.
void paintParts(AppContext &ctx)
{
    {
        // The open without one part (hidden before the show): what that part adds to it.
        using Change = std::function<void(TfrmSporgPaaBon &)>;
        const std::vector<std::pair<const char *, Change>> parts = {
            {"nothing", {}},
            {"menu", [](TfrmSporgPaaBon &d) { d.findChild<QMenuBar *>()->hide(); }},
            {"GrBonDetail", [](TfrmSporgPaaBon &d) { d.GrBonDetail->hide(); }},
            {"GrBetalRetur", [](TfrmSporgPaaBon &d) { d.GrBetalRetur->hide(); }},
            {"both receipt grids", [](TfrmSporgPaaBon &d) { d.GrBonDetail->hide(); d.GrBetalRetur->hide(); }},
            {"Bondata", [](TfrmSporgPaaBon &d) { d.grpBondata->hide(); }},
            {"field and buttons", [](TfrmSporgPaaBon &d) {
                 for (QWidget *w : {(QWidget *)d.edBonNr, (QWidget *)d.btnFindBon, (QWidget *)d.btnDanBon, (QWidget *)d.btnHentSidste})
                     w->hide();
             }},
        };
        std::printf("  open with one part hidden, median of 15, ms:\n");
        for (const auto &[name, change] : parts) {
            std::vector<double> t;
            for (int r = 0; r < 15; ++r)
                t.push_back(tillOpen(ctx, change).total());
            std::printf("    %-28s %6.2f\n", name, median(t));
        }
    }
    TfrmSporgPaaBon dlg(ctx);
    PaintWatch watch(dlg.GrBons->viewport());
    dlg.show();
    watch.waitPainted();
    std::printf("  paint of each part of the shown window again, median of 21, ms:\n");
    const auto each = [](const char *name, QWidget *w) {
        QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> t;
        for (int r = 0; r < 21; ++r) {
            Clock c;
            w->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            t.push_back(c.ms());
        }
        std::printf("    %-28s %6.3f\n", name, median(t));
    };
    const auto withChildren = [](const char *name, QWidget *w) {
        QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> t;
        for (int r = 0; r < 21; ++r) {
            Clock c;
            w->render(&img);
            t.push_back(c.ms());
        }
        std::printf("    %-28s %6.3f (with what it holds)\n", name, median(t));
    };
    withChildren("window", &dlg);
    each("window background", &dlg);
    for (QWidget *w : dlg.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            withChildren(qPrintable(w->metaObject()->className() + QStringLiteral(" ") + w->objectName()), w);
    each("grpBons frame", dlg.grpBons);
    each("grpBondata frame", dlg.grpBondata);
    for (QWidget *box : {(QWidget *)dlg.grpBons, (QWidget *)dlg.grpBondata})
        for (QWidget *w : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                withChildren(qPrintable(w->metaObject()->className() + QStringLiteral(" in a box ") + w->objectName()), w);
    // The same rows in a plain grid of the same size.
    QTableWidget plain(dlg.GrBons->rowCount(), 3);
    plain.verticalHeader()->hide();
    for (int r = 0; r < dlg.GrBons->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            plain.setItem(r, c, dlg.GrBons->item(r, c)->clone());
    plain.resize(dlg.GrBons->size());
    plain.show();
    QCoreApplication::processEvents();
    withChildren("plain grid, same rows", &plain);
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
        std::printf("receipt lookup open to first paint; median of 21, ms (floor: the list alone; window floor: "
                    "the list in the rest of the window, built plainly)\n");
        std::printf("%10s %8s %8s %8s %8s %8s %6s %8s %6s\n", "rows", "build", "show", "paint", "till", "floor", "ratio",
                    "window", "ratio");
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
            if (const int n = qEnvironmentVariableIntValue("BENCH_PROFILE"); n > 0) {
                for (int i = 0; i < n; ++i)
                    tillOpen(ctx);
                return 0;
            }
            const double first = tillOpen(ctx).total(); // warm: the first open of a process
            floorOpen(raw, att, *q, cols, page, false, &floorRows);
            floorOpen(raw, att, *q, cols, page, true, &floorRows);
            std::vector<double> b, s, p, a, f, fw;
            for (int r = 0; r < 21; ++r) {
                const Times t = tillOpen(ctx);
                b.push_back(t.build);
                s.push_back(t.show);
                p.push_back(t.paint);
                a.push_back(t.total());
                f.push_back(floorOpen(raw, att, *q, cols, page, false, &floorRows));
                fw.push_back(floorOpen(raw, att, *q, cols, page, true, &floorRows));
            }
            const double ta = median(a), fa = median(f), fwa = median(fw);
            std::printf("%10d %8.2f %8.2f %8.2f %8.2f %8.2f %6.2f %8.2f %6.2f   (%d heads a page)\n", till.rows,
                        median(b), median(s), median(p), ta, fa, ta / fa, fwa, ta / fwa, floorRows);
            std::printf("  first open in the process: %.2f ms\n  plan:%s\n", first, q->plan().c_str());
            if (qEnvironmentVariableIntValue("BENCH_PARTS") == 1)
                paintParts(ctx);
            q.reset();
            raw.detach(att);
        }
    } catch (const FbException &e) {
        std::fprintf(stderr, "client API: %s\n", raw.message(e).c_str());
        return 1;
    }
    return 0;
}
