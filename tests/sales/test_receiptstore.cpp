#include "receiptstore_fixture.h"
#include "kroner.h"
#include "clock.h"
#include "errors.h"

#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {
const QDateTime kNow(QDate(2026, 12, 18), QTime(14, 30, 5));

struct Fixture {
    explicit Fixture(std::function<void(const QString &)> beforeConnect = {})
    {
        if (beforeConnect)
            beforeConnect(t.path);
        dm = t.module();
        ctx = std::make_unique<AppContext>(*dm);
        ctx->settings.MOMSSATS = 25;
        ctx->clerk.EkspNr = "12";
        ctx->clerk.EkspNavn = "Søren Ærø";
        store = std::make_unique<ReceiptStore>(*ctx);
        store->showMessage = [this](const QString &m) { messages << m; };
        store->NulstilSalg();
    }
    TestDb t;
    std::unique_ptr<TDMOffline> dm;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ReceiptStore> store;
    QStringList messages;

    void item(double antal, double pris, double kost, const QString &tekst, const QString &varenr)
    {
        store->StartBon();
        store->IndsaetBonLinie(store->state.AktuelBonNr, LinieType::Vare, 0, antal, kr(pris), kr(kost), tekst, varenr);
    }
    QList<QVariantMap> trans() { return readRows(*dm, "Select * From BonTrans Order By ID"); }
    QList<QVariantMap> detail(int bonnr) { return readRows(*dm, "Select * From BonDetail Where Bonnr=:P1 Order By ID", bonnr); }
};

// The database file may not grow while this lives, as on a full disk (the embedded engine
// writes from this process).
struct FileSizeLimit {
    explicit FileSizeLimit(const QString &path)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved;
        l.rlim_cur = rlim_t(QFileInfo(path).size());
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

struct ClockGuard {
    ClockGuard() { Clock::setSource([] { return kNow; }); }
    ~ClockGuard() { Clock::setSource({}); }
};

// Expected BONTRANS row as a compact text, so a failing comparison shows the whole row.
QString rowText(const QVariantMap &r)
{
    QStringList cols = {"ART", "BONNR", "EKSPEDIENT", "DATO", "DEBITORNUMMER", "EKSTRABONTEKST", "VARENUMMER",
                        "KOSTPRIS", "SALGSPRIS", "ANTAL", "MOMS", "BETVEJ", "VARETEKST", "MOMSBON"};
    QStringList out;
    for (const QString &c : cols) {
        const QVariant v = r.value(c);
        if (v.typeId() == QMetaType::QDateTime)
            out << v.toDateTime().toString("yyyy-MM-dd hh:mm:ss");
        else if (v.typeId() == QMetaType::Double)
            out << QString::number(v.toDouble(), 'f', 2);
        else
            out << v.toString();
    }
    return out.join('|');
}
} // namespace

class TestReceiptStore : public QObject {
    Q_OBJECT
private slots:
    void saleTypesHaveTheirTextsCodesAndMarkers();
    void normaliserDecimal_data();
    void normaliserDecimal();
    void lineVat_data();
    void lineVat();
    void randomTextAndStandardTexts();
    void numbersComeFromTheGeneratorSkipZeroAndAreNeverReused();
    void itemLineRules_data();
    void itemLineRules();
    void paymentLinesCarryTheSaleTypeCodeAndCardData();
    void amountsAreStoredInWholeOere();
    void registeredRowsInWholeOere_data();
    void registeredRowsInWholeOere();
    void deletingLinesAndReadingTheReceipt();
    void registrationWritesHeadThenLinesInEntryOrder();
    void vatFreeGiftCardRegistration();
    void linesWithoutHeadAreStillRecorded();
    void cancellationWritesOneMarkerAndOneDrawerRow();
    void failedRegistrationRollsBackWhollyAndCanBeRetried();
    void failedRegistrationStepShowsItsMessage_data();
    void failedRegistrationStepShowsItsMessage();
    void fullDiskKeepsTheReceiptOpenAndSaysWhy();
    void failedCancellationKeepsTheReceiptOpen();
    void failedHeadLeavesNoReceiptStarted();
    void leftReceiptsComeBackWithTheirState();
    void whatCountsAsPaid_data();
    void whatCountsAsPaid();
};

