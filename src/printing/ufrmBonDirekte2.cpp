#include "ufrmBonDirekte2.h"

#include "appcontext.h"
#include "errors.h"
#include "printerstate.h"

TfrmBonDirekte2::TfrmBonDirekte2(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmBonDirekte2"));
}

ReceiptInput TfrmBonDirekte2::ReadRegisteredReceipt(AppContext &ctx, int bonnr)
{
    TDMOffline &dm = ctx.dm;
    ReceiptInput in;
    in.Bonnr = bonnr;
    in.Reprint = true;
    auto closeAll = [&] {
        dm.QBon_Master.close();
        dm.QBon_Detail.close();
        dm.QAfd.close();
    };
    dm.trDefault.startIfInactive();
    try {
        dm.QBon_Master.setSql(QString::fromLatin1(TDMOffline::SqlBonTrans_Master));
        dm.QBon_Master.setParam(QStringLiteral("PBONNR"), bonnr);
        dm.QBon_Master.open();
        if (!dm.QBon_Master.eof()) {
            in.head.EKSTRABONTEXT = dm.QBon_Master.field(QStringLiteral("EKSTRABONTEKST")).asString();
            in.head.EKSPEDIENTNAVN = dm.QBon_Master.field(QStringLiteral("EKSPEDIENT")).asString();
            in.head.DATO = dm.QBon_Master.field(QStringLiteral("DATO")).asDateTime();
            in.head.DEBITORNR = dm.QBon_Master.field(QStringLiteral("DEBITORNUMMER")).asString();
        }
        dm.QBon_Detail.setSql(QString::fromLatin1(TDMOffline::SqlBonTrans_Detail));
        dm.QBon_Detail.setParam(QStringLiteral("PBONNR"), bonnr);
        for (dm.QBon_Detail.open(); !dm.QBon_Detail.eof(); dm.QBon_Detail.next()) {
            ReceiptLine l;
            l.ART = dm.QBon_Detail.field(QStringLiteral("ART")).asInteger();
            l.VARENUMMER = dm.QBon_Detail.field(QStringLiteral("VARENUMMER")).asString();
            l.VARETEKST = dm.QBon_Detail.field(QStringLiteral("VARETEKST")).asString();
            l.BETVEJ = dm.QBon_Detail.field(QStringLiteral("BETVEJ")).asString();
            l.ANTAL = dm.QBon_Detail.field(QStringLiteral("ANTAL")).asDouble();
            l.SALGSPRIS = dm.QBon_Detail.field(QStringLiteral("SALGSPRIS")).asDouble();
            l.MOMSLINIE = dm.QBon_Detail.field(QStringLiteral("MOMS")).asDouble();
            in.lines.append(l);
        }
        dm.QAfd.close();
        dm.QAfd.open();
        if (!dm.QAfd.eof()) {
            StoreData &s = in.store;
            s.present = true;
            auto f = [&](const char *n) { return dm.QAfd.field(QString::fromLatin1(n)).asString(); };
            s.NAVN = f("NAVN"); s.ADRESSE1 = f("ADRESSE1"); s.ADRESSE2 = f("ADRESSE2"); s.ADRESSE3 = f("ADRESSE3");
            s.POSTBY = f("POSTBY"); s.TELEFON = f("TELEFON"); s.CVRNUMMER = f("CVRNUMMER");
            s.AFDELINGSNUMMER = f("AFDELINGSNUMMER"); s.KASSENUMMER = f("KASSENUMMER");
        }
    } catch (...) {
        closeAll();
        throw;
    }
    closeAll();
    return in;
}

void TfrmBonDirekte2::SkrivBONDirekte2a()
{
    const PrinterProfile profile = printerState(m_ctx).profile;
    auto commitQuietly = [this] {
        try {
            m_ctx.dm.trDefault.commitIfActive();
        } catch (...) {
            m_ctx.dm.trDefault.rollbackQuietly();
        }
    };
    ReceiptInput in;
    try {
        in = ReadRegisteredReceipt(m_ctx, Bonnr);
    } catch (...) {
        commitQuietly();
        throw;
    }
    in.UdskrivType = UdskrivType;
    in.MedMoms = MedMoms;
    in.StdBonText = m_ctx.settings.StdBonText;

    TRawprinter rp(m_ctx);
    rp.Title = ReceiptLayout::Title(UdskrivType, Bonnr, true);
    try {
        rp.StartRaw();
        ReceiptLayout(profile).Print(in, rp);
    } catch (...) {
        if (rp.started()) {
            try { rp.EndRaw(); } catch (...) {}
        }
        commitQuietly();
        throw;
    }
    m_ctx.dm.trDefault.commitIfActive();
    rp.EndRaw();
}
