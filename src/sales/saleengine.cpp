#include "saleengine.h"
#include "antalinput.h"
#include "salgformat.h"

SaleEngine::SaleEngine(AppContext &ctx, ReceiptStore &store, const SaleHooks &hooks)
    : m_ctx(ctx), m_store(store), m_hooks(hooks)
{
}

bool SaleEngine::Aabn(bool *genoptaget)
{
    AfventerRegistrering = false;
    m_betvejAfbrudt = false;
    m_store.NulstilSalg();
    SaleState &s = m_store.state;
    RestModtaget = SumPris = BetaltIalt = Money();
    SumAntal = 0;
    m_raekker.clear();
    ReturFraReturVej = false;
    IndtastningAfbrudt = false;
    LinieGodkendt = false;
    s.MedMoms = true;
    s.Type = Ekspeditionstype::Normal;
    // A receipt to go on with is taken once; left unsold it is found again at the next start.
    std::optional<UafsluttetBon> genoptag;
    genoptag.swap(m_genoptag);
    *genoptaget = false;
    if (!m_ctx.clerk.SalgAktiv)
        return false;
    s.BonStartet = false;
    if (genoptag) {
        m_store.GenoptagBon(*genoptag);
        *genoptaget = true;
    }
    return true;
}

bool SaleEngine::ErGavekortVarenr(const QString &varenr)
{
    return varenr == QStringLiteral("EGV Betaling") || varenr == QStringLiteral("EGV Overførsel")
        || varenr == ReceiptStore::ElektroniskGavekortVarenr();
}

QString SaleEngine::MaskerKortnummer(const QString &kreditKortNr)
{
    QString nr = kreditKortNr;
    nr.remove(' ');
    for (int i = 4; i < nr.size(); ++i)
        nr[i] = 'X';
    return nr;
}

bool SaleEngine::GavekortType() const
{
    const Ekspeditionstype t = m_store.state.Type;
    return t != Ekspeditionstype::Normal && t != Ekspeditionstype::Momsfri;
}

// ---------------------------------------------------------------- entry grammar

SaleEngine::VarenrTrin SaleEngine::VarenrEnter(const QString &varenr)
{
    if (!varenr.trimmed().isEmpty())
        return VarenrTrin::TilTekst;
    if (!m_store.state.HarVarelinier)
        return VarenrTrin::Bliv;
    RestModtaget = SumPris;
    return VarenrTrin::TilModtaget;
}

QString SaleEngine::StdTekst() const { return m_store.HentStdVaretekst(m_ctx.settings.StdVareTekst); }

std::optional<QString> SaleEngine::TekstGenvej(const QString &tekst) const
{
    bool ok = false;
    const int n = tekst.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 10)
        return std::nullopt;
    const QString std = m_store.HentStdVaretekst(n);
    if (std.isEmpty())
        return std::nullopt;
    return std;
}

bool SaleEngine::GodkendPris(bool kostpris, double v)
{
    if (v < 0) {
        besked(QStringLiteral("Pris skal altid være større eller lig 0"));
        return false;
    }
    // Prices outside 5..9999 are mostly typing errors; a gift card's amount is asked about later.
    const bool spoergsmaal = kostpris ? (v != 0 && v < 5) || v > 9999 : !GavekortType() && (v < 5 || v > 9999);
    return !spoergsmaal || spoerg(kostpris ? QStringLiteral("Kostpris korrekt?") : QStringLiteral("Salgpris korrekt?"));
}

