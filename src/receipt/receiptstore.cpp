#include "receiptstore.h"

#include "clock.h"
#include "danish.h"
#include "errors.h"
#include "money.h"

#include <QRandomGenerator>
#include <cmath>

// An amount for a column, in whole øre (a price times a quantity rounded half away from zero).
// Beyond any till's range it is refused, and nothing is written.
Money BeloebIOmraade(std::optional<Money> m)
{
    if (!m)
        throw KError(QStringLiteral("Beløbet er uden for det mulige område"));
    return *m;
}

Money BeloebFraKroner(double kroner) { return BeloebIOmraade(Money::fromKroner(kroner)); }

namespace {
// An amount read from a column: rounded to whole øre (rows written before amounts were kept in
// whole øre may carry fractions); a value no till can hold is refused rather than misread.
Money kolonne(const db::Query &q, const char *navn) { return BeloebIOmraade(Money::fromKroner(q.field(navn).asDouble())); }


struct TypeInfo {
    Ekspeditionstype type;
    const char *tekst;
    int kode;
    const char *markering;
};

const TypeInfo kTypes[] = {
    {Ekspeditionstype::Normal, "Normal Ekspedition", 0, ""},
    {Ekspeditionstype::Momsfri, "Momsfri Ekspedition", 0, ""},
    {Ekspeditionstype::UdstedElektroniskGavekort, "UDSTEDELSE AF ELEKTRONISK GAVEKORT", 1, "EGV Betaling"},
    {Ekspeditionstype::OverfoerElektroniskGavekort, "OVERØRER PENGE TIL ELEKTRONISK GAVEKORT", 2, "EGV Overførsel"},
    {Ekspeditionstype::UdstedKolvaniElektronisk, "UDSTEDELSE AF KOLVANI ELEKTRONISK GAVEKORT", 3,
     "Kolvani EGV Overførsel"},
    {Ekspeditionstype::UdstedKolvaniAlmindeligt, "UDSTEDELSE AF KOLVANI ALMINDELIGT GAVEKORT", 4,
     "Kolvani GV Overførsel"},
};

const TypeInfo &info(Ekspeditionstype t)
{
    for (const TypeInfo &i : kTypes)
        if (i.type == t)
            return i;
    return kTypes[0];
}

const QString kDetailSql = QStringLiteral("SELECT * FROM BONDETAIL WHERE BonNr = :PBONNR Order by ID");

// Runs `fn` on trDefault and commits; on any failure rolls back and rethrows, so no
// half-done operation is left for the next caller's commit.
template <class Fn> void committed(db::Transaction &tr, Fn fn)
{
    tr.startIfInactive();
    try {
        fn();
        tr.commit();
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}

BonLinie readLine(const db::Query &q)
{
    BonLinie l;
    l.ID = q.field("ID").asInteger();
    l.BonNr = q.field("BONNR").asInteger();
    l.Varenummer = q.field("VARENUMMER").asString();
    l.Kostpris = kolonne(q, "KOSTPRIS");
    l.Salgspris = kolonne(q, "SALGSPRIS");
    l.Antal = q.field("ANTAL").asDouble();
    l.Momslinie = kolonne(q, "MOMSLINIE");
    l.Betvej = q.field("BETVEJ").asString();
    l.Art = q.field("ART").asInteger();
    l.Varetekst = q.field("VARETEKST").asString();
    return l;
}

BonHoved readHead(const db::Query &q)
{
    BonHoved h;
    h.BonNr = q.field("BONNR").asInteger();
    h.Ekspedient = q.field("EKSPEDIENT").asString();
    h.EkspedientNavn = q.field("EKSPEDIENTNAVN").asString();
    h.Dato = q.field("DATO").asDateTime();
    h.DebitorNr = q.field("DEBITORNR").asString();
    h.EkstraBontext = q.field("EKSTRABONTEXT").asString();
    h.BonMoms = q.field("BONMOMS").asInteger();
    return h;
}

void ensureSql(db::Query &q, const QString &sql)
{
    if (q.sql() != sql)
        q.setSql(sql);
}

// A step of registration or cancellation that carries its own message.
struct StepError : KError {
    using KError::KError;
};

// A lost connection or a database that cannot be written: the clerk must learn why, in
// the database error's own (Danish) text.
bool medForklaring(const std::exception &e)
{
    const auto *d = dynamic_cast<const db::DbError *>(&e);
    return d && (d->connectionLost() || d->writeFailed());
}

// A failed step keeps its own message, except where the clerk must learn what to do.
template <class Fn> void step(const QString &message, Fn fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        if (medForklaring(e))
            throw;
        throw StepError(message);
    }
}

} // namespace

