// Start-up to the clerk list on an embedded database with 1,000 clerks, against a floor that
// does only what any such start must: one embedded attach, the clerk query, and a window of
// the same size showing the rows in a grid. Prints the median of each and their ratio.
#include "configuration.h"
#include "program.h"
#include "testdb.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: attach, select the clerks, fill a grid, show its window. Detaching is not timed.
static double floorRun(QApplication &app, const QString &path)
{
    QElapsedTimer t;
    t.start();
    db::Connection c;
    c.setParams(path, QStringLiteral("Offline"), QStringLiteral("Kasseno"));
    c.connect();
    db::Transaction tr(c, true); // read-only, the cheapest way to run a select
    db::Query q(c, &tr, QStringLiteral("Select * From Ekspedienter Order By Nummer"));
    QMainWindow w;
    w.setMinimumSize(700, 570);
    auto *grid = new QTableWidget(0, 3, &w);
    w.setCentralWidget(grid);
    tr.start();
    int row = 0;
    for (q.open(); !q.eof(); q.next(), ++row) {
        grid->insertRow(row);
        grid->setItem(row, 0, new QTableWidgetItem(q.field(QStringLiteral("NUMMER")).asString()));
        grid->setItem(row, 1, new QTableWidgetItem(q.field(QStringLiteral("NAVN")).asString()));
        grid->setItem(row, 2, new QTableWidgetItem(q.field(QStringLiteral("ID")).asString()));
    }
    q.close();
    tr.commit();
    w.show();
    while (!w.isVisible())
        app.processEvents(QEventLoop::AllEvents, 5);
    app.processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    if (row != 1000)
        std::fprintf(stderr, "floor read %d clerks\n", row);
    return ms;
}

static double tillRun(QApplication &app, const QString &folder)
{
    QElapsedTimer t;
    t.start();
    KolvaniProgram p({folder});
    p.show();
    while (p.mainWindow().GrEksp->rowCount() < 1000)
        app.processEvents(QEventLoop::AllEvents, 5);
    app.processEvents();
    return t.nsecsElapsed() / 1e6;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDb db;
    {
        auto dm = db.module();
        for (int i = 1; i <= 1000; ++i) {
            dm->CmdInsertEksp.setParam("P1", QString::number(i));
            dm->CmdInsertEksp.setParam("P2", QString("Ekspedient %1").arg(i));
            dm->CmdInsertEksp.setParam("P3", i);
            dm->CmdInsertEksp.exec();
        }
        for (int i = 1; i <= 9; ++i)
            dm->CmdInsertAfdeling.setParam(QString("P%1").arg(i), "1");
        dm->CmdInsertAfdeling.setParam("P10", "001");
        dm->CmdInsertAfdeling.exec();
        dm->trDefault.commit();
        AppContext ctx(*dm);
        ctx.ConfigFolder = db.folder();
        ctx.KolvaniOffLineIni.setFileName(Configuration::iniPathFor(db.folder()));
        Configuration::WriteNewIniFile(ctx, db.path);
        ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterNavn", QString::fromUtf8("Skærmprinter"));
        ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterType", "Epson Thermo TM-88");
    }
    // BENCH_PROFILE=n: n start-ups of the till alone, for a profiler.
    if (const int n = qEnvironmentVariableIntValue("BENCH_PROFILE"); n > 0) {
        for (int i = 0; i < n; ++i)
            tillRun(app, db.folder());
        return 0;
    }
    // Warm both: the first attach of a process loads the engine.
    tillRun(app, db.folder());
    floorRun(app, db.path);
    const int runs = 9;
    std::vector<double> till, floor;
    for (int r = 0; r < runs; ++r) {
        till.push_back(tillRun(app, db.folder()));
        floor.push_back(floorRun(app, db.path));
    }
    const double a = median(till), b = median(floor);
    std::printf("start-up to clerk list (1000 clerks): %.1f ms; floor (one embedded attach, the clerk query, "
                "the window): %.1f ms; ratio %.2f (goal <= 1.3)\n",
                a, b, a / b);
    return 0;
}