SaleEngine::LinieUdfald SaleEngine::TilfoejLinie(const LinieIndtastning &in)
{
    SaleState &s = m_store.state;
    LinieUdfald u;
    // The control unit must be ready before a receipt starts.
    if (m_ctx.CleanCashActive() && !s.BonStartet) {
        if (m_hooks.TjekCleanCash)
            m_hooks.TjekCleanCash();
        if (!m_ctx.CC_Ready) {
            info(QStringLiteral("CleanCash status"), QStringLiteral("CleanCash modullet er ikke klart. Der kan ikke sælges"));
            u.fokus = SaleFelt::Varenr;
            u.marker = true;
            return u;
        }
    }
    // A card number typed after the text was left, or issued meanwhile, is checked again.
    if (kolvaniKortTjek && s.Type == Ekspeditionstype::UdstedKolvaniElektronisk && !kolvaniKortTjek()) {
        LinieGodkendt = false;
        return u;
    }
    LinieGodkendt = true;
    const QString varenr = in.varenr.trimmed();
    const bool gavekort = ErGavekortVarenr(varenr);
    if (gavekort && (in.stkpris < 5 || in.stkpris > 9999)
        && !spoerg(QStringLiteral("Elektronisk gavekortsbeløb korrekt?"))) {
        LinieGodkendt = false;
        u.nulstilStkPris = true;
        u.fokus = SaleFelt::StkPris;
        return u;
    }
    if (varenr.isEmpty()) {
        besked(QStringLiteral("Der skal indtastes i varenummer feltet"));
        return u;
    }
    // Quantity and discount.
    const AntalInput a = AntalInput::Parse(in.antal, in.stkpris, true);
    switch (a.fejl) {
    case AntalInput::Fejl::ForStort:
        besked(AntalInput::Besked(a.fejl));
        u.fokus = SaleFelt::Antal;
        u.marker = true;
        return u;
    case AntalInput::Fejl::BeggeRabattyper:
    case AntalInput::Fejl::UgyldigRabat:
        besked(AntalInput::Besked(a.fejl));
        return u;
    case AntalInput::Fejl::UgyldigAntal:
        besked(AntalInput::Besked(a.fejl));
        break; // goes on with quantity 0, booked as one piece
    case AntalInput::Fejl::Ingen:
        break;
    }
    double pris = in.stkpris;
    if (a.harRabat) {
        u.antalTekst = a.antalTekst;
        u.stkPris = a.stkPris;
        pris = a.stkPris;
    }
    // No sales and returns on one receipt while the control unit is in use.
    if (m_ctx.CleanCashActive() && s.BonStartet
        && ((a.antal >= 0 && SumAntal < 0) || (a.antal < 0 && SumAntal > 0))) {
        info(QStringLiteral("Ombytning"), QStringLiteral("der kan ikke både sælges og tages retur i samme espedition!"));
        u.fokus = SaleFelt::Varenr;
        u.marker = true;
        return u;
    }
    // A zero price must be confirmed; a negative one is never booked.
    const bool nulGodkendt =
        pris == 0 && bekraeft(QStringLiteral("Salgspris er nul"), QStringLiteral("Din salgspris er 0.00 er dette korrekt ?"));
    if (!nulGodkendt && !(pris > 0)) {
        u.fokus = SaleFelt::StkPris;
        u.marker = true;
        u.opdater = true;
        return u;
    }
    // The first line draws the receipt number.
    if (!s.BonStartet)
        m_store.StartBon();
    m_store.IndsaetBonLinie(s.AktuelBonNr, LinieType::Vare, BonArt::Vare, a.antal, BeloebFraKroner(pris),
                            BeloebFraKroner(in.kostpris), in.varetekst,
                            in.varenr);
    u.tilfoejet = true;
    u.gavekort = gavekort;
    return u;
}

// ---------------------------------------------------------------- the receipt

SaleRaekke SaleEngine::TotalRaekke(double antal, Money pris)
{
    return {QStringLiteral("Totalt"), salgformat::Grid(antal), salgformat::Grid(pris.kroner()), {}, {}};
}

SaleEngine::Billede SaleEngine::Beregn(bool nyLinie, int visteRaekker)
{
    SaleState &s = m_store.state;
    // The store keeps the receipt as read and as it wrote it since (every write of the open
    // receipt goes through it or tells it): the redraw reads nothing then.
    const BonIndhold *kendt = m_store.KendtBon(s.AktuelBonNr);
    const BonIndhold laest = kendt ? BonIndhold() : m_store.LaesBon(s.AktuelBonNr);
    const BonIndhold &bon = kendt ? *kendt : laest;
    SumAntal = bon.SumAntal();
    SumPris = bon.SumPris();
    BetaltIalt = bon.BetaltIalt();
    s.HarVarelinier = bon.HarVarelinier();

    Billede b;
    b.ekstraTekst = bon.Hoved ? bon.Hoved->EkstraBontext : QString();
    const auto vareRaekke = [](const BonLinie &l) {
        return SaleRaekke{l.Varetekst, salgformat::Grid(l.Antal), salgformat::Grid(l.Salgspris.kroner()),
                          QString::number(l.ID), QStringLiteral("1")};
    };
    int varer = 0;
    for (const BonLinie &l : bon.Linier)
        varer += l.Art == BonArt::Vare;
    // The grid already shows every earlier line, an empty row and the total: only the new line.
    b.kunNyLinie = kendt && nyLinie && !s.BetalingFindes && !bon.Linier.isEmpty()
        && bon.Linier.last().Art == BonArt::Vare && visteRaekker == varer + 1;
    if (b.kunNyLinie) {
        b.raekker = {vareRaekke(bon.Linier.last()), TotalRaekke(SumAntal, SumPris)};
        m_raekker.insert(m_raekker.size() - 2, b.raekker[0]);
        m_raekker.last() = b.raekker[1];
        return b;
    }
    for (const BonLinie &l : bon.Linier)
        if (l.Art == BonArt::Vare)
            b.raekker.append(vareRaekke(l));
    // The payments under the lines, once paying has begun.
    if (s.BetalingFindes) {
        b.raekker.append(SaleRaekke{});
        b.raekker.append(SaleRaekke{QStringLiteral("Modtaget"), {}, {}, {}, QStringLiteral("0")});
        for (const BonLinie &l : bon.Linier)
            if (l.Art == BonArt::Betaling)
                b.raekker.append(SaleRaekke{l.Betvej, {}, salgformat::Grid(l.Salgspris.kroner()), QString::number(l.ID), QStringLiteral("0")});
    }
    b.raekker.append(SaleRaekke{});
    b.raekker.append(TotalRaekke(SumAntal, SumPris));
    m_raekker = b.raekker;
    return b;
}

