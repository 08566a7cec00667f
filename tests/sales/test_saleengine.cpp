// The sale's rules without its window: the entry grammar of a line, the totals in whole øre,
// the card payments' booking and the choice of the current line. A scripted clerk answers.
#include "saleengine.h"
#include "kroner.h"
#include "salefixture.h"

#include <QTest>

namespace {
// Answers every question with `ja` and records what the engine said.
struct Clerk {
    bool ja = true;
    QStringList said;
    void attach(SaleEngine &e)
    {
        e.prompts.besked = [this](const QString &t) { said << t; };
        e.prompts.info = [this](const QString &a, const QString &b) { said << a + " | " + b; };
        e.prompts.spoerg = [this](const QString &t) {
            said << t;
            return ja;
        };
        e.prompts.bekraeft = [this](const QString &a, const QString &b) {
            said << b;
            return ja;
        };
    }
};

struct Till {
    SaleFixture f;
    SaleHooks hooks;
    SaleEngine e{f.ctx, f.store, hooks};
    Clerk clerk;
    Till()
    {
        clerk.attach(e);
        bool genoptaget = false;
        e.Aabn(&genoptaget);
    }
    SaleEngine::LinieUdfald line(const QString &varenr, double pris, const QString &antal = QStringLiteral("1"))
    {
        const SaleEngine::LinieUdfald u = e.TilfoejLinie({varenr, QStringLiteral("Krus"), antal, 0, pris});
        if (f.store.state.BonStartet)
            e.Beregn(u.tilfoejet, int(e.Raekker().size()));
        return u;
    }
    QList<QVariantMap> lines()
    {
        return f.rows("SELECT ART, ANTAL, SALGSPRIS, VARENUMMER, BETVEJ FROM BONDETAIL WHERE BONNR = :P1 ORDER BY ID",
                      f.store.state.AktuelBonNr);
    }
};
}

class TestSaleEngine : public QObject {
    Q_OBJECT
private slots:
    void priceChecks();
    void lineEntry();
    void cleanCashRules();
    void totalsInWholeOere();
    void receivedField();
    void pointPayment();
    void vimPayment();
    void currentLine();
    void payingToTheEnd();
    void entryKeys();
    void leavingFields();
    void menusAndContinuing();
    void openingAndText();
};

void TestSaleEngine::priceChecks()
{
    struct Case {
        const char *name;
        bool kost;
        double v;
        bool gavekort;
        bool ja;
        bool godkendt;
        QString asked;
    };
    const QList<Case> cases = {
        {"negative price refused unasked", false, -1, false, true, false, "Pris skal altid være større eller lig 0"},
        {"sale price below 5 asked, yes", false, 4.99, false, true, true, "Salgpris korrekt?"},
        {"sale price below 5 asked, no", false, 4.99, false, false, false, "Salgpris korrekt?"},
        {"sale price 0 asked", false, 0, false, false, false, "Salgpris korrekt?"},
        {"sale price 5 passes", false, 5, false, false, true, ""},
        {"sale price 9999 passes", false, 9999, false, false, true, ""},
        {"sale price above 9999 asked", false, 9999.01, false, false, false, "Salgpris korrekt?"},
        {"gift card sale not asked", false, 1, true, false, true, ""},
        {"cost 0 passes", true, 0, false, false, true, ""},
        {"cost below 5 asked", true, 2, false, false, false, "Kostpris korrekt?"},
        {"cost above 9999 asked even in a gift card sale", true, 10000, true, true, true, "Kostpris korrekt?"},
        {"negative cost refused", true, -0.01, false, true, false, "Pris skal altid være større eller lig 0"},
    };
    Till t;
    for (const Case &c : cases) {
        t.clerk.said.clear();
        t.clerk.ja = c.ja;
        t.f.store.state.Type = c.gavekort ? Ekspeditionstype::UdstedElektroniskGavekort : Ekspeditionstype::Normal;
        QVERIFY2(t.e.GodkendPris(c.kost, c.v) == c.godkendt, c.name);
        QCOMPARE(t.clerk.said.value(0), c.asked);
    }
}