QString EkspeditionstypeTekst(Ekspeditionstype t) { return QString::fromUtf8(info(t).tekst); }
int EkspeditionstypeBetalingsKode(Ekspeditionstype t) { return info(t).kode; }
QString EkspeditionstypeMarkering(Ekspeditionstype t) { return QString::fromUtf8(info(t).markering); }

std::optional<Ekspeditionstype> EkspeditionstypeFraTekst(const QString &text)
{
    for (const TypeInfo &i : kTypes)
        if (text == QString::fromUtf8(i.tekst))
            return i.type;
    return std::nullopt;
}

double BonIndhold::SumAntal() const
{
    double s = 0;
    for (const BonLinie &l : Linier)
        if (l.Art == BonArt::Vare)
            s += l.Antal;
    return s;
}

Money BonIndhold::SumAf(int art) const
{
    Money s;
    for (const BonLinie &l : Linier)
        if (l.Art == art)
            s += l.Salgspris;
    return s;
}

bool UafsluttetBon::Betalt() const
{
    const BonIndhold &b = Indhold;
    if (!b.HarVarelinier())
        return false;
    const Money total = b.SumPris();
    if (total > Money())
        return b.BetaltIalt() >= total;
    // A zero total or a return: money was settled, and what went back covers the return.
    bool penge = false;
    for (const BonLinie &l : b.Linier)
        penge = penge || l.Art == BonArt::Betaling || l.Art == BonArt::Retur;
    return penge && b.BetaltIalt() - b.ReturIalt() - total >= Money();
}

QString UafsluttetBon::Beskrivelse() const
{
    QString t = QStringLiteral("Bon nr. %1\r\n").arg(BonNr);
    if (Indhold.Hoved) {
        const BonHoved &h = *Indhold.Hoved;
        t += QStringLiteral("Ekspedient: %1 %2\r\n").arg(h.Ekspedient, h.EkspedientNavn);
        t += QStringLiteral("Tidspunkt: %1\r\n").arg(h.Dato.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
    } else {
        t += QStringLiteral("Bonhovedet mangler\r\n");
    }
    int varer = 0;
    for (const BonLinie &l : Indhold.Linier)
        if (l.Art == BonArt::Vare) {
            ++varer;
            t += QStringLiteral("  %1  %2 stk  %3\r\n")
                     .arg(l.Varetekst, dk::formatFixed(l.Antal, 2), l.Salgspris.format());
        }
    t += QStringLiteral("Varelinier: %1\r\n").arg(varer);
    t += QStringLiteral("Total: %1\r\n").arg(Indhold.SumPris().format());
    for (const BonLinie &l : Indhold.Linier)
        if (l.Art == BonArt::Betaling)
            t += QStringLiteral("Betalt: %1 %2\r\n").arg(l.Betvej, l.Salgspris.format());
        else if (l.Art == BonArt::Retur)
            t += QStringLiteral("Retur: %1 %2\r\n").arg(l.Betvej, l.Salgspris.format());
    t += QStringLiteral("Betalt i alt: %1").arg(Indhold.BetaltIalt().format());
    return t;
}

bool BonIndhold::HarVarelinier() const
{
    for (const BonLinie &l : Linier)
        if (l.Art == BonArt::Vare)
            return true;
    return false;
}

QString NormaliserDecimal(const QString &text)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text;
    QString s = text;
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0 && dot < comma) {
        s.remove(dot, 1);
        return s;
    }
    if (comma >= 0)
        s.remove(comma, 1);
    const int d = s.indexOf(QLatin1Char('.'));
    s[d] = QLatin1Char(',');
    return s;
}

