#include "ufrmBonDirekte.h"

#include "appcontext.h"
#include "errors.h"
#include "printerstate.h"
#include "printmarks.h"
#include "receiptread.h"

TfrmBonDirekte::TfrmBonDirekte(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmBonDirekte"));
    if (ctx.StartupOK)
        ctx.dm.EnsureCleanCashTable();
}

TfrmBonDirekte::~TfrmBonDirekte() = default;

PrinterProfile TfrmBonDirekte::IndlaesPrinterKoder() const
{
    return printerState(m_ctx).profile;
}

ReceiptInput TfrmBonDirekte::ReadReceipt(AppContext &ctx, int bonnr)
{
    return ReadReceiptRows(ctx.dm, bonnr, false);
}

void TfrmBonDirekte::SkrivBONDirekte2()
{
    m_totals = ReceiptTotals();
    m_controlCode.clear();
    WebshopKode.clear(); // a receipt without a gift card line must not carry the last one's
    // The registration checks the unit itself: a unit found not ready gives "ERROR!!!".
    if (m_ctx.CleanCashActive() && RegisterControlUnit)
        m_controlCode = RegisterControlUnit(Bonnr, UdskrivType, Belob);

    const PrinterProfile profile = IndlaesPrinterKoder();
    ReceiptInput in = ReadReceipt(m_ctx, Bonnr);
    in.UdskrivType = UdskrivType;
    in.SaleMode = SaleMode;
    in.MedMoms = MedMoms;
    in.Belob = Belob;
    in.ControlCode = m_controlCode;
    in.UnitReady = m_ctx.CleanCashReady() || !m_controlCode.isEmpty();
    in.UnitID = m_ctx.CC_UnitID;
    in.StdBonText = m_ctx.settings.StdBonText;
    in.RandomText = RandomText;

    RunPrintJob(m_ctx, ReceiptLayout::Title(UdskrivType, Bonnr), [&](RawSink &out) {
        m_totals = ReceiptLayout(profile).Print(in, out);
        if (!m_totals.WebshopKode.isEmpty())
            WebshopKode = m_totals.WebshopKode;
    }, true);
    PrintMarks::MarkPrinted(m_ctx, Bonnr, UdskrivType, m_totals.WebshopKode);
}

void TfrmBonDirekte::SkrivVIMReceipt(int lMemoNumber, const QString &textWithoutCodes, const QString &textWithCodes)
{
    const PrinterProfile profile = IndlaesPrinterKoder();
    const QString &text = lMemoNumber == 1 ? textWithoutCodes : textWithCodes;
    RunPrintJob(m_ctx, QStringLiteral("Kolvani"), [&](RawSink &out) { SmallPrintouts::VimReceipt(profile, text, out); }, false);
}

void TfrmBonDirekte::SkrivPointLog2(const QString &receiptText)
{
    const PrinterProfile profile = IndlaesPrinterKoder();
    RunPrintJob(m_ctx, QStringLiteral("Kolvani. Point log"),
           [&](RawSink &out) { SmallPrintouts::PointLog(profile, receiptText, out); }, false);
}

void TfrmBonDirekte::UdskrivAscii()
{
    const PrinterProfile profile = IndlaesPrinterKoder();
    RunPrintJob(m_ctx, QStringLiteral("Kolvani. Ascii tegn"), [&](RawSink &out) { SmallPrintouts::AsciiPage(profile, out); }, false);
}