void TestSaleEngine::lineEntry()
{
    Till t;
    t.clerk.ja = false;
    // Refusals book nothing and say why; the field to go back to is named.
    struct Refusal {
        QString varenr, antal;
        double pris;
        QString said;
        SaleFelt fokus;
    };
    const QList<Refusal> refusals = {
        {"", "1", 20, "Der skal indtastes i varenummer feltet", SaleFelt::Ingen},
        {"4711", "100", 20, "Stk antal er for stort.", SaleFelt::Antal},
        {"4711", "2/1*1", 20, "Ikke begge rabattyper samtidigt.", SaleFelt::Ingen},
        {"4711", "1", 0, "Din salgspris er 0.00 er dette korrekt ?", SaleFelt::StkPris},
        {"4711", "1", -5, "", SaleFelt::StkPris},
        {"EGV Betaling", "1", 4, "Elektronisk gavekortsbeløb korrekt?", SaleFelt::StkPris},
    };
    for (const Refusal &r : refusals) {
        t.clerk.said.clear();
        const SaleEngine::LinieUdfald u = t.line(r.varenr, r.pris, r.antal);
        QVERIFY2(!u.tilfoejet, qPrintable(r.said));
        QCOMPARE(t.clerk.said.value(0), r.said);
        QCOMPARE(u.fokus, r.fokus);
    }
    QVERIFY(!t.f.store.state.BonStartet); // no number drawn for a refused line
    QVERIFY(!t.e.LinieGodkendt);

    // A discount rewrites quantity and price; a zero price confirmed is booked.
    const SaleEngine::LinieUdfald rabat = t.line("4711", 50, "2/10");
    QVERIFY(rabat.tilfoejet);
    QCOMPARE(rabat.antalTekst.value_or(QString()), QString("2"));
    QCOMPARE(rabat.stkPris.value_or(0), 40.0);
    t.clerk.ja = true;
    QVERIFY(t.line("4712", 0).tilfoejet);
    const SaleEngine::LinieUdfald gavekort = t.line("EGV Betaling", 250);
    QVERIFY(gavekort.tilfoejet && gavekort.gavekort);
    const QList<QVariantMap> l = t.lines();
    QCOMPARE(l.size(), 3);
    QCOMPARE(l[0]["SALGSPRIS"].toDouble(), 80.0);
    QCOMPARE(l[1]["SALGSPRIS"].toDouble(), 0.0);
    QCOMPARE(t.e.SumPris, Money::fromOere(33000));
    QCOMPARE(t.e.SumAntal, 4.0);
}

void TestSaleEngine::cleanCashRules()
{
    Till t;
    t.f.ctx.settings.CCRegNumber = "REG1";
    t.f.ctx.settings.CCComPort = "1";
    t.f.ctx.settings.CCBaud = "9600";
    int checks = 0;
    t.hooks.TjekCleanCash = [&] { ++checks; };
    // Not ready: no receipt starts.
    t.f.ctx.CC_Ready = false;
    QVERIFY(!t.line("4711", 20).tilfoejet);
    QCOMPARE(t.clerk.said.value(0), QString("CleanCash status | CleanCash modullet er ikke klart. Der kan ikke sælges"));
    QVERIFY(!t.f.store.state.BonStartet);
    // Ready: a sale, then no return on the same receipt (and the other way round).
    t.f.ctx.CC_Ready = true;
    QVERIFY(t.line("4711", 20).tilfoejet);
    QCOMPARE(checks, 2); // asked before the receipt started, not after
    QVERIFY(t.line("4711", 20).tilfoejet);
    QCOMPARE(checks, 2);
    t.clerk.said.clear();
    QVERIFY(!t.line("4711", 20, "-1").tilfoejet);
    QCOMPARE(t.clerk.said.value(0), QString("Ombytning | der kan ikke både sælges og tages retur i samme espedition!"));
    QCOMPARE(t.lines().size(), 2);
}

