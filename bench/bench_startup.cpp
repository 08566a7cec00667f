// Start-up to the clerk list, in process, on an embedded database with 1,000 clerks and 0,
// 100,000 and 1,000,000 BONTRANS rows: the till from its program object to the first paint of
// the listed clerks, against a floor that does only what any such start must, through the
// client API alone: one embedded attach, the clerk query, and a window of the same size whose
// grid shows the rows, painted; both to the end of that first frame. The till also to the end
// of the rest of its start-up (the windows a sale needs and the checks before a sale). Prints
// the medians and their ratios.
//
//   build/bench/bench_startup [sizes...]
//   BENCH_PROFILE=n: n start-ups of the till alone at the first size, for a profiler.
#include "benchsupport.h"

#include "configuration.h"
#include "program.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableWidget>

using namespace bench;

namespace {

const char *kClerkSql = "Select * From Ekspedienter Order By Nummer";

double floorRun(Raw &raw, const QString &path)
{
    Clock t;
    IAttachment *att = raw.attach(path);
    ITransaction *tr = raw.readOnly(att);
    QMainWindow w;
    w.setMinimumSize(700, 570);
    auto *grid = new QTableWidget(0, 3, &w);
    grid->setHorizontalHeaderLabels({QStringLiteral("Nummer"), QStringLiteral("Navn"), QStringLiteral("ID")});
    grid->setColumnHidden(2, true);
    grid->verticalHeader()->hide();
    w.setCentralWidget(grid);
    int row = 0;
    {
        RawSelect q(raw, att, tr, kClerkSql);
        const int cNummer = q.column("NUMMER"), cNavn = q.column("NAVN"), cId = q.column("ID");
        q.open(tr);
        for (; q.fetch(); ++row) {
            grid->insertRow(row);
            grid->setItem(row, 0, new QTableWidgetItem(q.text(cNummer)));
            grid->setItem(row, 1, new QTableWidgetItem(q.text(cNavn)));
            grid->setItem(row, 2, new QTableWidgetItem(QString::number(q.integer(cId))));
        }
        q.close();
    }
    tr->commit(&raw.st);
    FrameWatch watch(grid->viewport(), t);
    w.show();
    watch.waitFramed();
    const double ms = watch.ms;
    raw.detach(att); // not timed: the till stays attached too
    if (row != kClerks)
        std::fprintf(stderr, "floor read %d clerks\n", row);
    return ms;
}

struct TillTimes {
    double list = 0;  // to the end of the first frame with the clerks listed
    double ready = 0; // until the rest of the start-up has run and a sale can start at once
};

TillTimes tillRun(const QString &folder)
{
    Clock t;
    KolvaniProgram p({folder});
    TsfrmMain &w = p.mainWindow();
    QTableWidget *grid = w.GrEksp;
    FrameWatch watch(grid->viewport(), t, [grid] { return grid->rowCount() >= kClerks; });
    p.show();
    watch.waitFramed();
    while (w.startupPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ready = t.ms();
    if (!p.saleScreen())
        std::fprintf(stderr, "no sale screen after the start-up\n");
    return {watch.ms, ready};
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
        std::printf("start-up to the clerk list (%d clerks); median of 21, ms\n", kClerks);
        std::printf("%10s %8s %8s %6s %8s %6s\n", "rows", "till", "floor", "ratio", "ready", "ratio");
        for (const int size : sizes) {
            TillDatabase db(size);
            {
                TDMOffline dm;
                AppContext ctx(dm);
                ctx.ConfigFolder = db.dir.path();
                ctx.KolvaniOffLineIni.setFileName(Configuration::iniPathFor(db.dir.path()));
                Configuration::WriteNewIniFile(ctx, db.path);
                ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterNavn", QString::fromUtf8("Skærmprinter"));
                ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterType", "Epson Thermo TM-88");
            }
            if (const int n = qEnvironmentVariableIntValue("BENCH_PROFILE"); n > 0) {
                for (int i = 0; i < n; ++i)
                    tillRun(db.dir.path());
                return 0;
            }
            // Warm both: the first attach of a process loads the engine.
            tillRun(db.dir.path());
            floorRun(raw, db.path);
            std::vector<double> till, ready, floor;
            for (int r = 0; r < 21; ++r) {
                const TillTimes tt = tillRun(db.dir.path());
                till.push_back(tt.list);
                ready.push_back(tt.ready);
                floor.push_back(floorRun(raw, db.path));
            }
            const double a = median(till), b = median(floor), c = median(ready);
            std::printf("%10d %8.2f %8.2f %6.2f %8.2f %6.2f\n", db.rows, a, b, a / b, c, c / b);
        }
    } catch (const FbException &e) {
        std::fprintf(stderr, "client API: %s\n", raw.message(e).c_str());
        return 1;
    }
    return 0;
}
