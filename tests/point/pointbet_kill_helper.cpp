// A till that pays one card payment: pointbet_kill_helper <config folder> <amount> <receipt>.
// The configuration names the Point folder; the printer is the screen printer of that folder.
// Prints "paying" once the transfer has started; test_pointbet_kill kills it with SIGKILL.
#include "UPointBet.h"
#include "UPointHandler.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "ufrmBonDirekte.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: pointbet_kill_helper <config folder> <amount> <receipt>\n");
        return 2;
    }
    TDMOffline dm;
    AppContext ctx(dm);
    ctx.ConfigFolder = QString::fromLocal8Bit(argv[1]);
    ctx.KolvaniOffLineIni.setFileName(ctx.ConfigFolder + QStringLiteral("/KolvaniOffline.ini"));
    installPrintBackend(ctx, std::make_shared<ScreenPrintBackend>(ctx.ConfigFolder));
    PrinterState &st = printerState(ctx);
    st.BonprinterNavn = ScreenPrintBackend::Name();
    st.BonprinterType = QStringLiteral("Epson Thermo TM-88");
    PrinterProfile::ApplyBuiltIn(st.BonprinterType, st.profile);
    TfrmBonDirekte bon(ctx);
    TfrmPointHandler2 h(ctx, &bon);
    h.PointAaben = h.PointAabenFUnc();
    if (!h.PointAaben) {
        std::fprintf(stderr, "the terminal is not open\n");
        return 1;
    }
    TfrmPointBet dlg(ctx, h);
    dlg.OvfBelob = Money::fromKroner(QString::fromLocal8Bit(argv[2]).toDouble()).value_or(Money());
    dlg.BonNr = QString::fromLocal8Bit(argv[3]).toInt();
    QTimer::singleShot(0, &dlg, [&] {
        QTimer::singleShot(100, [] {
            std::printf("paying\n");
            std::fflush(stdout);
        });
        dlg.btnOverfor->click();
    });
    dlg.exec();
    std::printf("ended %d\n", dlg.EkspFuldfort);
    return 0;
}
