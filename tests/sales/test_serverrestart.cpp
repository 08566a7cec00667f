// A database server that goes away and comes back: a server of the test's own, killed with
// SIGKILL and started again under a till that keeps running.
#include "ownfirebird.h"
#include "kroner.h"
#include "receiptstore.h"
#include "salescreen_helpers.h"

#include <QElapsedTimer>
#include <QTest>

class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedLoginIsToldApartFromAServerThatIsDown();
    void saleGoesOnOnceTheServerIsBack();
    void committedLineWhoseAnswerWasLostIsNotWrittenTwice();
    void aSecondTillOnADatabaseIsRefusedAndTwoDatabasesBothSell();
    void startSettlesOnlyThisTillsReceiptsAndAClosedReceiptIsNoSuccess();
    void aHungServerCostsABoundedWaitAndLosesNothing();
    void aLineOnTheSaleScreenWithAHungServerIsToldAndEnteredAgain();
    void theCashKeyWithAHungServerIsToldAndThePaymentTakenOnce();

private:
    OwnFirebird m_fb;
    QString m_dbString;
};


void TestServerRestart::initTestCase()
{
    if (!m_fb.start())
        QSKIP(qPrintable("own Firebird server: " + m_fb.why()));
    m_dbString = m_fb.databaseString("KOLVANI.FDB");
    TDMOffline::CreateSchema(m_dbString, "SYSDBA", m_fb.adminPassword());
}

void TestServerRestart::refusedLoginIsToldApartFromAServerThatIsDown()
{
    TDMOffline dm;
    dm.DataBasePwd = "Forkert";
    QVERIFY(!dm.TestConnection(m_dbString));
    QCOMPARE(dm.LastConnectFailure, db::DbFailure::LoginRefused);
    dm.DataBasePwd = m_fb.offlinePassword();
    QVERIFY(dm.TestConnection(m_dbString));
    m_fb.kill();
    QVERIFY(!dm.TestConnection(m_dbString));
    QCOMPARE(dm.LastConnectFailure, db::DbFailure::ConnectionLost);
    QVERIFY(!dm.LastConnectError.isEmpty()); // the driver's text, for the debug log
    QVERIFY(m_fb.start());
}

void TestServerRestart::saleGoesOnOnceTheServerIsBack()
{
    TDMOffline dm;
    dm.DataBasePwd = m_fb.offlinePassword();
    QVERIFY(dm.TestConnection(m_dbString));
    AppContext ctx(dm);
    ctx.settings.MOMSSATS = 25;
    ctx.clerk = {"7", "Hanne", 1, true};
    ReceiptStore store(ctx);
    QStringList messages;
    store.showMessage = [&](const QString &m) { messages << m; };
    const QString lost = db::DbError::connectionLostText();

    // A routine restart while the till stands at the clerk list: the next statement connects
    // again, and the sale starts without an error.
    QCOMPARE(dm.RunNextBonNr(0), 0);
    dm.trDefault.commit();
    m_fb.kill();
    QVERIFY(m_fb.start());
    store.NulstilSalg();
    const int nr = store.StartBon();
    store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(50), Money(), "Vare en", "100");
    store.IndsaetBonLinie(nr, LinieType::Vare, 0, 2, kr(25), Money(), "Vare to", "200");

    // The server dies under the open receipt: every action says so in Danish, and nothing is
    // half-written.
    m_fb.kill();
    try {
        store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(10), Money(), "Vare tre", "300");
        QFAIL("a line was written without a server");
    } catch (const db::DbError &e) {
        QVERIFY(e.connectionLost());
        QCOMPARE(e.message(), lost);
    }
    QVERIFY(!store.RegistrerBon(QString::number(nr)));
    QCOMPARE(messages.takeLast(), "Fejl i registrering af bon\r\n" + lost);
    QVERIFY(!store.AnnullerBon(nr));
    QCOMPARE(messages.takeLast(), "Fejl annulering af bon\r\n" + lost);
    QVERIFY(store.state.BonStartet);

    // Back again: the failed line is entered once more, paid, and the registration retried.
    QVERIFY(m_fb.start());
    store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(10), Money(), "Vare tre", "300");
    store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", kr(110));
    QVERIFY(store.RegistrerBon(QString::number(nr)));
    QVERIFY(messages.isEmpty());
    QCOMPARE(scalar(dm, "Select Count(*) From BonTrans Where Bonnr=:P1", nr), 1 + 3 + 1);
    QCOMPARE(scalar(dm, "Select Count(*) From BonTrans Where Art=0 And Bonnr=:P1", nr), 3);
    QCOMPARE(scalar(dm, "Select Count(*) From BonDetail Where Bonnr=:P1", nr), 0);
    QCOMPARE(scalar(dm, "Select Count(*) From BonMaster Where Bonnr=:P1", nr), 0);
    // A second attempt after a registration whose answer was lost finds it done.
    store.state.BonStartet = true;
    QVERIFY(store.RegistrerBon(QString::number(nr)));
    QCOMPARE(scalar(dm, "Select Count(*) From BonTrans Where Bonnr=:P1", nr), 5);
}