QString SaleEngine::VarelinieId(int raekke) const
{
    if (raekke < 0 || raekke >= m_raekker.size() || m_raekker[raekke].kind != QLatin1String("1"))
        return {};
    return m_raekker[raekke].id;
}

int SaleEngine::AktuelRaekke(const QString &id) const
{
    int valgt = -1;
    for (int r = 0; r < m_raekker.size(); ++r)
        if (m_raekker[r].kind == QLatin1String("1")) {
            valgt = r;
            if (!id.isEmpty() && m_raekker[r].id == id)
                break;
        }
    return valgt;
}

int SaleEngine::NaesteVarelinie(int fra, int retning) const
{
    for (int r = fra + retning; r >= 0 && r < m_raekker.size(); r += retning)
        if (m_raekker[r].kind == QLatin1String("1"))
            return r;
    return -1;
}

std::optional<QString> SaleEngine::IValuta(Money kroner) const
{
    if (!m_ctx.settings.BenytAltValuta[0])
        return std::nullopt;
    const std::optional<Money> v = kroner.inCurrency(m_ctx.settings.AltValutaKurs[0]);
    if (!v)
        return std::nullopt;
    return salgformat::Valuta(v->kroner());
}

// ---------------------------------------------------------------- paying

SaleEngine::ModtagetTrin SaleEngine::ModtagetEnter(bool tomt, Money modtaget)
{
    SaleState &s = m_store.state;
    if (AfventerRegistrering)
        return Registrer() ? ModtagetTrin::Registreret : ModtagetTrin::Afventer;
    // An empty field before any payment: back to the lines (a gift card sale refills it).
    if (!s.BetalingFindes && tomt)
        return GavekortType() ? ModtagetTrin::Genudfyld : ModtagetTrin::TilVarenr;
    if (!(s.BonStartet && s.HarVarelinier))
        return ModtagetTrin::TilVarenr;
    // A return pays money back: nothing to receive.
    if (modtaget <= Money() && SumPris < Money()) {
        s.BetalingFindes = true;
        return ModtagetTrin::Opdater;
    }
    if (modtaget > Money())
        return ModtagetTrin::Betal;
    NulTotalTjek();
    return ModtagetTrin::Opdater;
}

bool SaleEngine::Betalingsstatus(int mode)
{
    SaleState &s = m_store.state;
    ReturFraReturVej = false;
    if (!s.BetalingFindes)
        return true;
    const Money forskel = Forskel();
    if (skaerm.visTilbage)
        skaerm.visTilbage(forskel);
    if (forskel < Money()) {
        RestModtaget = -forskel;
        modtagetFelt(RestModtaget, RestModtaget > Money(), RestModtaget > Money());
        return true;
    }
    if (forskel > Money()) {
        const BetvejUdfald b = skaerm.betvej ? skaerm.betvej(forskel) : BetvejUdfald{};
        m_betvejAfbrudt = b.afbrudt;
        if (b.kort)
            Kort();
        if (!aaben())
            return false;
        // The amount received is booked: back in the sale, it must not be booked again.
        if (ReturFraReturVej)
            kald(skaerm.rydModtaget);
    }
    if (mode == 2 && !m_betvejAfbrudt && !ReturFraReturVej)
        afslut();
    if (ReturFraReturVej || AfventerRegistrering)
        return true;
    if (s.Type == Ekspeditionstype::UdstedElektroniskGavekort)
        kald(skaerm.efterGavekort);
    if (!s.BonStartet) {
        kald(skaerm.luk);
        return false;
    }
    kald(skaerm.spoergLuk);
    return synlig();
}

