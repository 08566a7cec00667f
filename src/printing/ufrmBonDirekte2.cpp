#include "ufrmBonDirekte2.h"

#include "appcontext.h"
#include "errors.h"
#include "printerstate.h"
#include "printmarks.h"
#include "receiptread.h"

TfrmBonDirekte2::TfrmBonDirekte2(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmBonDirekte2"));
}

ReceiptInput TfrmBonDirekte2::ReadRegisteredReceipt(AppContext &ctx, int bonnr)
{
    ReceiptInput in = ReadReceiptRows(ctx.dm, bonnr, true);
    in.Reprint = true;
    return in;
}

void TfrmBonDirekte2::SkrivBONDirekte2a()
{
    const PrinterProfile profile = printerState(m_ctx).profile;
    ReceiptInput in = ReadRegisteredReceipt(m_ctx, Bonnr);
    if (in.UdskrivType != 2) // a cancelled receipt stays marked cancelled
        in.UdskrivType = UdskrivType;
    in.MedMoms = MedMoms;
    in.StdBonText = m_ctx.settings.StdBonText;
    // A copy goes to the control unit as a copy, like the copy at the end of a sale.
    if (in.UdskrivType == 1 && RegisterControlUnit && m_ctx.CleanCashActive()) {
        Money total;
        bool vat = false;
        for (const ReceiptLine &l : in.lines)
            if (l.ART == 0) {
                total += l.SALGSPRIS;
                vat = vat || l.MOMSLINIE != Money();
            }
        in.ControlCode = RegisterControlUnit(Bonnr, 1, total, vat);
        in.UnitReady = !in.ControlCode.isEmpty();
        in.UnitID = m_ctx.CC_UnitID;
    }
    RunPrintJob(m_ctx, ReceiptLayout::Title(in.UdskrivType, Bonnr, true),
                [&](RawSink &out) { ReceiptLayout(profile).Print(in, out); }, true);
    PrintMarks::MarkPrinted(m_ctx, Bonnr, in.UdskrivType);
}