void TestServerRestart::committedLineWhoseAnswerWasLostIsNotWrittenTwice()
{
    AnswerCutter relay(m_fb.port());
    QVERIFY(relay.port() > 0);
    const QString viaRelay = QStringLiteral("127.0.0.1/%1:").arg(relay.port()) + m_dbString.section(':', 1);
    TDMOffline dm;
    dm.DataBasePwd = m_fb.offlinePassword();
    QVERIFY(dm.TestConnection(viaRelay));
    AppContext ctx(dm);
    ctx.clerk = {"7", "Hanne", 1, true};
    ReceiptStore store(ctx);
    QStringList messages;
    store.showMessage = [&](const QString &m) { messages << m; };
    store.NulstilSalg();
    // The answer to the number and head lost: the receipt goes on with that head and number
    // instead of leaving it behind.
    const int before = dm.RunNextBonNr(0);
    dm.trDefault.commit();
    relay.cutNextCommitAnswer();
    QVERIFY_THROWS_EXCEPTION(db::DbError, store.StartBon());
    QVERIFY(relay.cut());
    relay.setAccepting(true);
    const int nr = store.StartBon();
    QCOMPARE(nr, before + 1);
    QCOMPARE(dm.RunNextBonNr(0), nr);
    dm.trDefault.commit();
    QCOMPARE(scalar(dm, "Select Count(*) From BonMaster Where Bonnr=:P1", nr), 1);
    store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(50), Money(), "Vare en", "100");

    // The second line reaches the server, its answer does not, and the server stays out of reach.
    relay.cutNextCommitAnswer();
    QVERIFY_THROWS_EXCEPTION(db::DbError, store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(25), Money(), "Vare to", "200"));
    QVERIFY(relay.cut());
    // The clerk tries again once the server answers: the line stands once.
    relay.setAccepting(true);
    store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(25), Money(), "Vare to", "200");
    QCOMPARE(scalar(dm, "Select Count(*) From BonDetail Where Bonnr=:P1", nr), 2);
    // A different line after such a loss is written.
    relay.cutNextCommitAnswer();
    QVERIFY_THROWS_EXCEPTION(db::DbError, store.IndsaetBonLinie(nr, LinieType::Vare, 0, 3, kr(5), Money(), "Vare tre", "300"));
    relay.setAccepting(true);
    store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(7), Money(), "Vare fire", "400");
    QCOMPARE(scalar(dm, "Select Count(*) From BonDetail Where Bonnr=:P1", nr), 4);

    // The registration's answer lost: the retry reads first and finds it done.
    relay.cutNextCommitAnswer();
    QVERIFY(!store.RegistrerBon(QString::number(nr)));
    QCOMPARE(messages.value(0), "Fejl i registrering af bon\r\n" + db::DbError::connectionLostText());
    relay.setAccepting(true);
    QCOMPARE(scalar(dm, "Select Count(*) From BonDetail Where Bonnr=:P1", nr), 0);
    QVERIFY(store.RegistrerBon(QString::number(nr)));
    QCOMPARE(scalar(dm, "Select Count(*) From BonTrans Where Bonnr=:P1", nr), 1 + 4);

    // So is a cancellation: one marker row and one drawer row, however often it is tried.
    store.NulstilSalg();
    const int annulleret = store.StartBon();
    store.IndsaetBonLinie(annulleret, LinieType::Vare, 0, 1, kr(50), Money(), "Vare en", "100");
    relay.cutNextCommitAnswer();
    QVERIFY(!store.AnnullerBon(annulleret));
    relay.setAccepting(true);
    QVERIFY(store.AnnullerBon(annulleret));
    QCOMPARE(scalar(dm, "Select Count(*) From BonTrans Where Bonnr=:P1", annulleret), 1);
    QCOMPARE(scalar(dm, "Select Count(*) From LogPengeSkuffe Where LogType='Annullerer Bon :' || :P1", annulleret), 1);
}

