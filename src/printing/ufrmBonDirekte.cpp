#include "ufrmBonDirekte.h"

#include "appcontext.h"
#include "errors.h"
#include "printerstate.h"

namespace {
// Ends the job and commits whatever happens to the printout, then lets the error go on.
void commitQuietly(TDMOffline &dm) noexcept
{
    try {
        dm.trDefault.commitIfActive();
    } catch (...) {
        dm.trDefault.rollbackQuietly();
    }
}

template <class Fn> void runJob(AppContext &ctx, const QString &title, Fn body, bool commit)
{
    TRawprinter rp(ctx);
    rp.Title = title;
    try {
        rp.StartRaw();
        body(rp);
    } catch (...) {
        if (rp.started()) {
            try { rp.EndRaw(); } catch (...) {}
        }
        if (commit)
            commitQuietly(ctx.dm);
        throw;
    }
    if (commit)
        ctx.dm.trDefault.commitIfActive();
    rp.EndRaw();
}

StoreData readStore(TDMOffline &dm)
{
    StoreData s;
    dm.trDefault.startIfInactive();
    dm.QAfd.close();
    dm.QAfd.open();
    if (!dm.QAfd.eof()) {
        s.present = true;
        auto f = [&](const char *n) { return dm.QAfd.field(QString::fromLatin1(n)).asString(); };
        s.NAVN = f("NAVN"); s.ADRESSE1 = f("ADRESSE1"); s.ADRESSE2 = f("ADRESSE2"); s.ADRESSE3 = f("ADRESSE3");
        s.POSTBY = f("POSTBY"); s.TELEFON = f("TELEFON"); s.CVRNUMMER = f("CVRNUMMER");
        s.AFDELINGSNUMMER = f("AFDELINGSNUMMER"); s.KASSENUMMER = f("KASSENUMMER");
    }
    return s;
}
}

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
    TDMOffline &dm = ctx.dm;
    ReceiptInput in;
    in.Bonnr = bonnr;
    dm.trDefault.startIfInactive();
    try {
        dm.QBon_Master.setSql(QString::fromLatin1(TDMOffline::SqlBon_Master));
        dm.QBon_Master.setParam(QStringLiteral("PBONNR"), bonnr);
        dm.QBon_Master.open();
        if (!dm.QBon_Master.eof()) {
            in.head.EKSTRABONTEXT = dm.QBon_Master.field(QStringLiteral("EKSTRABONTEXT")).asString();
            in.head.EKSPEDIENTNAVN = dm.QBon_Master.field(QStringLiteral("EKSPEDIENTNAVN")).asString();
            in.head.DATO = dm.QBon_Master.field(QStringLiteral("DATO")).asDateTime();
            in.head.DEBITORNR = dm.QBon_Master.field(QStringLiteral("DEBITORNR")).asString();
        }
        dm.QBon_Detail.setSql(QString::fromLatin1(TDMOffline::SqlBon_Detail));
        dm.QBon_Detail.setParam(QStringLiteral("PBONNR"), bonnr);
        for (dm.QBon_Detail.open(); !dm.QBon_Detail.eof(); dm.QBon_Detail.next()) {
            ReceiptLine l;
            l.ART = dm.QBon_Detail.field(QStringLiteral("ART")).asInteger();
            l.VARENUMMER = dm.QBon_Detail.field(QStringLiteral("VARENUMMER")).asString();
            l.VARETEKST = dm.QBon_Detail.field(QStringLiteral("VARETEKST")).asString();
            l.BETVEJ = dm.QBon_Detail.field(QStringLiteral("BETVEJ")).asString();
            l.ANTAL = dm.QBon_Detail.field(QStringLiteral("ANTAL")).asDouble();
            l.SALGSPRIS = dm.QBon_Detail.field(QStringLiteral("SALGSPRIS")).asDouble();
            l.MOMSLINIE = dm.QBon_Detail.field(QStringLiteral("MOMSLINIE")).asDouble();
            in.lines.append(l);
        }
        in.store = readStore(dm);
    } catch (...) {
        dm.QBon_Master.close();
        dm.QBon_Detail.close();
        dm.QAfd.close();
        throw;
    }
    dm.QBon_Master.close();
    dm.QBon_Detail.close();
    dm.QAfd.close();
    return in;
}

void TfrmBonDirekte::SkrivBONDirekte2()
{
    m_totals = ReceiptTotals();
    m_controlCode.clear();
    WebshopKode.clear(); // a receipt without a gift card line must not carry the last one's
    if (m_ctx.CleanCashActive() && m_ctx.CleanCashReady() && RegisterControlUnit)
        m_controlCode = RegisterControlUnit(Bonnr, UdskrivType, Belob);

    const PrinterProfile profile = IndlaesPrinterKoder();
    ReceiptInput in;
    try {
        in = ReadReceipt(m_ctx, Bonnr);
    } catch (...) {
        commitQuietly(m_ctx.dm);
        throw;
    }
    in.UdskrivType = UdskrivType;
    in.SaleMode = SaleMode;
    in.MedMoms = MedMoms;
    in.Belob = Belob;
    in.ControlCode = m_controlCode;
    in.UnitReady = m_ctx.CleanCashReady();
    in.UnitID = m_ctx.CC_UnitID;
    in.StdBonText = m_ctx.settings.StdBonText;
    in.RandomText = RandomText;

    runJob(m_ctx, ReceiptLayout::Title(UdskrivType, Bonnr), [&](RawSink &out) {
        m_totals = ReceiptLayout(profile).Print(in, out);
        if (!m_totals.WebshopKode.isEmpty())
            WebshopKode = m_totals.WebshopKode;
    }, true);
}

void TfrmBonDirekte::SkrivVIMReceipt(int lMemoNumber, const QString &textWithoutCodes, const QString &textWithCodes)
{
    const PrinterProfile profile = IndlaesPrinterKoder();
    const QString &text = lMemoNumber == 1 ? textWithoutCodes : textWithCodes;
    runJob(m_ctx, QStringLiteral("Kolvani"), [&](RawSink &out) { SmallPrintouts::VimReceipt(profile, text, out); }, false);
}

void TfrmBonDirekte::SkrivPointLog2(const QString &receiptText)
{
    const PrinterProfile profile = IndlaesPrinterKoder();
    runJob(m_ctx, QStringLiteral("Kolvani. Point log"),
           [&](RawSink &out) { SmallPrintouts::PointLog(profile, receiptText, out); }, false);
}

void TfrmBonDirekte::UdskrivAscii()
{
    const PrinterProfile profile = IndlaesPrinterKoder();
    runJob(m_ctx, QStringLiteral("Kolvani. Ascii tegn"), [&](RawSink &out) { SmallPrintouts::AsciiPage(profile, out); }, false);
}