QString TilfaeldigTekst(int laengde, std::function<int(int)> rand)
{
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr int n = sizeof(kChars) - 1;
    // Not seeded from the clock: a code drawn at a known minute must not be guessable.
    if (!rand)
        rand = [](int m) { return static_cast<int>(QRandomGenerator::system()->bounded(m)); };
    QString s;
    while (s.size() < laengde) {
        const int i = rand(n);
        s += QLatin1Char(kChars[(i % n + n) % n]);
    }
    return s;
}

ReceiptStore::ReceiptStore(AppContext &ctx) : m_ctx(ctx) {}

std::optional<QDateTime> ReceiptStore::GavekortUdstedt(const QString &nr)
{
    TDMOffline &dm = m_ctx.dm;
    dm.trDefault.startIfInactive();
    std::optional<QDateTime> found;
    dm.QGiftCardLookup.setParam("P1", nr);
    dm.QGiftCardLookup.open();
    if (!dm.QGiftCardLookup.eof())
        found = dm.QGiftCardLookup.field("DATO").asDateTime();
    dm.QGiftCardLookup.close();
    dm.trDefault.commit();
    return found;
}

void ReceiptStore::besked(const QString &text)
{
    if (showMessage)
        showMessage(text);
    else if (m_ctx.dm.showMessage)
        m_ctx.dm.showMessage(text);
}

void ReceiptStore::fejlBesked(const QString &tekst, const std::exception &e)
{
    m_ctx.WriteDumpFil(tekst + QStringLiteral(" (bon ") + QString::number(state.AktuelBonNr) + "): " +
                       (dynamic_cast<const db::DbError *>(&e) ? static_cast<const db::DbError &>(e).detail()
                                                              : QString::fromUtf8(e.what())));
    if (medForklaring(e))
        besked(tekst + QStringLiteral("\r\n") + static_cast<const db::DbError &>(e).message());
    else
        besked(tekst);
}

void ReceiptStore::NulstilSalg()
{
    glemBon();
    SaleState s;
    s.EkspNr = m_ctx.clerk.EkspNr;
    s.EkspNavn = m_ctx.clerk.EkspNavn;
    state = s;
    m_usikkerLinie.reset();
    m_usikkertHoved = 0;
}

std::optional<Money> ReceiptStore::LinieMoms(Money salgspris, double momssats)
{
    if (momssats == 0)
        return Money();
    return salgspris.vatContained(momssats);
}

QString ReceiptStore::HentStdVaretekst(int index) const
{
    if (index < 1 || index > 10)
        return {};
    return m_ctx.settings.VareText[index - 1];
}

void ReceiptStore::kendNytHoved(int bonnr, const QDateTime &dato)
{
    // The head just written is the whole receipt so far: the redraw after the first line
    // needs to read nothing.
    BonHoved h;
    h.BonNr = bonnr;
    h.Ekspedient = state.EkspNr;
    h.EkspedientNavn = state.EkspNavn;
    h.Dato = dato;
    h.DebitorNr = QStringLiteral("0");
    m_kendt = BonIndhold{h, {}};
    m_kendtBon = bonnr;
}

int ReceiptStore::HentNaesteBonNr()
{
    int nr = 0;
    committed(dm().trDefault, [&] { nr = dm().RunNextBonNr(1); });
    state.BonStartet = nr != 0;
    return nr;
}

void ReceiptStore::indsaetHoved(int bonnr, const QDateTime &dato)
{
    auto &q = dm().CmdInsertBonMaster;
    q.setParam("P1", QString::number(bonnr));
    q.setParam("P2", state.EkspNr);
    q.setParam("P3", dato);
    q.setParam("P4", QStringLiteral("0"));
    q.setParam("P5", QString());
    q.setParam("P6", state.EkspNavn);
    q.setParam("P7", dm().KasseEjerNr > 0 ? QVariant(dm().KasseEjerNr) : QVariant());
    q.exec();
}

void ReceiptStore::OpretBonMaster(int bonnr)
{
    glemBon();
    const QDateTime dato = Clock::now();
    committed(dm().trDefault, [&] { indsaetHoved(bonnr, dato); });
    kendNytHoved(bonnr, dato);
}