namespace {
struct Till {
    TDMOffline dm;
    AppContext ctx{dm};
    ReceiptStore store{ctx};
    QStringList messages;
    Till(const QString &dbString, const QString &pwd)
    {
        dm.DataBasePwd = pwd;
        ctx.settings.MOMSSATS = 25;
        ctx.clerk = {"7", "Hanne", 1, true};
        store.showMessage = [this](const QString &m) { messages << m; };
        if (!dm.TestConnection(dbString))
            qFatal("no connection to %s", qPrintable(dbString));
    }
    int sell(double amount)
    {
        store.NulstilSalg();
        const int nr = store.StartBon();
        store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(amount), Money(), "Vare", "100");
        store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", kr(amount));
        return store.RegistrerBon(QString::number(nr)) ? nr : 0;
    }
};
const TDMOffline::KasseIdentitet kKasseA{"kasse-a", "/etc/kolvani-a", {}};
const TDMOffline::KasseIdentitet kKasseB{"kasse-b", "/etc/kolvani-b", {}};
}

void TestServerRestart::aSecondTillOnADatabaseIsRefusedAndTwoDatabasesBothSell()
{
    const QString other = m_fb.databaseString("KASSE_B.FDB");
    TDMOffline::CreateSchema(other, "SYSDBA", m_fb.adminPassword());
    const QString shared = m_fb.databaseString("DELT.FDB");
    TDMOffline::CreateSchema(shared, "SYSDBA", m_fb.adminPassword());

    Till a(shared, m_fb.offlinePassword());
    const auto first = a.dm.KraevDatabase(kKasseA, false);
    QVERIFY(first.Ok);
    QCOMPARE(a.dm.KasseEjerNr, 1);
    QVERIFY(a.dm.KraevDatabase(kKasseA, false).Ok); // the same till again

    // B on A's database: refused with A named, and nothing of B's is written.
    Till b(shared, m_fb.offlinePassword());
    const auto refused = b.dm.KraevDatabase(kKasseB, false);
    QVERIFY(!refused.Ok);
    QCOMPARE(refused.Ejer.Maskine, kKasseA.Maskine);
    QCOMPARE(refused.Ejer.Mappe, kKasseA.Mappe);
    QCOMPARE(b.dm.KasseEjerNr, 0);
    db::Query owner(a.dm.Database1, &a.dm.trDefault, "Select MASKINE, OVERTAGELSE From KASSEEJER");
    a.dm.trDefault.startIfInactive();
    owner.open();
    QCOMPARE(owner.field(0).asString(), kKasseA.Maskine);
    QCOMPARE(owner.field(1).asInteger(), 1);
    owner.close();
    a.dm.trDefault.commit();

    // On a database of its own B sells beside A, on the same server, interleaved.
    Till b2(other, m_fb.offlinePassword());
    QVERIFY(b2.dm.KraevDatabase(kKasseB, false).Ok);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(a.sell(100 + i), i + 1);
        QCOMPARE(b2.sell(200 + i), i + 1);
    }
    QCOMPARE(scalar(a.dm, "Select Count(*) From BonTrans Where Art=99 And Bonnr>=:P1", 1), 3);
    QCOMPARE(scalar(b2.dm, "Select Sum(SalgsPris) From BonTrans Where Art=0 And Bonnr>=:P1", 1), 603);
    QVERIFY(a.messages.isEmpty() && b2.messages.isEmpty());

    // Moved on purpose, the database is B's, and A is refused from then on.
    const auto moved = b.dm.KraevDatabase(kKasseB, true);
    QVERIFY(moved.Ok && moved.Overtaget);
    QCOMPARE(moved.Ejer.Maskine, kKasseA.Maskine);
    QCOMPARE(b.dm.KasseEjerNr, 2);
    QVERIFY(!a.dm.KraevDatabase(kKasseA, false).Ok);
}