void TestReceiptStore::saleTypesHaveTheirTextsCodesAndMarkers()
{
    const struct {
        Ekspeditionstype t;
        const char *tekst;
        int kode;
        const char *markering;
    } cases[] = {
        {Ekspeditionstype::Normal, "Normal Ekspedition", 0, ""},
        {Ekspeditionstype::Momsfri, "Momsfri Ekspedition", 0, ""},
        {Ekspeditionstype::UdstedElektroniskGavekort, "UDSTEDELSE AF ELEKTRONISK GAVEKORT", 1, "EGV Betaling"},
        {Ekspeditionstype::OverfoerElektroniskGavekort, "OVERØRER PENGE TIL ELEKTRONISK GAVEKORT", 2,
         "EGV Overførsel"},
        {Ekspeditionstype::UdstedKolvaniElektronisk, "UDSTEDELSE AF KOLVANI ELEKTRONISK GAVEKORT", 3,
         "Kolvani EGV Overførsel"},
        {Ekspeditionstype::UdstedKolvaniAlmindeligt, "UDSTEDELSE AF KOLVANI ALMINDELIGT GAVEKORT", 4,
         "Kolvani GV Overførsel"},
    };
    for (const auto &c : cases) {
        QCOMPARE(EkspeditionstypeTekst(c.t), QString::fromUtf8(c.tekst));
        QCOMPARE(EkspeditionstypeBetalingsKode(c.t), c.kode);
        QCOMPARE(EkspeditionstypeMarkering(c.t), QString::fromUtf8(c.markering));
        QCOMPARE(EkspeditionstypeFraTekst(QString::fromUtf8(c.tekst)), std::optional<Ekspeditionstype>(c.t));
    }
    QVERIFY(!EkspeditionstypeFraTekst("normal ekspedition"));
}

void TestReceiptStore::normaliserDecimal_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("thousands point") << "1.234,50" << "1234,50";
    QTest::newRow("comma only") << "7,25" << "7,25";
    QTest::newRow("decimal point") << "12.50" << "12,50";
    QTest::newRow("english thousands") << "1,234.50" << "1234,50";
    QTest::newRow("only first point") << "1.234.567,50" << "1234.567,50";
    QTest::newRow("no signs") << "50" << "50";
    QTest::newRow("empty") << "" << "";
}

void TestReceiptStore::normaliserDecimal()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(NormaliserDecimal(in), out);
}

void TestReceiptStore::lineVat_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("vat");
    QTest::newRow("125 at 25") << 125.0 << 25.0 << qint64(2500);
    QTest::newRow("100 at 25") << 100.0 << 25.0 << qint64(2000);
    QTest::newRow("19,99 at 25 rounds") << 19.99 << 25.0 << qint64(400);
    QTest::newRow("half an øre away from zero") << 0.01 << 100.0 << qint64(1);
    QTest::newRow("half an øre of a return") << -0.01 << 100.0 << qint64(-1);
    QTest::newRow("rate 0") << 100.0 << 0.0 << qint64(0);
    QTest::newRow("return") << -62.5 << 25.0 << qint64(-1250);
    QTest::newRow("return rounds the same way") << -19.99 << 25.0 << qint64(-400);
    QTest::newRow("12 at 20") << 12.0 << 20.0 << qint64(200);
}

void TestReceiptStore::lineVat()
{
    QFETCH(double, amount);
    QFETCH(double, rate);
    QFETCH(qint64, vat);
    QCOMPARE(ReceiptStore::LinieMoms(kr(amount), rate), std::optional<Money>(Money::fromOere(vat)));
}

void TestReceiptStore::randomTextAndStandardTexts()
{
    int i = 0;
    QList<int> ranges;
    QCOMPARE(TilfaeldigTekst(5, [&](int n) -> int { ranges << n; return (i++ * 30) % n; }), QString("0UySw"));
    QCOMPARE(ranges, QList<int>(5, 62));
    const QString r = TilfaeldigTekst(10);
    QCOMPARE(r.size(), 10);
    for (QChar c : r)
        QVERIFY(c.isDigit() || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z') || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z'));

    TDMOffline dm;
    AppContext ctx(dm);
    ctx.settings.VareText[0] = "Diverse";
    ctx.settings.VareText[9] = "Tiende";
    ReceiptStore s(ctx);
    QCOMPARE(s.HentStdVaretekst(1), QString("Diverse"));
    QCOMPARE(s.HentStdVaretekst(10), QString("Tiende"));
    QCOMPARE(s.HentStdVaretekst(0), QString());
    QCOMPARE(s.HentStdVaretekst(11), QString());
}