int ReceiptStore::StartBon()
{
    // GEN_ID with step 1 hands out 0 at most once; the bound only guards a generator
    // that was set backwards by hand.
    if (const int nr = m_usikkertHoved) {
        // The last head insert got no answer: it may stand, and then it is this receipt.
        const bool findes = LaesBon(nr).Hoved.has_value();
        m_usikkertHoved = 0;
        if (findes) {
            m_ctx.WriteDumpFil(QStringLiteral("Bonhoved %1 blev gemt trods afbrudt forbindelse").arg(nr));
            state.MedMoms = true;
            state.AktuelBonNr = nr;
            state.BonStartet = true;
            return nr;
        }
    }
    for (int tries = 0; !state.BonStartet; ++tries) {
        if (tries >= 100)
            throw KError(QStringLiteral("Fejl under hentning af bonnummer"));
        state.MedMoms = true;
        // The number and the head in one transaction: a generator step stands even when the
        // transaction is rolled back, so the number is never handed out twice.
        db::Transaction &tr = dm().trDefault;
        int nr = 0;
        glemBon();
        const QDateTime dato = Clock::now();
        tr.startIfInactive();
        try {
            nr = dm().RunNextBonNr(1);
            if (nr != 0)
                indsaetHoved(nr, dato);
            tr.commit();
        } catch (const db::DbError &e) {
            tr.rollbackQuietly();
            // Without a head the receipt could not be registered; the number stays used and
            // the next attempt draws a new one, unless the head reached the server after all.
            if (nr != 0 && e.commitUncertain())
                m_usikkertHoved = nr;
            state.BonStartet = false;
            throw;
        } catch (...) {
            tr.rollbackQuietly();
            state.BonStartet = false;
            throw;
        }
        if (nr == 0)
            continue;
        state.AktuelBonNr = nr;
        state.BonStartet = true;
        kendNytHoved(nr, dato);
    }
    return state.AktuelBonNr;
}

void ReceiptStore::IndsaetBonLinie(int bonnr, LinieType type, int art, double antal, Money stkpris,
                                   Money kostpris, const QString &tekst, const QString &varenr)
{
    QVector<QVariant> p{QString::number(bonnr), varenr};
    if (type == LinieType::Vare) {
        if (antal == 0)
            antal = 1;
        // A bar code scanned into the quantity field: the item number twice.
        if (antal > 9999 && QString::number(std::llround(antal)) == varenr.trimmed())
            antal = 1;
        const Money salgspris = BeloebIOmraade(stkpris.times(antal));
        const Money moms = BeloebIOmraade(LinieMoms(salgspris, m_ctx.settings.MOMSSATS));
        p << BeloebIOmraade(kostpris.times(antal)).kroner() << salgspris.kroner() << antal << moms.kroner() << QString()
          << BonArt::Vare << tekst;
    } else {
        p << static_cast<double>(BetalingsKode()) << stkpris.kroner() << 0.0 << 0.0 << tekst << art << QString();
    }
    indsaetDetail(p);
}

void ReceiptStore::IndsaetKortLinie(int bonnr, int art, Money beloeb, const QString &betvej, const QString &kortnr)
{
    // Terminal data is cut to the columns rather than losing the payment line.
    indsaetDetail({QString::number(bonnr), kortnr.left(30), static_cast<double>(BetalingsKode()), beloeb.kroner(),
                   0.0, 0.0,
                   betvej.left(100), art, state.KortType.left(70)});
}

