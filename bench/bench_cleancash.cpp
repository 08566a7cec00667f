// A whole sale (receipt number, three lines, a cash payment, the check before the receipt,
// the printout with the unit's check and registration, the printout's mark, the registration
// as transactions) with the simulated control unit active, against the same sale with no unit
// configured, and against the cost of the two CLEANCASH rows the unit adds (the check's
// ART 100 and the receipt's ART 1). The sale with the unit is to stay within 1.25 x the sale
// without it.
#include "ccregistration.h"
#include "ccunit.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "receiptstore.h"
#include "testdb.h"
#include "ufrmBonDirekte.h"
#include "ufrmVent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDb db;
    auto dm = db.module();
    AppContext ctx(*dm);
    ctx.ConfigFolder = db.folder();
    ctx.KolvaniOffLineIni.setFileName(db.folder() + QStringLiteral("/KolvaniOffline.ini"));
    installPrintBackend(ctx, std::make_shared<MemoryPrintBackend>());
    PrinterState &ps = printerState(ctx);
    ps.BonprinterNavn = QStringLiteral("Bonprinter 1");
    ps.BonprinterType = QStringLiteral("Epson Thermo TM-88");
    PrinterProfile::ApplyBuiltIn(ps.BonprinterType, ps.profile);
    ctx.settings.MOMSSATS = 25;
    ctx.settings.AfdelingsNummer = QStringLiteral("12");
    ctx.settings.KasseNummer = QStringLiteral("3");
    ctx.clerk = {QStringLiteral("7"), QStringLiteral("Hanne"), 1, true};
    dm->EnsureCleanCashTable();
    TfrmVent vent;
    ctx.frmVent = &vent;

    ReceiptStore store(ctx);
    TfrmBonDirekte bon(ctx);
    TCommunication unit([&ctx] { return CleanCashOptions(ctx); });
    CleanCashRegistration reg(ctx, unit);
    reg.showMessage = [](const QString &m) { std::fprintf(stderr, "unexpected: %s\n", qPrintable(m)); };
    bon.RegisterControlUnit = [&](int b, int k, Money t) { return reg.RegisterPrintout(b, k, t, true); };

    const auto unitOn = [&](bool on) {
        ctx.settings.CCRegNumber = on ? QStringLiteral("1234567890") : QString();
        ctx.settings.CCComPort = on ? QStringLiteral("COM31") : QString();
    };
    unitOn(true);
    reg.Open();

    const auto sale = [&] {
        store.NulstilSalg();
        if (ctx.CleanCashActive())
            reg.TjekCleanCash();
        const int bonnr = store.StartBon();
        for (int i = 0; i < 3; ++i)
            store.IndsaetBonLinie(bonnr, LinieType::Vare, BonArt::Vare, 1, BeloebFraKroner(49.95 + i), Money(), QStringLiteral("Krus"),
                                  QStringLiteral("4711"));
        store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, QStringLiteral("Kontant"), BeloebFraKroner(152.85));
        bon.Bonnr = bonnr;
        bon.UdskrivType = 0;
        bon.Belob = BeloebFraKroner(152.85);
        bon.SkrivBONDirekte2();
        store.RegistrerBon(QString::number(bonnr));
    };
    const auto rows = [&] {
        dm->WriteCleanCash(100, 0, QStringLiteral("CleanCash Ready"), QStringLiteral("12"), QStringLiteral("3"));
        dm->WriteCleanCash(1, 4711, QStringLiteral("00000001-0123456789ABCDEF0123456789ABCDEF01234567"),
                           QStringLiteral("12"), QStringLiteral("3"));
    };
    const auto time = [](int n, const std::function<void()> &fn) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            fn();
        return double(t.nsecsElapsed()) / 1000.0 / n;
    };

    for (bool on : {true, false}) { // warm up
        unitOn(on);
        time(5, sale);
    }
    time(5, rows);
    // Alternated sale by sale, so that the machine's drift falls on both alike.
    std::vector<double> with, without, rowCost;
    for (int i = 0; i < 300; ++i) {
        unitOn(true);
        with.push_back(time(1, sale));
        unitOn(false);
        without.push_back(time(1, sale));
        rowCost.push_back(time(1, rows));
    }
    unitOn(true);
    reg.Close();
    const double w = median(with), wo = median(without), r = median(rowCost);
    std::printf("whole sale, no unit:          %9.1f us\n", wo);
    std::printf("whole sale, simulated unit:   %9.1f us\n", w);
    std::printf("the two CLEANCASH rows:       %9.1f us\n", r);
    std::printf("ratio with/without:           %9.2f\n", w / wo);
    std::printf("added by the unit:            %9.1f us (%.2f x the rows)\n", w - wo, (w - wo) / r);
    std::printf("added beyond the rows:        %9.1f us\n", w - wo - r);
    const bool within = w <= 1.25 * wo;
    std::printf("within 1.25 x the sale without the unit: %s\n", within ? "yes" : "NO");
    return within ? 0 : 1;
}