void TestReceiptStore::numbersComeFromTheGeneratorSkipZeroAndAreNeverReused()
{
    ClockGuard clock;
    Fixture f;
    auto &s = *f.store;
    QVERIFY(!s.state.BonStartet);
    QCOMPARE(s.StartBon(), 1);
    QVERIFY(s.state.BonStartet);
    QCOMPARE(s.StartBon(), 1); // later lines reuse the number
    const auto head = readRows(*f.dm, "Select * From BonMaster");
    QCOMPARE(head.size(), 1);
    QCOMPARE(head[0]["BONNR"].toInt(), 1);
    QCOMPARE(head[0]["EKSPEDIENT"].toString(), QString("12"));
    QCOMPARE(head[0]["EKSPEDIENTNAVN"].toString(), QString("Søren Ærø"));
    QCOMPARE(head[0]["DATO"].toDateTime(), kNow);
    QCOMPARE(head[0]["DEBITORNR"].toString(), QString("0"));
    QCOMPARE(head[0]["EKSTRABONTEXT"].toString(), QString());

    QVERIFY(s.AnnullerBon(1));
    QVERIFY(!s.state.BonStartet);
    s.NulstilSalg();
    QCOMPARE(s.StartBon(), 2); // a cancelled receipt keeps its number

    // A generator that hands out 0 is asked again; no receipt 0 is written.
    f.dm->SetNextBonNr(0);
    s.NulstilSalg();
    QCOMPARE(s.StartBon(), 1);
    QCOMPARE(readRows(*f.dm, "Select * From BonMaster Where BonNr=0").size(), 0);
    QCOMPARE(s.state.MedMoms, true);
}

void TestReceiptStore::itemLineRules_data()
{
    QTest::addColumn<double>("antal");
    QTest::addColumn<QString>("varenr");
    QTest::addColumn<double>("stored");
    QTest::newRow("zero is one piece") << 0.0 << "4711" << 1.0;
    QTest::newRow("scanned twice") << 12345678.0 << "12345678" << 1.0;
    QTest::newRow("large but different") << 10000.0 << "4711" << 10000.0;
    QTest::newRow("same but small") << 4711.0 << "4711" << 4711.0;
    QTest::newRow("return") << -2.0 << "4711" << -2.0;
    QTest::newRow("fraction") << 1.5 << "4711" << 1.5;
}

void TestReceiptStore::itemLineRules()
{
    QFETCH(double, antal);
    QFETCH(QString, varenr);
    QFETCH(double, stored);
    Fixture f;
    f.item(antal, 100.0, 40.0, "Vare æøå", varenr);
    const auto rows = f.detail(f.store->state.AktuelBonNr);
    QCOMPARE(rows.size(), 1);
    const auto &r = rows[0];
    QCOMPARE(r["ANTAL"].toDouble(), stored);
    QCOMPARE(r["SALGSPRIS"].toDouble(), 100.0 * stored);
    QCOMPARE(r["KOSTPRIS"].toDouble(), 40.0 * stored);
    QVERIFY(qAbs(r["MOMSLINIE"].toDouble() - 20.0 * stored) < 1e-9);
    QCOMPARE(r["VARENUMMER"].toString(), varenr);
    QCOMPARE(r["VARETEKST"].toString(), QString("Vare æøå"));
    QCOMPARE(r["BETVEJ"].toString(), QString());
    QCOMPARE(r["ART"].toInt(), 0);
}

void TestReceiptStore::amountsAreStoredInWholeOere()
{
    Fixture f;
    auto &s = *f.store;
    f.item(2.5, 19.99, 7.333, "Krus", "1");   // 49,975 and 18,3325
    f.item(-1.5, 9.99, 0, "Retur", "2");       // -14,985
    s.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Euro  :  33,00", kr(33 * 745.33 / 100));
    s.state.KortIdentifikation = "5413XXXX";
    s.RegistrerVIMBetaling(KortFlag::Terminal, BonArt::Betaling, "Kort : MasterCard", kr(10.005));
    // Beyond any till's range: refused with a message, no row.
    QVERIFY_THROWS_EXCEPTION(KError, f.item(99, 1e14, 0, "For dyr", "3"));
    const auto rows = f.detail(s.state.AktuelBonNr);
    QCOMPARE(rows.size(), 4);
    const QList<double> salgspris = {49.98, -14.99, 245.96, 10.01};
    for (int i = 0; i < salgspris.size(); ++i)
        QVERIFY2(rows[i]["SALGSPRIS"].toDouble() == salgspris[i], qPrintable(rows[i]["SALGSPRIS"].toString()));
    QCOMPARE(rows[0]["KOSTPRIS"].toDouble(), 18.33);
    QCOMPARE(rows[0]["MOMSLINIE"].toDouble(), 10.0); // 9,996
}