void TestSaleEngine::totalsInWholeOere()
{
    // Stored line totals are double products; the total owed is the whole øre they stand for.
    struct Case {
        QString antal;
        double pris;
        qint64 oere;
    };
    const QList<Case> cases = {{"3", 49.95, 14985}, {"2,5", 19.99, 4998}, {"1,5", 9.99, 1499},
                               {"0,5", 12.25, 613}, {"-2", 49.95, -9990}};
    for (const Case &c : cases) {
        Till t;
        QVERIFY(t.line("4711", c.pris, c.antal).tilfoejet);
        QCOMPARE(t.e.SumPris.oere(), c.oere);
        // A payment of exactly the total leaves nothing over and nothing owed.
        t.f.store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", t.e.SumPris);
        t.e.Beregn(false, int(t.e.Raekker().size()));
        QCOMPARE(t.e.Forskel(), Money());
        QCOMPARE(t.e.Rest(), Money());
    }
}

void TestSaleEngine::receivedField()
{
    using Trin = SaleEngine::ModtagetTrin;
    Till t;
    // Nothing on the receipt: back to the lines; empty before paying: back too.
    QCOMPARE(t.e.ModtagetEnter(false, Money::fromOere(1000)), Trin::TilVarenr);
    QVERIFY(t.line("4711", 20).tilfoejet);
    QCOMPARE(t.e.ModtagetEnter(true, Money()), Trin::TilVarenr);
    t.f.store.state.Type = Ekspeditionstype::UdstedElektroniskGavekort;
    QCOMPARE(t.e.ModtagetEnter(true, Money()), Trin::Genudfyld);
    t.f.store.state.Type = Ekspeditionstype::Normal;
    QCOMPARE(t.e.ModtagetEnter(false, Money::fromOere(2000)), Trin::Betal);
    // A zero amount on a sale: nothing to take, and nothing paid.
    QCOMPARE(t.e.ModtagetEnter(false, Money()), Trin::Opdater);
    QVERIFY(!t.f.store.state.BetalingFindes);

    // A return: nothing to receive, paying is begun at once.
    Till r;
    QVERIFY(r.line("4711", 20, "-1").tilfoejet);
    QCOMPARE(r.e.ModtagetEnter(false, Money()), Trin::Opdater);
    QVERIFY(r.f.store.state.BetalingFindes);

    // A zero total is paid once the clerk confirms it.
    Till z;
    QVERIFY(z.line("4711", 0).tilfoejet);
    z.clerk.ja = false;
    QCOMPARE(z.e.ModtagetEnter(false, Money()), Trin::Opdater);
    QVERIFY(!z.f.store.state.BetalingFindes);
    z.clerk.ja = true;
    QCOMPARE(z.e.ModtagetEnter(false, Money()), Trin::Opdater);
    QVERIFY(z.f.store.state.BetalingFindes);
    QCOMPARE(z.clerk.said.last(), QString("Bontotal er kr. 0.00 er dette korrekt?"));
}