void TestServerRestart::startSettlesOnlyThisTillsReceiptsAndAClosedReceiptIsNoSuccess()
{
    const QString file = m_fb.databaseString("AFSLUT.FDB");
    TDMOffline::CreateSchema(file, "SYSDBA", m_fb.adminPassword());
    Till gammel(file, m_fb.offlinePassword());
    QVERIFY(gammel.dm.KraevDatabase(kKasseA, false).Ok);
    gammel.store.NulstilSalg();
    const int hans = gammel.store.StartBon();
    gammel.store.IndsaetBonLinie(hans, LinieType::Vare, 0, 3, kr(100), Money(), "Vare", "100");

    // The database moved to this till: the receipt the other till has open is not offered.
    Till ny(file, m_fb.offlinePassword());
    QVERIFY(ny.dm.KraevDatabase(kKasseB, true).Ok);
    QVERIFY(ny.store.FindUafsluttedeBonner().isEmpty());
    ny.store.NulstilSalg();
    const int egen = ny.store.StartBon();
    ny.store.IndsaetBonLinie(egen, LinieType::Vare, 0, 1, kr(10), Money(), "Vare", "100");
    const auto left = ny.store.FindUafsluttedeBonner();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].BonNr, egen);

    // The receipt is cancelled behind the other till's back; its payment and registration
    // after that do not report success, and the payment line is kept.
    QVERIFY(ny.store.AnnullerBon(hans));
    gammel.store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", kr(300));
    QVERIFY(!gammel.store.RegistrerBon(QString::number(hans)));
    QVERIFY(gammel.messages.value(0).startsWith("Fejl i registrering af bon\r\nBon nr. " + QString::number(hans) +
                                                " er allerede annulleret"));
    QVERIFY(gammel.store.state.BonStartet);
    QCOMPARE(scalar(ny.dm, "Select Count(*) From BonDetail Where Bonnr=:P1", hans), 1);
    QCOMPARE(scalar(ny.dm, "Select Count(*) From BonTrans Where Art=99 And Bonnr=:P1", hans), 0);
}

void TestServerRestart::aHungServerCostsABoundedWaitAndLosesNothing()
{
    Till t(m_dbString, m_fb.offlinePassword());
    t.dm.Database1.setTimeouts(1000, 1000);
    const QString lost = db::DbError::connectionLostText();
    t.store.NulstilSalg();
    const int nr = t.store.StartBon();
    t.store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(50), Money(), "Vare en", "100");

    // The bound is a second; ten is a hang.
    const auto bounded = [](auto &&fn) {
        QElapsedTimer clock;
        clock.start();
        fn();
        return clock.elapsed() < 10000;
    };
    m_fb.pause();
    // A line on a hung server: cut off, told as a lost connection.
    QVERIFY(bounded([&] {
        try {
            t.store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(10), Money(), "Vare to", "200");
            QFAIL("a line was written on a hung server");
        } catch (const db::DbError &e) {
            QVERIFY2(e.connectionLost(), qPrintable(e.detail()));
            QCOMPARE(e.message(), lost);
        }
    }));
    QVERIFY(!t.dm.Database1.connected());
    // The registration too, and a new connection on the hung server is told apart.
    QVERIFY(bounded([&] { QVERIFY(!t.store.RegistrerBon(QString::number(nr))); }));
    QCOMPARE(t.messages.takeLast(), "Fejl i registrering af bon\r\n" + lost);
    TDMOffline other;
    other.DataBasePwd = m_fb.offlinePassword();
    other.Database1.setTimeouts(1000, 1000);
    QVERIFY(bounded([&] { QVERIFY(!other.TestConnection(m_dbString)); }));
    QCOMPARE(other.LastConnectFailure, db::DbFailure::ConnectionLost);
    QVERIFY(other.LastConnectNoAnswer);

    m_fb.resume();
    // Back: the line is entered again and the receipt registers whole, once.
    t.store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, kr(10), Money(), "Vare to", "200");
    t.store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, "Kontant", kr(60));
    QVERIFY(t.store.RegistrerBon(QString::number(nr)));
    QCOMPARE(scalar(t.dm, "Select Count(*) From BonTrans Where Bonnr=:P1", nr), 1 + 2 + 1);
    QCOMPARE(scalar(t.dm, "Select Count(*) From BonDetail Where Bonnr=:P1", nr), 0);
}