void TestReceiptStore::registeredRowsInWholeOere_data()
{
    QTest::addColumn<bool>("betaling");
    QTest::addColumn<double>("antal");
    QTest::addColumn<qint64>("oere");
    QTest::addColumn<bool>("medMoms");
    QTest::addColumn<qint64>("salgspris");
    QTest::addColumn<qint64>("moms");
    QTest::newRow("quantity with decimals") << false << 2.5 << qint64(1999) << true << qint64(4998) << qint64(1000);
    QTest::newRow("10 % off 49,95, twice") << false << 2.0 << (kr(49.95) - *kr(49.95).percent(10)).oere() << true
                                           << qint64(8990) << qint64(1798);
    QTest::newRow("125,00") << false << 1.0 << qint64(12500) << true << qint64(12500) << qint64(2500);
    QTest::newRow("19,99") << false << 1.0 << qint64(1999) << true << qint64(1999) << qint64(400);
    QTest::newRow("return") << false << -1.0 << qint64(6250) << true << qint64(-6250) << qint64(-1250);
    QTest::newRow("VAT-free sale") << false << 1.0 << qint64(12500) << false << qint64(12500) << qint64(0);
    QTest::newRow("payment in a currency") << true << 0.0 << kr(33 * 745.33 / 100).oere() << true << qint64(24596)
                                           << qint64(0);
}

// What reaches BONTRANS: the line as written, read back and registered.
void TestReceiptStore::registeredRowsInWholeOere()
{
    QFETCH(bool, betaling);
    QFETCH(double, antal);
    QFETCH(qint64, oere);
    const Money pris = Money::fromOere(oere);
    QFETCH(bool, medMoms);
    QFETCH(qint64, salgspris);
    QFETCH(qint64, moms);
    Fixture f;
    auto &s = *f.store;
    s.StartBon();
    s.state.MedMoms = medMoms;
    if (betaling)
        s.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Euro  :  33,00", pris);
    else
        s.IndsaetBonLinie(s.state.AktuelBonNr, LinieType::Vare, 0, antal, pris, kr(1.11), "Vare", "1");
    QVERIFY(s.RegistrerBon(QString::number(s.state.AktuelBonNr)));
    const auto rows = f.trans();
    QCOMPARE(rows.size(), 2);
    const QVariantMap &r = rows[1];
    QCOMPARE(r["SALGSPRIS"].toDouble(), Money::fromOere(salgspris).kroner());
    QCOMPARE(r["MOMS"].toDouble(), Money::fromOere(moms).kroner());
    QCOMPARE(r["KOSTPRIS"].toDouble(), betaling ? 0.0 : kr(1.11).times(antal)->kroner());
    QCOMPARE(r["ANTAL"].toDouble(), antal);
}

void TestReceiptStore::paymentLinesCarryTheSaleTypeCodeAndCardData()
{
    Fixture f;
    auto &s = *f.store;
    f.item(1, 150, 0, "Bog", "1");
    s.state.Type = Ekspeditionstype::UdstedKolvaniElektronisk;
    QVERIFY(!s.state.BetalingFindes);
    s.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", kr(100));
    QVERIFY(s.state.BetalingFindes);
    s.state.KortIdentifikation = "4571XXXXXXXXXXX";
    s.RegistrerBetaling(KortFlag::Terminal, BonArt::Betaling, "Kort : 4571XXXX,Visa", kr(60));
    s.state.KortIdentifikation = "5413XXXX";
    s.state.KortType = "MasterCard";
    s.RegistrerVIMBetaling(KortFlag::Terminal, BonArt::Retur, "Kort : MasterCard", kr(10));
    s.RegistrerVIMBetaling(KortFlag::Andet, BonArt::Betaling, "Check", kr(5));

    const auto rows = f.detail(s.state.AktuelBonNr);
    QCOMPARE(rows.size(), 5);
    const QStringList want = {
        "16|3.00|100.00|0.00|0.00|Kontant||",
        "16|3.00|60.00|0.00|0.00|Kort : 4571XXXX,Visa|4571XXXXXXXXXXX|",
        "20|3.00|10.00|0.00|0.00|Kort : MasterCard|5413XXXX|MasterCard",
        "16|3.00|5.00|0.00|0.00|Check||",
    };
    for (int i = 0; i < want.size(); ++i) {
        const auto &r = rows[i + 1];
        const QString got = QStringList{r["ART"].toString(), QString::number(r["KOSTPRIS"].toDouble(), 'f', 2),
                                        QString::number(r["SALGSPRIS"].toDouble(), 'f', 2),
                                        QString::number(r["ANTAL"].toDouble(), 'f', 2),
                                        QString::number(r["MOMSLINIE"].toDouble(), 'f', 2), r["BETVEJ"].toString(),
                                        r["VARENUMMER"].toString(), r["VARETEKST"].toString()}
                                .join('|');
        QCOMPARE(got, want[i]);
    }
}