void TestSaleEngine::pointPayment()
{
    Till t;
    t.f.ctx.settings.BenytDKKOffline = true;
    t.f.ctx.TerminalMode = 1;
    t.hooks.PointAaben = [] { return true; };
    QList<Money> asked;
    PointOutcome svar;
    int booked = 0;
    t.hooks.RunPointBet = [&](Money beloeb, int, int) {
        asked << beloeb;
        return svar;
    };
    t.hooks.PointBetalingBogfoert = [&] { ++booked; };
    QVERIFY(t.line("4711", 125.5).tilfoejet);

    // Only the whole rest: told, and the field gets the rest.
    SaleEngine::KortUdfald u = t.e.KortBetaling(Money::fromOere(10000));
    QVERIFY(asked.isEmpty());
    QCOMPARE(t.clerk.said.value(0),
             QString("Point transaktion ! | En transaktion på skal altid være på hele restbeløbet (125,50)"));
    QCOMPARE(u.modtaget.value_or(Money()), Money::fromOere(12550));
    QVERIFY(!u.opdater);

    // Refused by the customer: told, nothing booked.
    svar.EkspFuldfort = 2;
    svar.OvfBelob = kr(125.5);
    t.clerk.said.clear();
    u = t.e.KortBetaling(Money::fromOere(12550));
    QCOMPARE(asked, QList<Money>{kr(125.5)});
    QCOMPARE(t.clerk.said.value(0), QString("Transaktionen ikke gennemført.! | Kunden har trykket SLET ALT !"));
    QCOMPARE(t.lines().size(), 1);
    QCOMPARE(booked, 0);

    // Approved: one payment line with the masked card, and the terminal is told.
    svar = {};
    svar.DKOK = true;
    svar.OvfBelob = kr(125.5);
    svar.KreditKortNr = "4571 1234 5678 9012";
    svar.KreditkortNrType = "VISA";
    svar.OpdBetVej = "ABCDEFGHIJKLMN";
    u = t.e.KortBetaling(Money::fromOere(12550));
    QVERIFY(u.opdater);
    QCOMPARE(booked, 1);
    const QList<QVariantMap> l = t.lines();
    QCOMPARE(l.size(), 2);
    QCOMPARE(l[1]["ART"].toInt(), BonArt::Betaling);
    QCOMPARE(l[1]["SALGSPRIS"].toDouble(), 125.5);
    QCOMPARE(l[1]["BETVEJ"].toString(), QString("Kort : 4571XXXXXXXXXXXX,VISA"));
    QCOMPARE(t.f.store.state.KortIdentifikation, QString("ABCDEFGHIJK"));
}

void TestSaleEngine::vimPayment()
{
    Till t;
    t.f.ctx.settings.BenytDKKOffline = true;
    t.f.ctx.TerminalMode = 2;
    t.hooks.VimTerminalConnected = [] { return true; };
    VimOutcome svar;
    QList<int> booked;
    t.hooks.RunVim = [&](Money, int) { return svar; };
    t.hooks.VimBooked = [&](int bonnr) { booked << bonnr; };
    QVERIFY(t.line("4711", 99.95, "-1").tilfoejet);
    // Declined: back to the sale, nothing booked.
    SaleEngine::KortUdfald u = t.e.KortBetaling(Money::fromOere(-9995));
    QVERIFY(t.e.ReturFraReturVej && !u.opdater && booked.isEmpty());
    // A refund: a change line of the amount paid back.
    svar.DDB_PaymentDoneOK = true;
    svar.trAmount = kr(-99.95);
    svar.DDB_CardnameUsed = "Dankort";
    u = t.e.KortBetaling(Money::fromOere(-9995));
    QCOMPARE(booked, QList<int>{t.f.store.state.AktuelBonNr});
    const QList<QVariantMap> l = t.lines();
    QCOMPARE(l.size(), 2);
    QCOMPARE(l[1]["ART"].toInt(), BonArt::Retur);
    QCOMPARE(l[1]["SALGSPRIS"].toDouble(), 99.95);
    QCOMPARE(l[1]["BETVEJ"].toString(), QString("Kort : Dankort"));
}

void TestSaleEngine::currentLine()
{
    Till t;
    QVERIFY(t.line("4711", 10).tilfoejet);
    QVERIFY(t.line("EGV Betaling", 100).tilfoejet);
    t.f.store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", kr(50));
    t.e.Beregn(false, 0);
    // Rows: two lines, empty, "Modtaget", the payment, empty, total.
    const QVector<SaleRaekke> &r = t.e.Raekker();
    QCOMPARE(r.size(), 7);
    QCOMPARE(r[4].tekst, QString("Kontant"));
    const QString first = t.e.VarelinieId(0), second = t.e.VarelinieId(1);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QCOMPARE(t.e.AktuelRaekke(first), 0);
    QCOMPARE(t.e.AktuelRaekke({}), 1);        // the newest line
    QCOMPARE(t.e.AktuelRaekke("999999"), 1);  // a line gone: the newest
    QCOMPARE(t.e.NaesteVarelinie(1, 1), -1);  // payments and totals are stepped over
    QCOMPARE(t.e.NaesteVarelinie(6, -1), 1);
    QCOMPARE(t.e.SletLinie(4), QString("Du kan kun slette varelinier"));
    QCOMPARE(t.e.KanRetteLinie(3), QString("Du kan kun redigere varelinier"));
    QCOMPARE(t.e.KanRetteLinie(1),
             QString("En gavekortslinie kan ikke rettes. Slet linien, og indtast gavekortet igen"));
    QCOMPARE(t.e.KanRetteLinie(0), QString());
}