void SaleEngine::afslut()
{
    if (skaerm.udskriv)
        skaerm.udskriv(0);
    kald(skaerm.pengeskuffe);
    if (Dobbeltbon() && skaerm.udskriv)
        skaerm.udskriv(1);
    Registrer();
}

void SaleEngine::Modtaget(bool tomt, Money modtaget)
{
    switch (ModtagetEnter(tomt, modtaget)) {
    case ModtagetTrin::Registreret:
        kald(skaerm.luk);
        return;
    case ModtagetTrin::Afventer:
        return;
    case ModtagetTrin::Genudfyld:
        modtagetFelt(RestModtaget, false, false);
        return;
    case ModtagetTrin::TilVarenr:
        kald(skaerm.tilVarenr);
        return;
    case ModtagetTrin::Betal: {
        const BetvejUdfald b = skaerm.betvej ? skaerm.betvej(std::nullopt) : BetvejUdfald{};
        m_betvejAfbrudt = b.afbrudt;
        if (b.resultat == 2) {
            kald(skaerm.spoergLuk);
            if (!synlig())
                return;
        }
        if (b.kort)
            Kort();
        if (!synlig())
            return;
        NulTotalTjek();
        break;
    }
    case ModtagetTrin::Opdater:
        break;
    }
    if (skaerm.opdater)
        skaerm.opdater(2);
    if (aaben())
        modtagetFelt(std::nullopt, true, true);
}

void SaleEngine::Kort()
{
    const KortUdfald u = KortBetaling(skaerm.modtagetFelt ? skaerm.modtagetFelt() : Money());
    if (u.modtaget)
        modtagetFelt(u.modtaget, false, false);
    if (u.opdater && skaerm.opdater)
        skaerm.opdater(2);
    if (synlig() && (u.fokus || u.marker))
        modtagetFelt(std::nullopt, u.fokus, u.marker);
}

void SaleEngine::NulTotalTjek()
{
    if (SumPris == Money()
        && bekraeft(QStringLiteral("Nul i Total"), QStringLiteral("Bontotal er kr. 0.00 er dette korrekt?")))
        m_store.state.BetalingFindes = true;
}

bool SaleEngine::Dobbeltbon() const
{
    const SaleState &s = m_store.state;
    return m_ctx.settings.UdskrivDobbeltBon || (s.GavekortBrugt && m_ctx.options.DobbeltbonVGavekort == 1)
        || (s.TilgodesedelBrugt && m_ctx.options.DobbeltbonVTilgodeseddel == 1);
}

bool SaleEngine::Registrer()
{
    SaleState &s = m_store.state;
    // A failed registration keeps the receipt open and paid; Enter in the received field
    // tries again without printing or opening the drawer once more.
    AfventerRegistrering = !m_store.RegistrerBon(QString::number(s.AktuelBonNr));
    if (!AfventerRegistrering)
        s.BonStartet = false;
    return !AfventerRegistrering;
}