void TestReceiptStore::deletingLinesAndReadingTheReceipt()
{
    Fixture f;
    auto &s = *f.store;
    f.item(2, 10, 1, "A", "1");
    f.item(1, 5, 1, "B", "2");
    f.item(-1, 3, 1, "C", "3");
    s.RegistrerBetaling(1, 16, "Kontant", kr(50));
    s.RegistrerBetaling(1, 20, "Kontant", kr(28));
    const int nr = s.state.AktuelBonNr;
    BonIndhold b = s.LaesBon(nr);
    QVERIFY(b.Hoved);
    QCOMPARE(b.Hoved->EkspedientNavn, QString("Søren Ærø"));
    QCOMPARE(b.Linier.size(), 5);
    QCOMPARE(b.SumAntal(), 2.0);
    QCOMPARE(b.SumPris(), kr(22));
    QCOMPARE(b.BetaltIalt(), kr(50));
    QCOMPARE(b.ReturIalt(), kr(28));
    QVERIFY(b.HarVarelinier());

    const int idB = b.Linier[1].ID;
    QCOMPARE(s.LaesBonLinie(nr, idB)->Varetekst, QString("B"));
    QVERIFY(s.SletBonLinie(QString::number(nr), QString::number(idB)));
    QVERIFY(!s.LaesBonLinie(nr, idB));
    b = s.LaesBon(nr);
    QCOMPARE(b.Linier.size(), 4);
    QCOMPARE(b.SumPris(), kr(17));

    QVERIFY(!s.SletBonLinie(QString::number(nr), "x"));
    QCOMPARE(f.messages, QStringList{"Fejl under sletning af Bonlinie"});
    QCOMPARE(s.LaesBon(nr).Linier.size(), 4);

    s.SaetDebitor(QString::number(nr), "D-77");
    s.SaetEkstraBontekst(QString::number(nr), QString(450, 'x'));
    b = s.LaesBon(nr);
    QCOMPARE(b.Hoved->DebitorNr, QString("D-77"));
    QCOMPARE(s.state.DebitorNr, QString("D-77"));
    QCOMPARE(b.Hoved->EkstraBontext.size(), 400);
    QCOMPARE(s.LaesBon(9999).Hoved.has_value(), false);
}

void TestReceiptStore::registrationWritesHeadThenLinesInEntryOrder()
{
    ClockGuard clock;
    Fixture f;
    auto &s = *f.store;
    f.item(2, 49.95, 20, "Bog", "4711");
    f.item(-1, 100, 0, "Retur", "815");
    s.RegistrerBetaling(1, 16, "Kontant", kr(200));
    s.RegistrerBetaling(1, 20, "Kontant", kr(200.1));
    const QString nr = QString::number(s.state.AktuelBonNr);
    s.SaetDebitor(nr, "4455");
    s.SaetEkstraBontekst(nr, "Tak");
    // Another open receipt's rows must not be touched.
    s.IndsaetBonLinie(77, LinieType::Vare, 0, 1, kr(5), Money(), "Anden", "9");

    QVERIFY(s.RegistrerBon(nr));
    QVERIFY(f.messages.isEmpty());
    QVERIFY(!s.state.BonStartet);
    const auto rows = f.trans();
    QStringList got;
    for (const auto &r : rows)
        got << rowText(r);
    const QStringList want = {
        "99|1|12|2026-12-18 14:30:05|4455|Tak||0.00|0.00|0.00|0.00|||0",
        "0|1|12|2026-12-18 14:30:05|4455||4711|40.00|99.90|2.00|19.98||Bog|0",
        "0|1|12|2026-12-18 14:30:05|4455||815|0.00|-100.00|-1.00|-20.00||Retur|0",
        "16|1|12|2026-12-18 14:30:05|4455|||0.00|200.00|0.00|0.00|Kontant||0",
        "20|1|12|2026-12-18 14:30:05|4455|||0.00|200.10|0.00|0.00|Kontant||0",
    };
    QCOMPARE(got, want);
    QCOMPARE(rows[0]["BONPRINTET"].toInt(), 0);
    QCOMPARE(countRows(*f.dm, "BONDETAIL", 1), 0);
    QCOMPARE(countRows(*f.dm, "BONMASTER", 1), 0);
    QCOMPARE(countRows(*f.dm, "BONDETAIL", 77), 1);
}

