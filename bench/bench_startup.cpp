// Start-up to the clerk list on an embedded database with 1,000 clerks, against an empty
// main window shown the same way. Prints the median of each and their ratio.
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
    const int runs = 7;
    std::vector<double> till, plain;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        {
            KolvaniProgram p({db.folder()});
            p.show();
            while (p.mainWindow().GrEksp->rowCount() < 1000)
                app.processEvents(QEventLoop::AllEvents, 5);
            till.push_back(t.nsecsElapsed() / 1e6);
        }
        t.restart();
        {
            QMainWindow w;
            w.setMinimumSize(700, 570);
            w.show();
            while (!w.isVisible())
                app.processEvents(QEventLoop::AllEvents, 5);
            app.processEvents();
            plain.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const double a = median(till), b = median(plain);
    std::printf("start-up to clerk list (1000 clerks): %.1f ms; empty main window: %.1f ms; ratio %.1f\n", a, b, a / b);
    return 0;
}