void ReceiptStore::indsaetDetail(const QVector<QVariant> &params)
{
    const int bonnr = params.value(0).toInt();
    if (m_usikkerLinie) {
        // The last line's commit got no answer. If it reached the server and this is the same
        // line again (the clerk trying once more), it is not written twice.
        const UsikkerLinie u = *m_usikkerLinie;
        const bool findes = LaesBonLinie(bonnr, u.id).has_value();
        m_usikkerLinie.reset();
        glemBon();
        if (findes && u.params == params) {
            m_ctx.WriteDumpFil(QStringLiteral("Linie %1 på bon %2 blev gemt trods afbrudt forbindelse; "
                                              "den skrives ikke igen").arg(u.id).arg(bonnr));
            return;
        }
    }
    auto &q = dm().CmdInsertBonDetail;
    db::Transaction &tr = dm().trDefault;
    int id = 0;
    tr.startIfInactive();
    try {
        for (int i = 0; i < params.size(); ++i)
            q.setParam(QStringLiteral("P%1").arg(i + 1), params[i]);
        q.exec();
        id = q.field("ID").asInteger();
        tr.commit();
    } catch (const db::DbError &e) {
        tr.rollbackQuietly();
        glemBon();
        if (e.commitUncertain() && id != 0) {
            m_usikkerLinie = UsikkerLinie{id, params};
            try {
                // A server that is back already answers at once.
                const bool findes = LaesBonLinie(bonnr, id).has_value();
                m_usikkerLinie.reset();
                if (findes)
                    return;
            } catch (const std::exception &) {
            }
        }
        throw;
    } catch (...) {
        tr.rollbackQuietly();
        glemBon();
        throw;
    }
    if (m_kendt && m_kendtBon == bonnr) {
        BonLinie l;
        l.ID = id;
        l.BonNr = bonnr;
        l.Varenummer = params.value(1).toString();
        // Whole øre already: exact back from the column's double.
        l.Kostpris = BeloebIOmraade(Money::fromKroner(params.value(2).toDouble()));
        l.Salgspris = BeloebIOmraade(Money::fromKroner(params.value(3).toDouble()));
        l.Antal = params.value(4).toDouble();
        l.Momslinie = BeloebIOmraade(Money::fromKroner(params.value(5).toDouble()));
        l.Betvej = params.value(6).toString();
        l.Art = params.value(7).toInt();
        l.Varetekst = params.value(8).toString();
        m_kendt->Linier.append(l);
    }
}

void ReceiptStore::RegistrerBetaling(int kortflag, int art, const QString &betvej, Money beloeb)
{
    const QString varenr = kortflag == KortFlag::Terminal ? state.KortIdentifikation.left(30) : QString();
    IndsaetBonLinie(state.AktuelBonNr, LinieType::Betaling, art, 0, beloeb, Money(), betvej.left(100), varenr);
    state.BetalingFindes = true;
}

void ReceiptStore::RegistrerVIMBetaling(int kortflag, int art, const QString &betvej, Money beloeb)
{
    if (kortflag != KortFlag::Terminal) {
        IndsaetBonLinie(state.AktuelBonNr, LinieType::Betaling, art, 0, beloeb, Money(), betvej.left(100), QString());
    } else {
        IndsaetKortLinie(state.AktuelBonNr, art, beloeb, betvej, state.KortIdentifikation);
    }
    state.BetalingFindes = true;
}

bool ReceiptStore::SletBonLinie(const QString &bonnr, const QString &id)
{
    glemBon();
    auto &q = dm().CmdDeleteBonLinie;
    try {
        committed(dm().trDefault, [&] {
            q.setParam("P1", bonnr);
            q.setParam("P2", id);
            q.exec();
        });
        return true;
    } catch (const std::exception &) {
        besked(QStringLiteral("Fejl under sletning af Bonlinie"));
        return false;
    }
}

void ReceiptStore::SaetDebitor(const QString &bonnr, const QString &debitornr)
{
    glemBon();
    auto &q = dm().CmdUpdateBonDebitor;
    committed(dm().trDefault, [&] {
        q.setParam("P1", debitornr);
        q.setParam("P2", bonnr);
        q.exec();
    });
    state.DebitorNr = debitornr;
}

void ReceiptStore::SaetEkstraBontekst(const QString &bonnr, const QString &tekst)
{
    glemBon();
    const QString t = tekst.left(400);
    auto &q = dm().CmdUpdateExtraBontext;
    committed(dm().trDefault, [&] {
        q.setParam("P1", t);
        q.setParam("P2", bonnr);
        q.exec();
    });
    state.EkstraBontekst = t;
}

void ReceiptStore::IndsaetBonTrans(int art, int bonnr, const QString &ekspedient, const QDateTime &dato,
                                   const QString &debitor, const QString &ekstratekst, const QString &varenr,
                                   Money kostpris, Money salgspris, double antal, Money moms,
                                   const QString &betvej, const QString &varetekst, int momsbon)
{
    auto &q = dm().CmdInsertBontrans;
    q.setParam("P1", dato.isValid() ? QVariant(dato) : QVariant());
    q.setParam("P2", art);
    q.setParam("P3", bonnr);
    q.setParam("P4", ekspedient);
    q.setParam("P5", debitor);
    q.setParam("P6", ekstratekst);
    q.setParam("P7", varenr);
    q.setParam("P8", kostpris.kroner());
    q.setParam("P9", salgspris.kroner());
    q.setParam("P10", antal);
    q.setParam("P11", moms.kroner());
    q.setParam("P12", betvej);
    q.setParam("P13", varetekst);
    q.setParam("P14", momsbon);
    q.exec();
}