void TestReceiptStore::vatFreeGiftCardRegistration()
{
    Fixture f;
    auto &s = *f.store;
    f.item(1, 500, 0, "Gavekort", "9000");
    f.item(1, 250, 0, "Gavekort", ReceiptStore::ElektroniskGavekortVarenr());
    s.state.Type = Ekspeditionstype::OverfoerElektroniskGavekort;
    s.state.MedMoms = false;
    s.state.WebshopKode = "Ab3De5Gh7J";
    s.RegistrerBetaling(1, 16, "Kontant", kr(800));
    s.RegistrerBetaling(1, 20, "Kontant", kr(50));
    QVERIFY(s.RegistrerBon(QString::number(s.state.AktuelBonNr)));
    const auto rows = f.trans();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0]["ART"].toInt(), 99);
    QCOMPARE(rows[0]["VARENUMMER"].toString(), QString("EGV Overførsel"));
    for (const auto &r : rows) {
        QCOMPARE(r["MOMS"].toDouble(), 0.0);
        QCOMPARE(r["MOMSBON"].toInt(), 1);
        if (r["ART"].toInt() == 16 || r["ART"].toInt() == 20)
            QCOMPARE(r["KOSTPRIS"].toDouble(), 2.0);
    }
    QCOMPARE(rows[1]["EKSTRABONTEKST"].toString(), QString());
    QCOMPARE(rows[2]["EKSTRABONTEKST"].toString(), QString("Ab3De5Gh7J"));
}

void TestReceiptStore::linesWithoutHeadAreStillRecorded()
{
    ClockGuard clock;
    Fixture f;
    auto &s = *f.store;
    s.state.AktuelBonNr = 40;
    s.state.DebitorNr = "55";
    s.IndsaetBonLinie(40, LinieType::Vare, 0, 1, kr(30), Money(), "Kop", "1");
    s.RegistrerBetaling(1, 16, "Kontant", kr(30));
    QVERIFY(s.RegistrerBon("40"));
    const auto rows = f.trans();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rowText(rows[0]), QString("99|40|12|2026-12-18 14:30:05|55|||0.00|0.00|0.00|0.00|||0"));
    QCOMPARE(countRows(*f.dm, "BONDETAIL", 40), 0);

    // With neither head nor lines nothing is written.
    QVERIFY(s.RegistrerBon("41"));
    QCOMPARE(f.trans().size(), 3);
}

void TestReceiptStore::cancellationWritesOneMarkerAndOneDrawerRow()
{
    ClockGuard clock;
    Fixture f;
    auto &s = *f.store;
    f.item(1, 10, 0, "A", "1");
    s.RegistrerBetaling(1, 16, "Kontant", kr(10));
    const int nr = s.state.AktuelBonNr;
    QVERIFY(s.AnnullerBon(nr));
    const auto rows = f.trans();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rowText(rows[0]), QString("255|1|12|2026-12-18 14:30:05||Bon Annulleret||0.00|0.00|0.00|0.00|||0"));
    const auto log = readRows(*f.dm, "Select * From LogPengeSkuffe");
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0]["EKSPID"].toString(), QString("12"));
    QCOMPARE(log[0]["EKSPNAVN"].toString(), QString("Søren Ærø"));
    QCOMPARE(log[0]["DATO"].toDateTime(), kNow);
    QCOMPARE(log[0]["LOGTYPE"].toString(), QString("Annullerer Bon :1"));
    QCOMPARE(countRows(*f.dm, "BONDETAIL", nr), 0);
    QCOMPARE(countRows(*f.dm, "BONMASTER", nr), 0);
}

void TestReceiptStore::failedRegistrationRollsBackWhollyAndCanBeRetried()
{
    // The third BONTRANS insert fails: the head and the first line are already written
    // inside the registration's transaction when it does.
    Fixture f([](const QString &path) { installFailingInsert(path, "BONTRANS", 3); });
    auto &s = *f.store;
    f.item(1, 10, 0, "A", "1");
    f.item(2, 20, 0, "B", "2");
    f.item(3, 30, 0, "C", "3");
    s.RegistrerBetaling(1, 16, "Kontant", kr(140));
    s.state.MedMoms = false;
    const int nr = s.state.AktuelBonNr;
    const auto before = f.detail(nr);

    QVERIFY(!s.RegistrerBon(QString::number(nr)));
    QCOMPARE(f.messages, QStringList{"Fejl i registrering af bon"});
    QVERIFY(s.state.BonStartet);
    QCOMPARE(countRows(*f.dm, "BONTRANS", nr), 0);
    QCOMPARE(f.detail(nr), before); // VAT not cleared either
    QCOMPARE(readRows(*f.dm, "Select BONMOMS From BonMaster Where BonNr=:P1", nr)[0]["BONMOMS"].toInt(), 0);

    // The open transaction was ended: the next operations work on a clean slate.
    s.RegistrerBetaling(1, 20, "Kontant", kr(0.5));
    QVERIFY(s.RegistrerBon(QString::number(nr)));
    QCOMPARE(countRows(*f.dm, "BONTRANS", nr), 6);
    QCOMPARE(countRows(*f.dm, "BONDETAIL", nr), 0);
    QCOMPARE(countRows(*f.dm, "BONMASTER", nr), 0);
}

