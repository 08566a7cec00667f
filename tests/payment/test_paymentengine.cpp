// The payment dialog's rules, without its window: what each method books in each role, the
// change panel with its quarter rounding and currency, and the sub-questions' answers.
#include "paymenttill.h"
#include "paymentengine.h"

#include <QTest>
#include <cmath>

namespace {
// Answers the questions as a clerk would, and notes what was asked.
struct Clerk : PaymentQuestions {
    std::optional<QString> svarNummer;
    std::optional<ValutaSvar> svarValuta;
    bool svarReturValuta = true;
    QStringList spurgt;

    std::optional<QString> nummer(int type, const QString &prefill) override
    {
        spurgt << QString("nummer %1|%2").arg(type).arg(prefill);
        return svarNummer;
    }
    std::optional<ValutaSvar> valuta(const ValutaTilbud &t) override
    {
        spurgt << QString("valuta %1|%2|%3|%4").arg(t.navn, t.iValuta.format(), t.iKroner.format()).arg(t.kurs);
        return svarValuta;
    }
    bool returValuta(const ReturValutaTilbud &t) override
    {
        spurgt << QString("retur %1|%2|%3").arg(t.navn, t.iValuta.formatPlain(), t.iKroner.formatPlain());
        return svarReturValuta;
    }
};


struct Till : PaymentTill {
    explicit Till(const std::function<void(const QString &)> &beforeConnect = {}) : PaymentTill(beforeConnect)
    {
        auto &s = ctx->settings;
        s.BenytAltValuta = {true, true, true, false};
        s.AltValutaNavn = {"EUR", "Euro", "SEK", "NOK"};
        s.AltValutaKurs = {745, 745.33, 65, 0};
    }
    // A fresh receipt with one item line and an engine on it.
    PaymentEngine &nyBon()
    {
        nyBonMedVare();
        engine = std::make_unique<PaymentEngine>(*ctx, *store);
        engine->hooks.Modtaget = [this] { return modtaget; };
        engine->hooks.RestModtaget = [this] { return rest; };
        return *engine;
    }
    std::unique_ptr<PaymentEngine> engine;
};
} // namespace

class TestPaymentEngine : public QObject {
    Q_OBJECT
private slots:
    void changePanel();
    void eachMethodBooks();
    void closingAfterAnAbandonedQuestion();
    void debtorIsAskedOnce();
    void failedBookingStaysOpen();
};

void TestPaymentEngine::changePanel()
{
    Till till;
    const struct {
        double retur;
        bool valuta;
        const char *tekst, *iValuta, *afrundet;
    } cases[] = {
        {12.12, true, "12,12", "1,63", "12,00"},
        {12.37, true, "12,37", "1,66", "12,25"},
        {12.38, true, "12,38", "1,66", "12,50"},
        {12.88, true, "12,88", "1,73", "13,00"},
        {1234.56, true, "1.234,56", "165,71", "1.234,50"},
        {1234567.89, true, "1.234.567,89", "165.713,81", "1.234.568,00"},
        {0.29, true, "0,29", "0,04", "0,25"},
        // The money of a return is rounded the same way, away from zero.
        {-12.38, true, "-12,38", "-1,66", "-12,50"},
        {-0.88, true, "-0,88", "-0,12", "-1,00"},
        {12.37, false, "12,37", "", ""},
        {std::nan(""), true, "?.???,??", "", "?.???,??"},
    };
    for (const auto &c : cases) {
        const QString name = QString::number(c.retur, 'f', 2) + (c.valuta ? " EUR" : "");
        till.ctx->settings.BenytAltValuta[0] = c.valuta;
        PaymentEngine &e = till.nyBon();
        e.somRetur(Money::fromKroner(c.retur));
        QVERIFY2(!e.betalingsrolle(), qPrintable(name));
        QCOMPARE(e.returTekst(), QString(c.tekst));
        QCOMPARE(e.returValutaNavn(), QString(c.valuta ? "EUR" : ""));
        QCOMPARE(e.returValutaBeloeb(), QString(c.iValuta));
        QCOMPARE(e.returAfrundet(), QString(c.afrundet));
    }
    // No rate: the currency amount is left empty rather than divided by zero.
    till.ctx->settings.AltValutaKurs[0] = 0;
    PaymentEngine &e = till.nyBon();
    e.somRetur(kr(50));
    QCOMPARE(e.returValutaBeloeb(), QString());
    QCOMPARE(e.returAfrundet(), QString("50,00"));
}