void TestServerRestart::aLineOnTheSaleScreenWithAHungServerIsToldAndEnteredAgain()
{
    SaleFixture f;
    f.dm->DataBasePwd = m_fb.offlinePassword();
    f.dm->Database1.setTimeouts(1000, 1000);
    QVERIFY(f.dm->TestConnection(m_dbString));
    Screen s(f);
    s.line("4711", "Bog", "20", "1");
    const int nr = f.store.state.AktuelBonNr;
    QVERIFY(nr > 0);

    m_fb.pause();
    ModalHandler h;
    QString text;
    h.arm(clicking("OK", &text));
    QElapsedTimer clock;
    clock.start();
    s.line("4712", "Pen", "30", "2");
    QVERIFY(h.done());
    QVERIFY(clock.elapsed() < 10000);
    m_fb.resume();
    QCOMPARE(text, db::DbError::connectionLostText());
    // The entry stays in the fields, so Enter once more books it, once.
    QCOMPARE(s.w.edVaretekst->text(), QString("Pen"));
    pressEnter(s.w.edtAntal);
    s.settle();
    QCOMPARE(scalar(*f.dm, "Select Count(*) From BonDetail Where Bonnr=:P1", nr), 2);
    QCOMPARE(s.gridRow(1), (QStringList{"Pen", "2,00", "60,00", s.gridRow(1).value(3), "1"}));
    QCOMPARE(s.w.lbltotal->text(), QString("80,00"));
}

void TestServerRestart::theCashKeyWithAHungServerIsToldAndThePaymentTakenOnce()
{
    SaleFixture f;
    f.dm->DataBasePwd = m_fb.offlinePassword();
    f.dm->Database1.setTimeouts(1000, 1000);
    QVERIFY(f.dm->TestConnection(m_dbString));
    Screen s(f);
    s.line("4711", "Krus", "50", "2");
    const int nr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr); // to payment
    s.settle();
    typeInto(s.w.edtModtaget, "100");

    // The server hangs as the clerk chooses cash: told within the bound, and the payment asked
    // for again; cash once more, with the server back, registers the receipt with one payment.
    ModalHandler h;
    QString told;
    qint64 waited = 0;
    QElapsedTimer clock;
    h.armSequence({[&](QWidget *w) {
                       m_fb.pause();
                       clock.start();
                       clickButtonLater("Kontant [&1]")(w);
                   },
                   [&](QWidget *w) {
                       waited = clock.elapsed();
                       told = dialogText(w);
                       m_fb.resume();
                       clickButtonLater("OK")(w);
                   },
                   clickButtonLater("Kontant [&1]")});
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    m_fb.resume();
    QVERIFY(waited < 10000);
    QCOMPARE(told, db::DbError::connectionLostText());
    QVERIFY(!s.w.isVisible());
    QVERIFY(!f.store.state.BonStartet);
    QCOMPARE(scalar(*f.dm, "Select Count(*) From BonTrans Where Art=16 And Bonnr=:P1", nr), 1);
    QCOMPARE(scalar(*f.dm, "Select Count(*) From BonTrans Where Art=0 And Bonnr=:P1", nr), 1);
    QCOMPARE(scalar(*f.dm, "Select Count(*) From BonDetail Where Bonnr=:P1", nr), 0);
}

QTEST_MAIN(TestServerRestart)
#include "test_serverrestart.moc"