void TestReceiptStore::failedRegistrationStepShowsItsMessage_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("message");
    QTest::newRow("VAT cleared on the lines") << "BONDETAIL" << "UPDATE" << "Fejl";
    QTest::newRow("VAT mark on the head") << "BONMASTER" << "UPDATE" << "Fejl";
    QTest::newRow("head row") << "BONTRANS" << "INSERT" << "Fejl i registrering af bon";
    QTest::newRow("lines deleted") << "BONDETAIL" << "DELETE" << "Fejl under sletning af Bondetail";
    QTest::newRow("head deleted") << "BONMASTER" << "DELETE" << "Fejl under sletning af Bonmaster";
}

void TestReceiptStore::failedRegistrationStepShowsItsMessage()
{
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, message);
    Fixture f([&](const QString &path) { installFailingTrigger(path, table, event, 1); });
    auto &s = *f.store;
    f.item(1, 10, 0, "A", "1");
    f.item(2, 20, 0, "B", "2");
    s.RegistrerBetaling(1, 16, "Kontant", kr(50));
    s.state.MedMoms = false;
    const int nr = s.state.AktuelBonNr;
    const auto before = f.detail(nr);

    QVERIFY(!s.RegistrerBon(QString::number(nr)));
    QCOMPARE(f.messages, QStringList{message});
    QVERIFY(s.state.BonStartet);
    QCOMPARE(countRows(*f.dm, "BONTRANS", nr), 0);
    QCOMPARE(f.detail(nr), before);
    QCOMPARE(countRows(*f.dm, "BONMASTER", nr), 1);

    QVERIFY(s.RegistrerBon(QString::number(nr)));
    QCOMPARE(countRows(*f.dm, "BONTRANS", nr), 4);
    QCOMPARE(countRows(*f.dm, "BONDETAIL", nr), 0);
    QCOMPARE(countRows(*f.dm, "BONMASTER", nr), 0);
}

void TestReceiptStore::fullDiskKeepsTheReceiptOpenAndSaysWhy()
{
    Fixture f;
    auto &s = *f.store;
    f.item(1, 10, 0, "A", "1");
    const int nr = s.state.AktuelBonNr;
    int lines = 1;
    {
        // The disk fills while the receipt is rung up.
        FileSizeLimit full(f.t.path);
        bool failed = false;
        while (!failed && lines < 5000) {
            try {
                f.item(1, 10, 0, QString("Vare %1 ").arg(lines).repeated(7), QString::number(100000 + lines));
                ++lines;
            } catch (const db::DbError &e) {
                failed = true;
                QVERIFY(e.writeFailed());
                QCOMPARE(e.message(), db::DbError::writeFailedText());
                QVERIFY2(e.detail().contains("write"), qPrintable(e.detail()));
            }
        }
        QVERIFY(failed);
        QCOMPARE(f.detail(nr).size(), lines); // the failed line is not half there
        QVERIFY_THROWS_EXCEPTION(db::DbError, s.RegistrerBetaling(1, 16, "Kontant", kr(10.0 * lines)));
        QVERIFY(!s.RegistrerBon(QString::number(nr)));
        QCOMPARE(f.messages, QStringList{"Fejl i registrering af bon\r\n" + db::DbError::writeFailedText()});
        QVERIFY(s.state.BonStartet);
        QCOMPARE(countRows(*f.dm, "BONTRANS", nr), 0);
    }
    // Space again: the receipt is paid and registered once, whole.
    s.RegistrerBetaling(1, 16, "Kontant", kr(10.0 * lines));
    QVERIFY(s.RegistrerBon(QString::number(nr)));
    QCOMPARE(countRows(*f.dm, "BONTRANS", nr), lines + 2);
    QCOMPARE(countRows(*f.dm, "BONDETAIL", nr), 0);
    QCOMPARE(countRows(*f.dm, "BONMASTER", nr), 0);
}

void TestReceiptStore::failedCancellationKeepsTheReceiptOpen()
{
    Fixture f([](const QString &path) { installFailingInsert(path, "LOGPENGESKUFFE", 1); });
    auto &s = *f.store;
    f.item(1, 10, 0, "A", "1");
    const int nr = s.state.AktuelBonNr;
    QVERIFY(!s.AnnullerBon(nr));
    QCOMPARE(f.messages, QStringList{"Fejl annulering af bon"});
    QVERIFY(s.state.BonStartet);
    QCOMPARE(countRows(*f.dm, "BONTRANS", nr), 0);
    QCOMPARE(countRows(*f.dm, "BONDETAIL", nr), 1);
    QCOMPARE(countRows(*f.dm, "BONMASTER", nr), 1);
    QVERIFY(s.AnnullerBon(nr));
    QCOMPARE(countRows(*f.dm, "BONTRANS", nr), 1);
    QCOMPARE(readRows(*f.dm, "Select * From LogPengeSkuffe").size(), 1);
}