void TestSaleEngine::payingToTheEnd()
{
    // The payment dialog books what the clerk takes (`betal`) and the change it gives.
    struct Case {
        const char *name;
        double betal;
        bool dobbelt;
        QStringList events;
        double rest;
    };
    const QList<Case> cases = {
        {"exact", 100, false, {"betal", "udskriv 0", "skuffe", "luk"}, 0},
        {"change, copy", 120, true, {"betal", "retur 20,00", "udskriv 0", "skuffe", "udskriv 1", "luk"}, 0},
        {"in part", 60, false, {"betal", "modtaget 40,00 fokus"}, 40},
    };
    for (const Case &c : cases) {
        Till t;
        t.f.ctx.settings.UdskrivDobbeltBon = c.dobbelt;
        QStringList events;
        bool vist = true;
        SaleSkaerm &sk = t.e.skaerm;
        sk.betvej = [&](std::optional<Money> retur) {
            if (retur) {
                events << "retur " + retur->format();
                t.f.store.RegistrerBetaling(KortFlag::Andet, BonArt::Retur, "Kontant", *retur);
            } else {
                events << "betal";
                t.f.store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", kr(c.betal));
            }
            return BetvejUdfald{1, false, false};
        };
        sk.udskriv = [&](int type) { events << QString("udskriv %1").arg(type); };
        sk.pengeskuffe = [&] { events << "skuffe"; };
        sk.opdater = [&](int mode) {
            t.e.Beregn(false, int(t.e.Raekker().size()));
            t.e.Betalingsstatus(mode);
        };
        sk.luk = [&] {
            events << "luk";
            vist = false;
        };
        sk.spoergLuk = [&] { events << "spoergLuk"; };
        sk.synlig = [&] { return vist; };
        sk.modtaget = [&](std::optional<Money> v, bool fokus, bool) {
            if (v)
                events << "modtaget " + v->format() + (fokus ? " fokus" : "");
        };
        QVERIFY(t.line("4711", 100).tilfoejet);
        t.e.Modtaget(false, Money::fromOere(qint64(c.betal * 100)));
        QCOMPARE(events, c.events);
        QCOMPARE(t.e.RestModtaget.kroner(), c.rest);
        const int registreret = t.f.rows("SELECT ID FROM BONTRANS").size();
        QCOMPARE(registreret > 0, c.rest == 0);
        QCOMPARE(t.f.store.state.BonStartet, c.rest != 0);
    }
}