void ReceiptStore::SletBonDetail(const QString &bonnr)
{
    step(QStringLiteral("Fejl under sletning af Bondetail"), [&] {
        dm().CmdDeleteBonDetail.setParam("P1", bonnr);
        dm().CmdDeleteBonDetail.exec();
    });
}

void ReceiptStore::SletBonMaster(const QString &bonnr)
{
    step(QStringLiteral("Fejl under sletning af Bonmaster"), [&] {
        dm().CmdDeleteBonMaster.setParam("P1", bonnr);
        dm().CmdDeleteBonMaster.exec();
    });
}

ReceiptStore::Afslutning ReceiptStore::afslutning(int bonnr)
{
    auto &q = dm().QBonRegistreret;
    q.setParam("P1", bonnr);
    q.open();
    Afslutning a;
    if (!q.eof()) {
        a = {q.field("REG").asInteger(), q.field("ANN").asInteger(), q.field("LINIER").asInteger(), {}};
        if (!q.field("BONNR").isNull())
            a.hoved = readHead(q);
    }
    q.close();
    return a;
}

bool ReceiptStore::RegistrerBon(const QString &bonnr)
{
    glemBon();
    TDMOffline &m = dm();
    db::Transaction &tr = m.trDefault;
    try {
        tr.startIfInactive();
        const Afslutning a = afslutning(bonnr.toInt());
        if (a.registreret > 0 && a.annulleret == 0 && a.linier == 0) {
            // The last attempt's commit reached the server; its answer did not.
            tr.commit();
            m_ctx.WriteDumpFil(QStringLiteral("Bon %1 var allerede registreret").arg(bonnr));
            state.BonStartet = false;
            return true;
        }
        if (a.registreret > 0 || a.annulleret > 0) {
            // Closed already (cancelled, or registered before these lines came): lines still in
            // the work tables were never registered, and that is never a success.
            tr.commit();
            m_ctx.WriteDumpFil(QStringLiteral("Bon %1 er allerede afsluttet; %2 linier er ikke registreret")
                                   .arg(bonnr).arg(a.linier));
            besked(QStringLiteral("Fejl i registrering af bon\r\nBon nr. %1 er allerede %2, og bonnens linier er "
                                  "ikke registreret. Annuller bonnen og slå varerne op igen på en ny bon.")
                       .arg(bonnr, a.annulleret > 0 ? QStringLiteral("annulleret") : QStringLiteral("registreret")));
            return false;
        }
        const int momsbon = state.MedMoms ? 0 : 1;
        if (!state.MedMoms) {
            m.CmdUpdateMomsEkspDetail.setParam("P1", bonnr);
            m.CmdUpdateMomsEkspDetail.exec();
            m.CmdUpdateMomsEkspMaster.setParam("P1", bonnr);
            m.CmdUpdateMomsEkspMaster.exec();
        }

        std::optional<BonHoved> head = a.hoved;

        QVector<BonLinie> lines;
        ensureSql(m.QBon_Detail, kDetailSql);
        m.QBon_Detail.setParam("PBONNR", bonnr);
        m.QBon_Detail.open();
        for (; !m.QBon_Detail.eof(); m.QBon_Detail.next())
            lines.append(readLine(m.QBon_Detail));
        m.QBon_Detail.close();

        if (!head && !lines.isEmpty()) {
            // Lines without a head would be deleted unrecorded: money taken but no trace in
            // BONTRANS. Record them under a head made from the sale in progress.
            BonHoved h;
            h.Ekspedient = state.EkspNr;
            h.Dato = Clock::now();
            h.DebitorNr = state.DebitorNr.isEmpty() ? QStringLiteral("0") : state.DebitorNr;
            h.EkstraBontext = state.EkstraBontekst;
            head = h;
        }
        if (head) {
            const int nr = bonnr.toInt();
            // A row that cannot be written has its own message; every other failure is "Fejl".
            const auto raekke = [&](auto &&...args) {
                step(QStringLiteral("Fejl i registrering af bon"), [&] { IndsaetBonTrans(args...); });
            };
            raekke(BonArt::Hoved, nr, head->Ekspedient, head->Dato, head->DebitorNr, head->EkstraBontext,
                  EkspeditionstypeMarkering(state.Type), Money(), Money(), 0.0, Money(), QString(), QString(), momsbon);
            for (const BonLinie &l : lines) {
                const QString ekstra =
                    l.Varenummer == ElektroniskGavekortVarenr() ? state.WebshopKode : QString();
                raekke(l.Art, nr, head->Ekspedient, head->Dato, head->DebitorNr, ekstra, l.Varenummer, l.Kostpris,
                      l.Salgspris, l.Antal, l.Momslinie, l.Betvej, l.Varetekst, momsbon);
            }
        }
        SletBonDetail(bonnr);
        SletBonMaster(bonnr);
        tr.commit();
    } catch (const StepError &e) {
        tr.rollbackQuietly();
        besked(e.message());
        return false;
    } catch (const std::exception &e) {
        tr.rollbackQuietly();
        fejlBesked(medForklaring(e) ? QStringLiteral("Fejl i registrering af bon") : QStringLiteral("Fejl"), e);
        return false;
    }
    state.BonStartet = false;
    return true;
}