void TestPaymentEngine::eachMethodBooks()
{
    enum Metode { Kontant, Tilgode, Gavekort, Check, Kort, Terminal, Valuta0, Valuta1, Valuta2, Valuta3 };
    const struct {
        const char *navn;
        int rolle;
        Metode metode;
        std::optional<QString> nummer;      // answer to the number question (nullopt: Fortryd)
        std::optional<ValutaSvar> valuta;   // answer to the currency dialog
        bool returOk;
        const char *spurgt;                 // "#" for the receipt number
        const char *linie;                  // "" for none
        bool luk;
        int valg;
        const char *besked;
    } cases[] = {
        {"cash", 16, Kontant, {}, {}, true, "", "16|Kontant|200.00", true, 1, ""},
        {"cash back", 20, Kontant, {}, {}, true, "", "20|Kontant|50.00", true, 1, ""},
        {"voucher", 16, Tilgode, "TS-9", {}, true, "nummer 1|", "16|Tilgodeseddel: TS-9|200.00", true, 1, ""},
        {"voucher back", 20, Tilgode, "TS-9", {}, true, "nummer 1|#", "20|Tilgodeseddel: TS-9|50.00", true, 1, ""},
        // Abandoned in the payment role the dialog closes as if a method was chosen.
        {"voucher abandoned", 16, Tilgode, {}, {}, true, "nummer 1|", "", true, 1, ""},
        {"gift card", 16, Gavekort, "GK-1", {}, true, "nummer 2|", "16|Gavekort: GK-1|200.00", true, 1, ""},
        {"gift card back", 20, Gavekort, "GK-1", {}, true, "nummer 2|#", "20|Gavekort: GK-1|50.00", true, 1, ""},
        {"cheque", 16, Check, {}, {}, true, "", "16|Check|200.00", true, 1, ""},
        {"cheque back", 20, Check, {}, {}, true, "", "", false, 0, ""},
        {"card type", 16, Kort, "Dankort/Visa", {}, true, "nummer 3|Dankort", "16|Dankort/Visa|200.00", true, 1, ""},
        {"card type abandoned", 16, Kort, {}, {}, true, "nummer 3|Dankort", "", true, 0, ""},
        {"card type back", 20, Kort, "Visa", {}, true, "", "", false, 0, ""},
        {"terminal", 16, Terminal, {}, {}, true, "", "", true, 1, ""},
        // Owed 150,00 at 745,33: 20,13 EUR; unchanged books exactly what is owed.
        {"currency", 16, Valuta1, {}, ValutaSvar{kr(20.13), false}, true, "valuta Euro|20,13|150,00|745.33",
         "16|Euro  :  20,13|150.00", true, 1, ""},
        // 33 × 745,33 / 100 is 245,9589: booked in whole øre.
        {"currency typed", 16, Valuta1, {}, ValutaSvar{kr(33), true}, true, "valuta Euro|20,13|150,00|745.33",
         "16|Euro  :  33,00|245.96", true, 1, ""},
        {"currency abandoned", 16, Valuta1, {}, {}, true, "valuta Euro|20,13|150,00|745.33", "", true, 0, ""},
        {"currency without rate", 16, Valuta3, {}, {}, true, "", "", false, 0, "Der er ingen kurs for NOK"},
        // Change: the settings row's currency as the panel shows it; currency 1..3 asked first,
        // the money going out shown negative.
        {"currency back", 20, Valuta0, {}, {}, true, "", "20|EUR  :  6,71|50.00", true, 1, ""},
        {"currency 2 back", 20, Valuta2, {}, {}, true, "retur SEK|-76,92|-50,00", "20|SEK  :  76,92|50.00", true, 1, ""},
        {"currency 2 refused", 20, Valuta2, {}, {}, false, "retur SEK|-76,92|-50,00", "", true, 0, ""},
        {"currency back without rate", 20, Valuta3, {}, {}, true, "", "", false, 0, "Der er ingen kurs for NOK"},
    };
    Till till;
    for (const auto &c : cases) {
        PaymentEngine &e = till.nyBon();
        if (c.rolle == 16)
            e.somBetaling();
        else
            e.somRetur(kr(50));
        e.aabn();
        Clerk clerk;
        clerk.svarNummer = c.nummer;
        clerk.svarValuta = c.valuta;
        clerk.svarReturValuta = c.returOk;
        PaymentEngine::Udfald u;
        switch (c.metode) {
        case Kontant: u = e.kontant(); break;
        case Tilgode: u = e.tilgodeseddel(clerk); break;
        case Gavekort: u = e.gavekort(clerk); break;
        case Check: u = e.check(); break;
        case Kort: u = e.kortType(clerk); break;
        case Terminal: u = e.terminal(); break;
        case Valuta0: u = e.altValuta(0, clerk); break;
        case Valuta1: u = e.altValuta(1, clerk); break;
        case Valuta2: u = e.altValuta(2, clerk); break;
        case Valuta3: u = e.altValuta(3, clerk); break;
        }
        const QString bonnr = QString::number(till.store->state.AktuelBonNr);
        const QString linie = c.linie;
        QVERIFY2(clerk.spurgt.join(";") == QString(c.spurgt).replace("#", bonnr), qPrintable(c.navn));
        QVERIFY2(till.lines() == (linie.isEmpty() ? QStringList() : QStringList{linie}),
                 qPrintable(QString(c.navn) + ": " + till.lines().join(";")));
        QVERIFY2(u.luk == c.luk, c.navn);
        QVERIFY2(e.BetvejValg == c.valg, c.navn);
        QVERIFY2(u.besked == QString(c.besked), qPrintable(u.besked));
        QVERIFY2(e.DoDKTrans == (c.metode == Terminal), c.navn);
        QVERIFY2(till.store->state.TilgodesedelBrugt == linie.contains("Tilgodeseddel"), c.navn);
        QVERIFY2(till.store->state.GavekortBrugt == linie.contains("Gavekort"), c.navn);
    }
}