void TestSaleEngine::entryKeys()
{
    using F = SaleFelt;
    using T = SaleTast;
    const auto kp = Qt::KeyboardModifiers(Qt::KeypadModifier);
    const auto none = Qt::KeyboardModifiers();
    struct Case {
        const char *name;
        F felt;
        int key;
        Qt::KeyboardModifiers mod;
        bool slip;
        QString varenr;
        T tast;
    };
    const QList<Case> cases = {
        {"item number: Return", F::Varenr, Qt::Key_Return, none, false, "4711", T::VarenrEnter},
        {"item number: keypad Enter", F::Varenr, Qt::Key_Enter, kp, false, "4711", T::VarenrEnter},
        {"item number: Shift+Return is not Enter", F::Varenr, Qt::Key_Return, Qt::ShiftModifier, false, "", T::Videre},
        {"text: Enter", F::Varetekst, Qt::Key_Enter, kp, false, "", T::TekstEnter},
        {"code: Enter goes on", F::KostPris, Qt::Key_Return, none, false, "", T::NaesteFelt},
        {"price: Enter goes on", F::StkPris, Qt::Key_Return, none, false, "4711", T::NaesteFelt},
        {"price of a gift card: Enter books", F::StkPris, Qt::Key_Return, none, false, " EGV Betaling ", T::TilfoejLinie},
        {"quantity: Enter books", F::Antal, Qt::Key_Enter, kp, false, "4711", T::TilfoejLinie},
        {"received: Enter", F::Modtaget, Qt::Key_Return, none, false, "", T::ModtagetEnter},
        {"Escape anywhere", F::Antal, Qt::Key_Escape, none, false, "", T::Afbryd},
        {"Up in the item number", F::Varenr, Qt::Key_Up, none, false, "", T::ForrigeLinie},
        {"keypad Down in the item number", F::Varenr, Qt::Key_Down, kp, false, "", T::NaesteLinie},
        {"Ctrl+Up is not the lines'", F::Varenr, Qt::Key_Up, Qt::ControlModifier, false, "", T::Videre},
        {"Up pressed in the text is the field's", F::Varetekst, Qt::Key_Up, none, false, "", T::Videre},
        {"Up released in the text goes back", F::Varetekst, Qt::Key_Up, none, true, "", T::Tilbage},
        {"Up released in the item number", F::Varenr, Qt::Key_Up, none, true, "", T::Videre},
        {"Up released in received", F::Modtaget, Qt::Key_Up, none, true, "", T::Videre},
        {"Enter released does nothing", F::Antal, Qt::Key_Return, none, true, "", T::Videre},
        {"a letter is the field's", F::Varetekst, Qt::Key_A, none, false, "", T::Videre},
        {"no field", F::Ingen, Qt::Key_Return, none, false, "", T::Videre},
    };
    for (const Case &c : cases)
        QVERIFY2(SaleEngine::Tast(c.felt, c.key, c.mod, c.slip, c.varenr) == c.tast, c.name);

    // Up walks back field by field to the item number, and no further.
    QList<F> vej;
    for (F f = F::Antal; f != F::Ingen; f = SaleEngine::FeltFoer(f))
        vej << f;
    QCOMPARE(vej, (QList<F>{F::Antal, F::StkPris, F::KostPris, F::Varetekst, F::Varenr}));
    QCOMPARE(SaleEngine::FeltFoer(F::Modtaget), F::Ingen);
}

void TestSaleEngine::leavingFields()
{
    using F = SaleFelt;
    using L = SaleForlad;
    Till t;
    bool lukker = false;
    t.e.skaerm.lukker = [&] { return lukker; };
    struct Case {
        const char *name;
        F felt;
        Qt::FocusReason grund;
        bool skaermFlytter, tilbage, afbrudt, lukker;
        L forlad;
    };
    const QList<Case> cases = {
        {"text left by Tab is checked", F::Varetekst, Qt::TabFocusReason, false, false, false, false, L::TjekTekst},
        {"text left by the mouse", F::Varetekst, Qt::MouseFocusReason, false, false, false, false, L::TjekTekst},
        {"a dialog taking the focus leaves nothing", F::Varetekst, Qt::ActiveWindowFocusReason, false, false, false, false, L::Intet},
        {"a menu taking the focus", F::StkPris, Qt::PopupFocusReason, false, false, false, false, L::Intet},
        {"text left going back by Up", F::Varetekst, Qt::BacktabFocusReason, false, true, false, false, L::Intet},
        {"text left while breaking off", F::Varetekst, Qt::TabFocusReason, false, false, true, false, L::Intet},
        {"code checked", F::KostPris, Qt::TabFocusReason, false, false, false, false, L::TjekPris},
        {"price checked", F::StkPris, Qt::BacktabFocusReason, false, false, false, false, L::TjekPris},
        {"the screen putting the focus back checks nothing", F::StkPris, Qt::OtherFocusReason, true, false, false, false, L::Intet},
        {"received gets the rest again", F::Modtaget, Qt::TabFocusReason, false, false, false, false, L::GenudfyldModtaget},
        {"received, even when the screen moves", F::Modtaget, Qt::OtherFocusReason, true, false, false, false, L::GenudfyldModtaget},
        {"closing checks nothing", F::Modtaget, Qt::TabFocusReason, false, false, false, true, L::Intet},
        {"quantity has no check", F::Antal, Qt::TabFocusReason, false, false, false, false, L::Intet},
    };
    for (const Case &c : cases) {
        t.e.IndtastningAfbrudt = c.afbrudt;
        lukker = c.lukker;
        QVERIFY2(t.e.Forladt(c.felt, c.grund, c.skaermFlytter, c.tilbage) == c.forlad, c.name);
    }
}