void TestReceiptStore::failedHeadLeavesNoReceiptStarted()
{
    Fixture f([](const QString &path) { installFailingInsert(path, "BONMASTER", 1); });
    auto &s = *f.store;
    QVERIFY_THROWS_EXCEPTION(db::DbError, s.StartBon());
    // Lines must not be booked onto a receipt without a head; the number stays used.
    QVERIFY(!s.state.BonStartet);
    QCOMPARE(s.StartBon(), 2);
    QCOMPARE(countRows(*f.dm, "BONMASTER", 2), 1);
    QCOMPARE(countRows(*f.dm, "BONMASTER", 1), 0);
}

void TestReceiptStore::leftReceiptsComeBackWithTheirState()
{
    ClockGuard clock;
    Fixture f;
    auto &s = *f.store;
    // A VAT-free gift card transfer, paid in part, and a plain receipt with a debtor.
    f.item(1, 500, 0, "Gavekort", "9000");
    const int first = s.state.AktuelBonNr;
    s.state.Type = Ekspeditionstype::OverfoerElektroniskGavekort;
    s.state.MedMoms = false;
    s.GemMomsfri();
    s.RegistrerBetaling(1, 16, "Kontant", kr(200));
    s.NulstilSalg();
    f.item(2, 10, 0, "Kop", "1");
    const int second = s.state.AktuelBonNr;
    s.SaetDebitor(QString::number(second), "55");

    ReceiptStore fresh(*f.ctx); // the till started again
    const auto left = fresh.FindUafsluttedeBonner();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[0].BonNr, first);
    QVERIFY(!left[0].Betalt());
    const QString told = left[0].Beskrivelse();
    QVERIFY2(told.contains("Ekspedient: 12 Søren Ærø") && told.contains("18-12-2026 14:30:05") &&
                 told.contains("Total: 500,00") && told.contains("Betalt: Kontant 200,00"),
             qPrintable(told));
    fresh.GenoptagBon(left[0]);
    QCOMPARE(fresh.state.AktuelBonNr, first);
    QVERIFY(fresh.state.BonStartet && fresh.state.BetalingFindes && !fresh.state.MedMoms);
    QCOMPARE(fresh.state.Type, Ekspeditionstype::OverfoerElektroniskGavekort);
    QCOMPARE(fresh.state.EkspNavn, QString("Søren Ærø"));
    fresh.RegistrerBetaling(1, 16, "Kontant", kr(300));
    QVERIFY(fresh.RegistrerBon(QString::number(first)));
    for (const auto &r : f.trans()) {
        QCOMPARE(r["MOMSBON"].toInt(), 1);
        if (r["ART"].toInt() == 99)
            QCOMPARE(r["VARENUMMER"].toString(), QString("EGV Overførsel"));
    }

    fresh.GenoptagBon(fresh.FindUafsluttedeBonner().value(0));
    QCOMPARE(fresh.state.AktuelBonNr, second);
    QCOMPARE(fresh.state.DebitorNr, QString("55"));
    QVERIFY(fresh.state.MedMoms && !fresh.state.BetalingFindes);
    QCOMPARE(fresh.state.Type, Ekspeditionstype::Normal);
}

using ArtBeloeb = QList<QPair<int, double>>; // ART and amount of each line

void TestReceiptStore::whatCountsAsPaid_data()
{
    QTest::addColumn<ArtBeloeb>("lines");
    QTest::addColumn<bool>("paid");
    using L = ArtBeloeb;
    QTest::newRow("nothing paid") << L{{0, 75}} << false;
    QTest::newRow("part paid") << L{{0, 75}, {16, 50}} << false;
    QTest::newRow("exact, in parts") << L{{0, 3 * 49.95}, {16, 100}, {16, 49.85}} << true;
    QTest::newRow("change not yet given") << L{{0, 75}, {16, 100}} << true;
    QTest::newRow("return not paid back") << L{{0, -50}} << false;
    QTest::newRow("return paid back") << L{{0, -50}, {20, 50}} << true;
    QTest::newRow("no lines at all") << L{} << false;
}

void TestReceiptStore::whatCountsAsPaid()
{
    QFETCH(ArtBeloeb, lines);
    QFETCH(bool, paid);
    UafsluttetBon b;
    for (const auto &[art, amount] : lines) {
        BonLinie l;
        l.Art = art;
        l.Salgspris = kr(amount);
        b.Indhold.Linier << l;
    }
    QCOMPARE(b.Betalt(), paid);
}

QTEST_MAIN(TestReceiptStore)
#include "test_receiptstore.moc"