bool ReceiptStore::AnnullerBon(int bonnr)
{
    glemBon();
    TDMOffline &m = dm();
    db::Transaction &tr = m.trDefault;
    const QString nr = QString::number(bonnr);
    try {
        tr.startIfInactive();
        const Afslutning a = afslutning(bonnr);
        // Rows left in the work tables are cancelled even under a head that stands already.
        if ((a.registreret > 0 || a.annulleret > 0) && a.linier == 0) {
            tr.commit();
            m_ctx.WriteDumpFil(QStringLiteral("Bon %1 var allerede annulleret").arg(bonnr));
            state.BonStartet = false;
            return true;
        }
        const QDateTime now = Clock::now();
        IndsaetBonTrans(BonArt::Annulleret, bonnr, state.EkspNr, now, QString(), QStringLiteral("Bon Annulleret"),
                        QString(), Money(), Money(), 0, Money(), QString(), QString(), 0);
        SletBonDetail(nr);
        SletBonMaster(nr);
        m.CmdInsertPengeSkuffe.setParam("P1", state.EkspNr);
        m.CmdInsertPengeSkuffe.setParam("P2", state.EkspNavn);
        m.CmdInsertPengeSkuffe.setParam("P3", now);
        m.CmdInsertPengeSkuffe.setParam("P4", QStringLiteral("Annullerer Bon :") + nr);
        m.CmdInsertPengeSkuffe.exec();
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollbackQuietly();
        fejlBesked(QStringLiteral("Fejl annulering af bon"), e);
        return false;
    }
    state.BonStartet = false;
    return true;
}

void ReceiptStore::GemMomsfri() noexcept
{
    if (!state.BonStartet)
        return;
    const int nr = state.AktuelBonNr;
    const bool momsfri = !state.MedMoms;
    // A new head carries no mark, which reads as "with VAT".
    if (m_gemtMomsfriBon != nr && !momsfri) {
        m_gemtMomsfriBon = nr;
        m_gemtMomsfri = false;
        return;
    }
    if (m_gemtMomsfriBon == nr && m_gemtMomsfri == momsfri)
        return;
    glemBon();
    try {
        auto &q = dm().CmdSetBonMoms;
        committed(dm().trDefault, [&] {
            q.setParam("P1", momsfri ? 1 : 0);
            q.setParam("P2", nr);
            q.exec();
        });
        m_gemtMomsfriBon = nr;
        m_gemtMomsfri = momsfri;
    } catch (const std::exception &e) {
        m_ctx.WriteDumpFil(QStringLiteral("Momsfri kunne ikke gemmes på bon %1: %2").arg(nr).arg(QString::fromUtf8(e.what())));
    }
}

