// Building the bytes of a 200-line receipt: the layout alone, and the whole printout
// (database reads, layout, job) into a memory printer.
#include "appcontext.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "receiptlayout.h"
#include "testdb.h"
#include "ufrmBonDirekte.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PrinterProfile profile;
    PrinterProfile::ApplyBuiltIn(QStringLiteral("Epson Thermo TM-88"), profile);
    ReceiptInput in;
    in.Bonnr = 4711;
    in.head.EKSPEDIENTNAVN = QStringLiteral("Anne Sørensen");
    in.head.DATO = QDateTime(QDate(2026, 12, 18), QTime(12, 0));
    in.store = {true, "Kolvani Århus", "Søndergade 1", "", "", "8000 Aarhus C", "86 12 34 56", "12345678", "12", "3"};
    in.StdBonText = QStringLiteral("Tak for besøget. Bytteret i 30 dage mod fremvisning af bon.");
    for (int i = 0; i < 196; ++i)
        in.lines.append({0, QString::number(100000 + i), QStringLiteral("Vare nr. %1 æøå").arg(i), {}, 1.0 + i % 3, *Money::fromKroner(19.95 * (1 + i % 7)), Money::fromOere(399)});
    for (int i = 0; i < 3; ++i)
        in.lines.append({16, QStringLiteral("Kontant"), {}, QStringLiteral("Kontant"), 0, Money::fromOere(100000), Money()});
    in.lines.append({20, QStringLiteral("Kontant"), {}, QStringLiteral("Kontant"), 0, Money::fromOere(-1250), Money()});

    const ReceiptLayout layout(profile);
    qsizetype size = 0;
    for (int i = 0; i < 20; ++i) { // warm up
        BufferSink s;
        layout.Print(in, s);
        size = s.bytes.size();
    }
    const int n = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        BufferSink s;
        layout.Print(in, s);
    }
    const double layoutUs = double(t.nsecsElapsed()) / 1000.0 / n;

    // The whole printout from a real database.
    TestDb db;
    auto dm = db.module();
    AppContext ctx(*dm);
    ctx.ConfigFolder = db.folder();
    auto mem = installPrintBackend(ctx, std::make_shared<MemoryPrintBackend>());
    printerState(ctx).BonprinterNavn = QStringLiteral("Bonprinter 1");
    printerState(ctx).profile = profile;
    dm->trDefault.start();
    dm->CmdInsertBonMaster.setParam("P1", 4711);
    dm->CmdInsertBonMaster.setParam("P2", "1");
    dm->CmdInsertBonMaster.setParam("P3", in.head.DATO);
    dm->CmdInsertBonMaster.setParam("P4", "0");
    dm->CmdInsertBonMaster.setParam("P5", "");
    dm->CmdInsertBonMaster.setParam("P6", in.head.EKSPEDIENTNAVN);
    dm->CmdInsertBonMaster.exec();
    for (const ReceiptLine &l : in.lines) {
        auto &q = dm->CmdInsertBonDetail;
        q.setParam("P1", 4711); q.setParam("P2", l.VARENUMMER); q.setParam("P3", 0.0);
        q.setParam("P4", l.SALGSPRIS.kroner()); q.setParam("P5", l.ANTAL); q.setParam("P6", l.MOMSLINIE.kroner());
        q.setParam("P7", l.BETVEJ); q.setParam("P8", l.ART); q.setParam("P9", l.VARETEKST);
        q.exec();
    }
    dm->trDefault.commit();
    TfrmBonDirekte bon(ctx);
    bon.Bonnr = 4711;
    bon.SkrivBONDirekte2();
    const int m = 100;
    t.restart();
    for (int i = 0; i < m; ++i)
        bon.SkrivBONDirekte2();
    const double fullUs = double(t.nsecsElapsed()) / 1000.0 / m;

    std::printf("receipt of %d lines, %lld bytes\n", int(in.lines.size()), static_cast<long long>(size));
    std::printf("layout only:        %9.1f us per build\n", layoutUs);
    std::printf("whole printout:     %9.1f us per print (database + layout + job)\n", fullUs);
    std::printf("ratio whole/layout: %9.2f\n", fullUs / layoutUs);
    return 0;
}