SaleEngine::KortUdfald SaleEngine::KortBetaling(Money modtaget)
{
    SaleState &s = m_store.state;
    KortUdfald u;
    if (!m_ctx.settings.BenytDKKOffline || !s.BonStartet)
        return u;
    if (m_ctx.TerminalMode == 2) {
        if (!VimForbundet() || !m_hooks.RunVim)
            return u;
        const VimOutcome v = m_hooks.RunVim(modtaget, s.AktuelBonNr);
        if (!v.DDB_PaymentDoneOK) {
            ReturFraReturVej = true;
            u.fokus = true;
            return u;
        }
        s.KortBetalt = true;
        s.KortIdentifikation = v.DDB_CardNumber;
        s.KortType = v.DDB_CardUsed;
        const QString tekst = QStringLiteral("Kort : ") + v.DDB_CardnameUsed;
        const bool retur = v.trAmount <= Money();
        m_store.RegistrerVIMBetaling(KortFlag::Terminal, retur ? BonArt::Retur : BonArt::Betaling, tekst,
                                     retur ? -v.trAmount : v.trAmount);
        if (m_hooks.VimBooked)
            m_hooks.VimBooked(s.AktuelBonNr);
        if (!retur)
            u.opdater = u.fokus = u.marker = true;
        return u;
    }
    if (!PointAaben() || !m_hooks.RunPointBet)
        return u;
    // The Point terminal takes the whole rest only.
    const Money rest = Rest();
    if (modtaget + BetaltIalt != SumPris) {
        info(QStringLiteral("Point transaktion !"),
             QStringLiteral("En transaktion på skal altid være på hele restbeløbet (") + rest.format() + QStringLiteral(")"));
        if (SumPris < Money())
            ReturFraReturVej = true;
        u.modtaget = rest;
        u.fokus = u.marker = true;
        return u;
    }
    const PointOutcome p = m_hooks.RunPointBet(modtaget, 90, s.AktuelBonNr);
    if (p.DKOK && p.EkspFuldfort == 0) {
        s.KortBetalt = true;
        const QString tekst = QStringLiteral("Kort : ") + MaskerKortnummer(p.KreditKortNr) + QStringLiteral(",")
            + p.KreditkortNrType;
        s.KortIdentifikation = p.OpdBetVej.left(11);
        const bool retur = p.OvfBelob <= Money();
        m_store.RegistrerBetaling(KortFlag::Terminal, retur ? BonArt::Retur : BonArt::Betaling, tekst,
                                  retur ? -p.OvfBelob : p.OvfBelob);
        if (m_hooks.PointBetalingBogfoert)
            m_hooks.PointBetalingBogfoert();
        if (!retur)
            u.opdater = u.fokus = true;
        return u;
    }
    if (p.EkspFuldfort == 2)
        info(QStringLiteral("Transaktionen ikke gennemført.!"), QStringLiteral("Kunden har trykket SLET ALT !"));
    else if (p.EkspFuldfort == 3)
        info(QStringLiteral("Transaktion ikke gennemført !"), QStringLiteral("Sigantur afvist !"));
    else if (!p.Ukendt && (p.DKAfbrudt || p.EkspFuldfort == 255 || p.DKAfvist))
        info(QStringLiteral("Transaktion ikke gennemført !"), p.FejlTekst);
    if (p.OvfBelob <= Money())
        ReturFraReturVej = true;
    else
        u.opdater = true;
    u.fokus = u.marker = true;
    return u;
}

// ---------------------------------------------------------------- menu and closing

QString SaleEngine::SletLinie(int raekke)
{
    const QString id = VarelinieId(raekke);
    if (id.isEmpty())
        return QStringLiteral("Du kan kun slette varelinier");
    m_store.SletBonLinie(QString::number(m_store.state.AktuelBonNr), id);
    return {};
}

QString SaleEngine::KanRetteLinie(int raekke) const
{
    const QString id = VarelinieId(raekke);
    if (id.isEmpty())
        return QStringLiteral("Du kan kun redigere varelinier");
    // The line editor knows none of a gift card's checks (amount, card number, quantity).
    const std::optional<BonLinie> l = m_store.LaesBonLinie(m_store.state.AktuelBonNr, id.toInt());
    if (l && ErGavekortVarenr(l->Varenummer.trimmed()))
        return QStringLiteral("En gavekortslinie kan ikke rettes. Slet linien, og indtast gavekortet igen");
    return {};
}

void SaleEngine::SaetMomsfri(bool momsfri)
{
    SaleState &s = m_store.state;
    s.Type = momsfri ? Ekspeditionstype::Momsfri : Ekspeditionstype::Normal;
    s.MedMoms = !momsfri;
}

void SaleEngine::SaetDebitor(const QString &nr)
{
    m_store.SaetDebitor(QString::number(m_store.state.AktuelBonNr), nr);
}

bool SaleEngine::Annuller()
{
    SaleState &s = m_store.state;
    if (!m_store.AnnullerBon(s.AktuelBonNr))
        return false;
    s.BonStartet = false;
    m_ctx.clerk.SalgAktiv = false;
    return true;
}

// ---------------------------------------------------------------- keys and focus

