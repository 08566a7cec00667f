#include "printerstate.h"

#include "appcontext.h"
#include "clock.h"
#include "errors.h"
#include "rawprinter.h"

#include <QDialog>
#include <QMessageBox>

PrinterState::~PrinterState() = default;

PrinterState &printerState(AppContext &ctx)
{
    if (!ctx.printer) {
        ctx.printer = std::make_shared<PrinterState>();
        AppContext *c = &ctx;
        ctx.printer->backend = std::make_shared<SystemPrintBackend>([c] { return c->ConfigFolder; });
    }
    return *ctx.printer;
}

QString OfflinePrintersIniPath(const AppContext &ctx)
{
    return ctx.ConfigFolder + QStringLiteral("/OfflinePrinters.ini");
}

int PrinterIndexByName(AppContext &ctx, const QString &name)
{
    try {
        const QStringList list = printerState(ctx).backend->printers();
        return int(list.indexOf(name)) + 1;
    } catch (const KError &) {
        return 0;
    }
}

QString SelectedPrinterName(AppContext &ctx)
{
    PrinterState &st = printerState(ctx);
    if (!st.BonprinterNavn.isEmpty() && PrinterIndexByName(ctx, st.BonprinterNavn) > 0)
        return st.BonprinterNavn;
    try {
        return st.backend->defaultPrinter();
    } catch (const KError &) {
        return {};
    }
}

void ReadPrinterChoice(AppContext &ctx)
{
    PrinterState &st = printerState(ctx);
    st.BonprinterNavn = ctx.KolvaniOffLineIni.readString(QStringLiteral("Printer"), QStringLiteral("BonprinterNavn"));
    st.BonprinterType = ctx.KolvaniOffLineIni.readString(QStringLiteral("Printer"), QStringLiteral("BonprinterType"));
    if (!st.setup) {
        const QString bar = st.profile.edStregKode;
        st.profile = PrinterProfile();
        if (!st.BonprinterType.isEmpty())
            st.profile.Load(IniFile(OfflinePrintersIniPath(ctx)), st.BonprinterType);
        st.profile.edStregKode = bar;
    }
}

bool PrinterChoiceComplete(AppContext &ctx)
{
    PrinterState &st = printerState(ctx);
    return PrinterIndexByName(ctx, st.BonprinterNavn) > 0 && !st.BonprinterType.isEmpty();
}

void OpenCashDrawer(AppContext &ctx, const QString &ekspNr, const QString &ekspNavn, QWidget *parent)
{
    try {
        TRawprinter rp(ctx);
        rp.Title = QStringLiteral("Kolvani Åbne pengeskuffe");
        QString kick = DecodePrinterCode(printerState(ctx).profile.edPengeSkuffe);
        const qsizetype nul = kick.indexOf(QChar(0));
        if (nul >= 0)
            kick.truncate(nul);
        rp.StartRaw();
        rp.PrintText(kick);
        rp.EndRaw();
    } catch (const std::exception &e) {
        ctx.WriteDumpFil(QStringLiteral("OpenCashDrawer: ") + QString::fromUtf8(e.what()));
        QMessageBox::information(parent, QStringLiteral("Kolvani Offline Salg"),
                                 QStringLiteral("Fejl under åbning af printer. Kontroller opsætning !"));
        return;
    }
    try {
        TDMOffline &dm = ctx.dm;
        dm.trDefault.startIfInactive();
        dm.CmdInsertPengeSkuffe.setParam(QStringLiteral("P1"), ekspNr);
        dm.CmdInsertPengeSkuffe.setParam(QStringLiteral("P2"), ekspNavn);
        dm.CmdInsertPengeSkuffe.setParam(QStringLiteral("P3"), Clock::now());
        dm.CmdInsertPengeSkuffe.setParam(QStringLiteral("P4"), QStringLiteral("Åben Pengeskuffe"));
        dm.CmdInsertPengeSkuffe.exec();
        dm.trDefault.commit();
    } catch (const std::exception &e) {
        // The drawer is open; a missing log row must not stop the sale.
        ctx.dm.trDefault.rollbackQuietly();
        ctx.WriteDumpFil(QStringLiteral("LogPengeSkuffe: ") + QString::fromUtf8(e.what()));
    }
}