void TestPaymentEngine::closingAfterAnAbandonedQuestion()
{
    // In the change role an abandoned gift card keeps the dialog open once; the next close is
    // not a finished payment.
    Till till;
    PaymentEngine &e = till.nyBon();
    e.somRetur(kr(50));
    e.aabn();
    Clerk clerk;
    const auto u = e.gavekort(clerk);
    QVERIFY(u.luk);
    QVERIFY(!e.maaLukke());
    QVERIFY(e.maaLukke());
    QVERIFY(e.BetvejAfbrudt);

    // Back to the sale is no abandoned payment; cancelling is, and asks with result 2.
    int tilbage = 0;
    e.hooks.TilbageTilSalg = [&] { ++tilbage; };
    e.aabn();
    QVERIFY(e.tilbage().luk);
    QVERIFY(e.maaLukke());
    QCOMPARE(tilbage, 1);
    QCOMPARE(e.BetvejValg, 3);
    QVERIFY(!e.BetvejAfbrudt);
    e.aabn();
    QCOMPARE(e.annuller().result, 2);
    QVERIFY(e.maaLukke());
    QVERIFY(e.BetvejAfbrudt);

    // The VAT-free sale toggles both ways.
    QVERIFY(!e.momsfri());
    e.skiftMoms();
    QVERIFY(e.momsfri());
    QCOMPARE(till.store->state.Type, Ekspeditionstype::Momsfri);
    e.skiftMoms();
    QCOMPARE(till.store->state.Type, Ekspeditionstype::Normal);

    // One terminal payment per receipt.
    QVERIFY(e.terminalAktiv());
    till.store->state.KortBetalt = true;
    QVERIFY(!e.terminalAktiv());
}

void TestPaymentEngine::debtorIsAskedOnce()
{
    Till till;
    PaymentEngine &e = till.nyBon();
    QString vist;
    e.hooks.VisDebitor = [&](const QString &nr) { vist = nr; };
    e.somBetaling();
    Clerk clerk;
    QVERIFY(e.debitor(clerk).luk); // Fortryd: nothing booked
    QCOMPARE(e.BetvejValg, 0);
    clerk.svarNummer = "4455";
    QVERIFY(e.debitor(clerk).luk);
    QVERIFY(e.debitor(clerk).luk); // known now: not asked again
    QCOMPARE(clerk.spurgt, (QStringList{"nummer 4|", "nummer 4|"}));
    QCOMPARE(vist, QString("4455"));
    QCOMPARE(till.store->LaesBon(till.store->state.AktuelBonNr).Hoved->DebitorNr, QString("4455"));
    QCOMPARE(till.lines(), (QStringList{"16|Debitor: 4455|200.00", "16|Debitor: 4455|200.00"}));

    e.somRetur(kr(50));
    QVERIFY(!e.debitor(clerk).luk); // no debtor sale when paying back
    QCOMPARE(till.lines().size(), 2);
}

void TestPaymentEngine::failedBookingStaysOpen()
{
    // The item line is the first BONDETAIL insert, the cheque line the second.
    Till till([](const QString &path) { installFailingInsert(path, "BONDETAIL", 2); });
    PaymentEngine &e = till.nyBon();
    e.somBetaling();
    const auto u = e.check();
    QVERIFY(!u.luk);
    QVERIFY(u.besked.contains("Testfejl"));
    QCOMPARE(e.BetvejValg, 0);
    QVERIFY(till.lines().isEmpty());
    QVERIFY(e.check().luk);
    QCOMPARE(till.lines(), QStringList{"16|Check|200.00"});
}

QTEST_MAIN(TestPaymentEngine)
#include "test_paymentengine.moc"