SaleTast SaleEngine::Tast(SaleFelt felt, int key, Qt::KeyboardModifiers mod, bool slip, const QString &varenr)
{
    if (felt == SaleFelt::Ingen)
        return SaleTast::Videre;
    if (slip)
        return key == Qt::Key_Up && FeltFoer(felt) != SaleFelt::Ingen ? SaleTast::Tilbage : SaleTast::Videre;
    if (key == Qt::Key_Escape)
        return SaleTast::Afbryd;
    // The number pad's keys count as the plain ones; any other modifier is not the entry's.
    const bool ren = !(mod & ~Qt::KeypadModifier);
    if (felt == SaleFelt::Varenr && ren && (key == Qt::Key_Up || key == Qt::Key_Down))
        return key == Qt::Key_Up ? SaleTast::ForrigeLinie : SaleTast::NaesteLinie;
    if (!ren || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return SaleTast::Videre;
    switch (felt) {
    case SaleFelt::Varenr: return SaleTast::VarenrEnter;
    case SaleFelt::Varetekst: return SaleTast::TekstEnter;
    case SaleFelt::KostPris: return SaleTast::NaesteFelt;
    // A gift card line has no quantity: its amount books it.
    case SaleFelt::StkPris: return ErGavekortVarenr(varenr.trimmed()) ? SaleTast::TilfoejLinie : SaleTast::NaesteFelt;
    case SaleFelt::Antal: return SaleTast::TilfoejLinie;
    case SaleFelt::Modtaget: return SaleTast::ModtagetEnter;
    case SaleFelt::Ingen: break;
    }
    return SaleTast::Videre;
}

SaleFelt SaleEngine::FeltFoer(SaleFelt felt)
{
    switch (felt) {
    case SaleFelt::Antal: return SaleFelt::StkPris;
    case SaleFelt::StkPris: return SaleFelt::KostPris;
    case SaleFelt::KostPris: return SaleFelt::Varetekst;
    case SaleFelt::Varetekst: return SaleFelt::Varenr;
    default: return SaleFelt::Ingen;
    }
}

bool SaleEngine::AfEkspedient(Qt::FocusReason grund)
{
    switch (grund) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

SaleForlad SaleEngine::Forladt(SaleFelt felt, Qt::FocusReason grund, bool skaermFlytter, bool tilbage) const
{
    if (!AfEkspedient(grund) || (skaerm.lukker && skaerm.lukker()))
        return SaleForlad::Intet;
    if (felt == SaleFelt::Modtaget)
        return SaleForlad::GenudfyldModtaget;
    if (skaermFlytter)
        return SaleForlad::Intet;
    if (felt == SaleFelt::Varetekst)
        return tilbage || IndtastningAfbrudt ? SaleForlad::Intet : SaleForlad::TjekTekst;
    if (felt == SaleFelt::KostPris || felt == SaleFelt::StkPris)
        return SaleForlad::TjekPris;
    return SaleForlad::Intet;
}

SaleFelt SaleEngine::FortsaetFelt() const { return IndtastningAaben() ? SaleFelt::Varenr : SaleFelt::Modtaget; }

SaleMenuer SaleEngine::Menuer() const
{
    const SaleState &s = m_store.state;
    SaleMenuer m;
    m.diverse = s.BonStartet && !s.BetalingFindes;
    m.gavekort = !m.diverse && static_cast<bool>(m_hooks.StartGavekortSalg);
    m.egv = m_ctx.options.ElektroniskGavekort2 == 1;
    m.kolvaniEgv = m_ctx.options.KolvaniElektroniskGavekort == 1;
    return m;
}

void SaleEngine::Udskrevet(int udskrivType, const QString &webshopKode)
{
    if (udskrivType == 0 || !webshopKode.isEmpty())
        m_store.state.WebshopKode = webshopKode;
}

SaleAabning SaleEngine::Aabningsvisning() const
{
    SaleAabning a;
    a.stopIKode = m_ctx.options.StopIKode == 1;
    a.pointInfo = PointAaben() && m_ctx.settings.BenytDKKOffline;
    if (m_ctx.settings.BenytAltValuta[0])
        a.valuta = m_ctx.settings.AltValutaNavn[0];
    return a;
}

SaleEngine::TekstTrin SaleEngine::TekstForladt(const QString &tekst) const
{
    if (tekst.trimmed().isEmpty())
        return TekstTrin::Mangler;
    return m_store.state.Type == Ekspeditionstype::UdstedKolvaniElektronisk ? TekstTrin::KortTjek : TekstTrin::Ok;
}

bool SaleEngine::AnnullerMedBon()
{
    if (m_ctx.settings.UdskrivAnnuleretBon && skaerm.udskriv)
        skaerm.udskriv(2);
    return Annuller();
}