QVector<UafsluttetBon> ReceiptStore::FindUafsluttedeBonner()
{
    QVector<int> numre;
    auto &q = dm().QGetAabneBonnr;
    committed(dm().trDefault, [&] {
        numre.clear();
        q.setParam("P1", dm().KasseEjerNr);
        q.setParam("P2", dm().KasseEjerNr <= 1 ? 1 : 0);
        for (q.open(); !q.eof(); q.next())
            numre << q.field(0).asInteger();
        q.close();
    });
    QVector<UafsluttetBon> out;
    for (int nr : numre)
        out.push_back(UafsluttetBon{nr, LaesBon(nr)});
    return out;
}

void ReceiptStore::GenoptagBon(const UafsluttetBon &bon)
{
    glemBon();
    SaleState s;
    s.AktuelBonNr = bon.BonNr;
    s.BonStartet = true;
    if (const auto &h = bon.Indhold.Hoved) {
        s.EkspNr = h->Ekspedient;
        s.EkspNavn = h->EkspedientNavn;
        s.DebitorNr = h->DebitorNr == QStringLiteral("0") ? QString() : h->DebitorNr;
        s.EkstraBontekst = h->EkstraBontext;
        s.MedMoms = h->BonMoms != 1;
    } else {
        s.EkspNr = m_ctx.clerk.EkspNr;
        s.EkspNavn = m_ctx.clerk.EkspNavn;
    }
    s.Type = s.MedMoms ? Ekspeditionstype::Normal : Ekspeditionstype::Momsfri;
    static const Ekspeditionstype kFraKode[] = {
        Ekspeditionstype::Normal, Ekspeditionstype::UdstedElektroniskGavekort,
        Ekspeditionstype::OverfoerElektroniskGavekort, Ekspeditionstype::UdstedKolvaniElektronisk,
        Ekspeditionstype::UdstedKolvaniAlmindeligt};
    for (const BonLinie &l : bon.Indhold.Linier) {
        if (l.Art != BonArt::Betaling && l.Art != BonArt::Retur)
            continue;
        s.BetalingFindes = true;
        const long kode = std::lround(l.Kostpris.kroner());
        if (kode >= 1 && kode <= 4)
            s.Type = kFraKode[kode];
        if (l.Betvej.startsWith(QStringLiteral("Kort")))
            s.KortBetalt = true;
        // The copy rules of the end of the sale follow these.
        if (l.Betvej.startsWith(QStringLiteral("Gavekort: ")))
            s.GavekortBrugt = true;
        if (l.Betvej.startsWith(QStringLiteral("Tilgodeseddel: ")))
            s.TilgodesedelBrugt = true;
    }
    s.HarVarelinier = bon.Indhold.HarVarelinier();
    state = s;
    m_usikkerLinie.reset();
    m_usikkertHoved = 0;
    m_gemtMomsfriBon = bon.BonNr;
    m_gemtMomsfri = !s.MedMoms;
}

BonIndhold ReceiptStore::LaesBon(int bonnr)
{
    TDMOffline &m = dm();
    BonIndhold b;
    committed(m.trDefault, [&] {
        b = BonIndhold();
        m.QGetBonMaster.setParam("P1", bonnr);
        m.QGetBonMaster.open();
        if (!m.QGetBonMaster.eof())
            b.Hoved = readHead(m.QGetBonMaster);
        m.QGetBonMaster.close();
        m.QGetBonDetail.setParam("P1", bonnr);
        m.QGetBonDetail.open();
        for (; !m.QGetBonDetail.eof(); m.QGetBonDetail.next())
            b.Linier.append(readLine(m.QGetBonDetail));
        m.QGetBonDetail.close();
    });
    m_kendt = b;
    m_kendtBon = bonnr;
    return b;
}

const BonIndhold *ReceiptStore::KendtBon(int bonnr) const
{
    return m_kendt && m_kendtBon == bonnr ? &*m_kendt : nullptr;
}

std::optional<BonLinie> ReceiptStore::LaesBonLinie(int bonnr, int id)
{
    TDMOffline &m = dm();
    std::optional<BonLinie> l;
    committed(m.trDefault, [&] {
        m.QGetBOnLinie.setParam("P1", bonnr);
        m.QGetBOnLinie.setParam("P2", id);
        m.QGetBOnLinie.open();
        if (!m.QGetBOnLinie.eof())
            l = readLine(m.QGetBOnLinie);
        m.QGetBOnLinie.close();
    });
    return l;
}
