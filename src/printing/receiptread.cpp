#include "receiptread.h"
#include "appcontext.h"
#include "errors.h"

namespace {
void commitQuietly(TDMOffline &dm) noexcept
{
    try {
        dm.trDefault.commitIfActive();
    } catch (...) {
        dm.trDefault.rollbackQuietly();
    }
}

StoreData readStore(TDMOffline &dm)
{
    StoreData s;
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

namespace {
// A column's amount in whole øre; a value no till can hold stops the printout with a message
// rather than printing a wrong amount.
Money amountOf(const db::Query &q, const QString &column, int bonnr)
{
    if (const std::optional<Money> m = Money::fromKroner(q.field(column).asDouble()))
        return *m;
    throw KError(QStringLiteral("Bon %1 har et ugyldigt beløb i %2 og kan ikke udskrives").arg(bonnr).arg(column));
}
} // namespace

ReceiptInput ReadReceiptRows(TDMOffline &dm, int bonnr, bool registered)
{
    // The work tables and BONTRANS name the same values differently.
    const char *sqlMaster = registered ? TDMOffline::SqlBonTrans_Master : TDMOffline::SqlBon_Master;
    const char *sqlDetail = registered ? TDMOffline::SqlBonTrans_Detail : TDMOffline::SqlBon_Detail;
    const QString extra = registered ? QStringLiteral("EKSTRABONTEKST") : QStringLiteral("EKSTRABONTEXT");
    const QString clerk = registered ? QStringLiteral("EKSPEDIENT") : QStringLiteral("EKSPEDIENTNAVN");
    const QString debtor = registered ? QStringLiteral("DEBITORNUMMER") : QStringLiteral("DEBITORNR");
    const QString vat = registered ? QStringLiteral("MOMS") : QStringLiteral("MOMSLINIE");

    ReceiptInput in;
    in.Bonnr = bonnr;
    auto closeAll = [&] {
        dm.QBon_Master.close();
        dm.QBon_Detail.close();
        dm.QAfd.close();
    };
    dm.trDefault.startIfInactive();
    try {
        dm.QBon_Master.setSql(QString::fromLatin1(sqlMaster));
        dm.QBon_Master.setParam(QStringLiteral("PBONNR"), bonnr);
        dm.QBon_Master.open();
        const bool headFound = !dm.QBon_Master.eof();
        if (headFound) {
            in.head.EKSTRABONTEXT = dm.QBon_Master.field(extra).asString();
            in.head.EKSPEDIENTNAVN = dm.QBon_Master.field(clerk).asString();
            in.head.DATO = dm.QBon_Master.field(QStringLiteral("DATO")).asDateTime();
            in.head.DEBITORNR = dm.QBon_Master.field(debtor).asString();
        }
        dm.QBon_Detail.setSql(QString::fromLatin1(sqlDetail));
        dm.QBon_Detail.setParam(QStringLiteral("PBONNR"), bonnr);
        for (dm.QBon_Detail.open(); !dm.QBon_Detail.eof(); dm.QBon_Detail.next()) {
            ReceiptLine l;
            l.ART = dm.QBon_Detail.field(QStringLiteral("ART")).asInteger();
            l.VARENUMMER = dm.QBon_Detail.field(QStringLiteral("VARENUMMER")).asString();
            l.VARETEKST = dm.QBon_Detail.field(QStringLiteral("VARETEKST")).asString();
            l.BETVEJ = dm.QBon_Detail.field(QStringLiteral("BETVEJ")).asString();
            l.ANTAL = dm.QBon_Detail.field(QStringLiteral("ANTAL")).asDouble();
            l.SALGSPRIS = amountOf(dm.QBon_Detail, QStringLiteral("SALGSPRIS"), bonnr);
            l.MOMSLINIE = amountOf(dm.QBon_Detail, vat, bonnr);
            // A cancelled receipt is registered as its one ART 255 row, which is its head: it
            // prints as the cancelled receipt, never as a valid one of 0,00.
            if (registered && l.ART == 255) {
                in.UdskrivType = 2;
                if (!headFound) {
                    in.head.EKSTRABONTEXT = dm.QBon_Detail.field(extra).asString();
                    in.head.EKSPEDIENTNAVN = dm.QBon_Detail.field(clerk).asString();
                    in.head.DATO = dm.QBon_Detail.field(QStringLiteral("DATO")).asDateTime();
                    in.head.DEBITORNR = dm.QBon_Detail.field(debtor).asString();
                }
            }
            in.lines.append(l);
        }
        in.store = readStore(dm);
    } catch (...) {
        closeAll();
        commitQuietly(dm);
        throw;
    }
    closeAll();
    return in;
}

void RunPrintJob(AppContext &ctx, const QString &title, const std::function<void(RawSink &)> &body, bool commit)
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