void TestSaleEngine::menusAndContinuing()
{
    Till t;
    t.f.ctx.options.ElektroniskGavekort2 = 1;
    SaleMenuer m = t.e.Menuer();
    QVERIFY(!m.diverse);
    QVERIFY(!m.gavekort); // no gift card sale plugged in
    QVERIFY(m.egv && !m.kolvaniEgv);
    QCOMPARE(t.e.FortsaetFelt(), SaleFelt::Varenr);

    t.hooks.StartGavekortSalg = [](TsfrmSalg &, int) {};
    QVERIFY(t.e.Menuer().gavekort);
    QVERIFY(t.line("4711", 10).tilfoejet);
    m = t.e.Menuer();
    QVERIFY(m.diverse && !m.gavekort); // a started receipt: its lines, no gift card sale
    QVERIFY(t.e.IndtastningAaben());

    t.f.store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", Money::fromOere(500));
    t.f.store.state.BetalingFindes = true;
    QVERIFY(!t.e.Menuer().diverse); // paying has begun: no more line changes
    QVERIFY(!t.e.IndtastningAaben());
    QCOMPARE(t.e.FortsaetFelt(), SaleFelt::Modtaget);

    t.e.Udskrevet(0, "W1");
    t.e.Udskrevet(1, "");
    QCOMPARE(t.f.store.state.WebshopKode, QString("W1")); // a copy without a code keeps it
    t.e.Udskrevet(0, "");
    QCOMPARE(t.f.store.state.WebshopKode, QString());
}

void TestSaleEngine::openingAndText()
{
    Till t;
    SaleAabning a = t.e.Aabningsvisning();
    QVERIFY(!a.stopIKode && !a.pointInfo && !a.valuta);
    t.f.ctx.options.StopIKode = 1;
    t.f.ctx.settings.BenytDKKOffline = true;
    t.f.ctx.settings.BenytAltValuta[0] = true;
    t.f.ctx.settings.AltValutaNavn[0] = "Euro";
    a = t.e.Aabningsvisning();
    QVERIFY(a.stopIKode);
    QVERIFY(!a.pointInfo); // the note needs an open Point terminal
    QCOMPARE(a.valuta, std::optional<QString>("Euro"));
    t.hooks.PointAaben = [] { return true; };
    QVERIFY(t.e.Aabningsvisning().pointInfo);

    using T = SaleEngine::TekstTrin;
    QCOMPARE(t.e.TekstForladt(""), T::Mangler);
    QCOMPARE(t.e.TekstForladt(" \t "), T::Mangler); // spaces describe nothing
    QCOMPARE(t.e.TekstForladt("Krus"), T::Ok);
    t.f.store.state.Type = Ekspeditionstype::UdstedKolvaniElektronisk;
    QCOMPARE(t.e.TekstForladt("Krus"), T::KortTjek);
    QCOMPARE(t.e.TekstForladt(" "), T::Mangler);
}

QTEST_MAIN(TestSaleEngine)
#include "test_saleengine.moc"
