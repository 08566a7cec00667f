// The driver files without a window: byte layout, answer decoding, and commands through the
// simulator as a separate process.
#include "pointchannel.h"
#include "pointengine.h"
#include "pointpayment.h"
#include "pointfiles.h"
#include "pointlog.h"
#include "pointsale.h"
#include "pointsim.h"
#include "pointterminal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

class TestPointProtocol : public QObject {
    Q_OBJECT
private slots:
    void decodeAnswer_data();
    void decodeAnswer();
    void fieldsAtTheirOffsets();
    void failedReadsAndShortDisplay();
    void namesStayInTheFolder();
    void commandRoundTripAndJournal();
    void keepAliveRestartsTheBound();
    void silentDriverEndsAtTheBound();
    void garbageIsNoValidAnswer();
    void explanationForEachExtendedCode();
    void badScenarioIsRefused();
    void paymentOutcome_data();
    void paymentOutcome();
    void settleBeforeTheNextPayment_data();
    void settleBeforeTheNextPayment();
    void cardNumbersInReceiptText();
    void cardPaymentWithoutAWindow_data();
    void cardPaymentWithoutAWindow();
    void unlockClearsTheMarkOnlyWhenDone_data();
    void unlockClearsTheMarkOnlyWhenDone();
    void clockAndForcedAbortKeys();
    void resultFileLines();
};

static QByteArray field(const QByteArray &b) { return b + QByteArray(qMax<qsizetype>(0, 20 - b.size()), ' '); }

void TestPointProtocol::decodeAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("value");
    QTest::newRow("fill") << QByteArray(20, '\xA5') << Answer::None;
    QTest::newRow("blank") << field("") << Answer::None;
    QTest::newRow("zero") << field("0") << 0;
    QTest::newRow("one padded left") << QByteArray("  1") + QByteArray(17, ' ') << 1;
    QTest::newRow("65") << field("65") << 65;
    QTest::newRow("66") << field("66") << Answer::None;
    QTest::newRow("100") << field("100") << Answer::None;
    QTest::newRow("-1") << field("-1") << Answer::None;
    QTest::newRow("abc") << field("abc") << Answer::None;
    QTest::newRow("digits then garbage") << field("1x") << Answer::None;
    QTest::newRow("undeliverable") << field("2147483647") << Answer::Undeliverable;
    QTest::newRow("past int range") << field("99999999999999999999") << Answer::None;
    QTest::newRow("failure bytes") << QByteArray(20, '\xEE') << Answer::None;
    QTest::newRow("nul past the end") << QByteArray("0") + QByteArray(19, '\0') << 0;
}

void TestPointProtocol::decodeAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, value);
    QCOMPARE(PointFiles::decodeAnswer(bytes), value);
}

static void makeFile(const QString &path, const QByteArray &b)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

void TestPointProtocol::fieldsAtTheirOffsets()
{
    QTemporaryDir dir;
    makeFile(dir.path() + "/KOMM2.P", QByteArray(475, 'x'));
    makeFile(dir.path() + "/DISP2.P", QByteArray(200, ' '));
    PointFiles pf;
    pf.setFolder(dir.path());
    QVERIFY(pf.folder().endsWith('/'));
    QVERIFY(pf.open());
    // A shorter text is padded to its field, a longer one written whole past it.
    QVERIFY(pf.WriteKommPFil("FLX_TRANS_PURCHASE", 20, Komm::TransType, ' '));
    QVERIFY(pf.WriteKommPFil("ABC", 6, Komm::OfflineCode, Komm::Fill));
    QVERIFY(pf.WriteKommPFil("123456789", 3, 0));
    QFile f(dir.path() + "/KOMM2.P");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray img = f.readAll();
    QCOMPARE(img.size(), 475);
    QCOMPARE(img.mid(66, 21), QByteArray("FLX_TRANS_PURCHASE  x"));
    QCOMPARE(img.mid(468, 7), QByteArray("ABC\xA5\xA5\xA5x"));
    QCOMPARE(img.mid(0, 10), QByteArray("123456789x"));
    // Past the end reads as 0 bytes.
    QCOMPARE(pf.LaesKommPFil(470, 10), QByteArray("C\xA5\xA5\xA5x") + QByteArray(5, '\0'));
    QCOMPARE(pf.LaesKommPFil(438, 3), QByteArray("xxx"));
}

void TestPointProtocol::failedReadsAndShortDisplay()
{
    QTemporaryDir dir;
    PointFiles pf;
    pf.setFolder(dir.path());
    QVERIFY(!pf.open()); // no KOMM2.P
    QCOMPARE(pf.LaesKommPFil(23, 20), QByteArray(20, '\xEE'));
    QVERIFY(!pf.WriteKommPFil("0", 1, 44));
    QCOMPARE(pf.SvarAnkommet2(), Answer::None);
    QCOMPARE(pf.LaesDispPFil(0, 200), QByteArray(20, ' '));
    QCOMPARE(pf.displayLines(), QStringList({"", "", "", ""}));

    makeFile(dir.path() + "/KOMM2.P", QByteArray(475, '\xA5'));
    makeFile(dir.path() + "/DISP2.P", QByteArray("  TERMINALEN ER KLAR") + QByteArray(30, ' ') + "AFVENTER KORT\r\n");
    QVERIFY(pf.open());
    QCOMPARE(pf.displayLines(), QStringList({"TERMINALEN ER KLAR", "AFVENTER KORT", "", ""}));
    makeFile(dir.path() + "/DISP2.P", {});
    QCOMPARE(pf.displayLines(), QStringList({"", "", "", ""}));
}

void TestPointProtocol::namesStayInTheFolder()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/P");
    makeFile(dir.path() + "/outside", "keep");
    makeFile(dir.path() + "/P/KOMM2.P", QByteArray(475, '\xA5'));
    makeFile(dir.path() + "/P/TRap.Res", "x");
    PointFiles pf;
    pf.setFolder(dir.path() + "/P/");
    QVERIFY(pf.open());
    QVERIFY(!pf.EraseSingleFile("../outside"));
    QVERIFY(!pf.EraseSingleFile(".."));
    QVERIFY(QFile::exists(dir.path() + "/outside"));
    QVERIFY(pf.EraseSingleFile("TRap.Res"));
    QVERIFY(pf.EraseSingleFile("TRap.Res")); // gone already: true
    QVERIFY(!pf.exists("../outside"));

    // Offset 453 names a result file only when it is 15 digits.
    const QList<QByteArray> refused = {"../../outside00", "00000000000123 ",
                                       QByteArray(15, '\xA5'), "12345678901234x"};
    for (const QByteArray &b : refused) {
        QVERIFY(pf.WriteKommPFil(b, 15, Komm::ResultNumber));
        QCOMPARE(pf.resultNumber(), QString());
    }
    QVERIFY(pf.WriteKommPFil("000000000001234", 15, Komm::ResultNumber));
    QCOMPARE(pf.resultNumber(), QString("000000000001234"));
    QCOMPARE(PointFiles::fifteenDigits(42), QString("000000000000042"));
}

void TestPointProtocol::commandRoundTripAndJournal()
{
    PointSim sim;
    QVERIFY(sim.start("[Init.p]\nanswer 0\n[Init.p#2]\nextended 65538\nanswer 7\n"));
    PointFiles pf;
    pf.setFolder(sim.folder());
    QVERIFY(pf.open());
    PointChannel ch(pf);
    const QByteArray before = sim.komm();
    QVERIFY(ch.sendCommand("Init.p"));
    int answer = -1;
    QCOMPARE(ch.waitPresent(PointWait{}, &answer), PointWaitEnd::Answered);
    QCOMPARE(answer, 0);
    QVERIFY(ch.sendCommand("Init.p"));
    QCOMPARE(ch.waitDecoded(PointWait{}, &answer), PointWaitEnd::Answered);
    QCOMPARE(answer, 7);
    QCOMPARE(pf.LaesKommPFil(Komm::Extended, 20), field("65538"));

    const auto req = sim.requests();
    QCOMPARE(req.size(), 2);
    QByteArray want = before;
    want.replace(Komm::Command, 20, field("Init.p"));
    want.replace(Komm::AnswerCode, 20, QByteArray(20, '\xA5'));
    QCOMPARE(req[0].name, QString("Init.p"));
    QCOMPARE(req[0].image, want);
    QCOMPARE(req[1].image, want);
    // The simulator blanks the command it took.
    QCOMPARE(pf.LaesKommPFil(Komm::Command, 20), QByteArray(20, ' '));
}

void TestPointProtocol::keepAliveRestartsTheBound()
{
    PointSim sim;
    // Three keep-alives 300 ms apart take longer than the 500 ms bound; each one restarts it.
    QVERIFY(sim.start("[TRap.p]\nkeepalive 3 300\nanswer 0\n"));
    PointFiles pf;
    pf.setFolder(sim.folder());
    QVERIFY(pf.open());
    PointChannel ch(pf);
    QVERIFY(ch.sendCommand("TRap.p"));
    PointWait w;
    w.timeoutMs = 500;
    w.keepAlive = true;
    int seen = 0, answer = -1;
    w.onKeepAlive = [&] { ++seen; };
    QCOMPARE(ch.waitDecoded(w, &answer), PointWaitEnd::Answered);
    QCOMPARE(answer, 0);
    QCOMPARE(seen, 3);
    int acks = 0;
    for (const auto &e : sim.journal())
        if (e.kind == "KEEPALIVE-ACK") {
            ++acks;
            QCOMPARE(e.image.mid(Komm::KeepAlive, 1), QByteArray("0"));
        }
    QCOMPARE(acks, 3);
}

void TestPointProtocol::silentDriverEndsAtTheBound()
{
    PointSim sim;
    QVERIFY(sim.start("[Close.p]\n"));
    PointFiles pf;
    pf.setFolder(sim.folder());
    QVERIFY(pf.open());
    PointChannel ch(pf);
    QVERIFY(ch.sendCommand("Close.p"));
    PointWait w;
    w.timeoutMs = 300;
    int answer = -1;
    QElapsedTimer t;
    t.start();
    QCOMPARE(ch.waitPresent(w, &answer), PointWaitEnd::TimedOut);
    QVERIFY(t.elapsed() < 3000);
    bool cancel = true;
    w.cancel = &cancel;
    QCOMPARE(ch.waitDecoded(w, &answer), PointWaitEnd::Cancelled);
}

void TestPointProtocol::garbageIsNoValidAnswer()
{
    PointSim sim;
    QVERIFY(sim.start("[Open.p]\nwrite 23 abc\n[DLLv.p]\nwrite 23 -1\n"));
    PointFiles pf;
    pf.setFolder(sim.folder());
    QVERIFY(pf.open());
    PointChannel ch(pf);
    PointWait w;
    w.timeoutMs = 400;
    int answer = -1;
    QVERIFY(ch.sendCommand("Open.p"));
    // Present, so the open wait ends, with the not-a-valid-answer code.
    QCOMPARE(ch.waitPresent(w, &answer), PointWaitEnd::Answered);
    QCOMPARE(answer, Answer::None);
    QVERIFY(ch.sendCommand("DLLv.p"));
    QCOMPARE(ch.waitDecoded(w, &answer), PointWaitEnd::TimedOut);
    QCOMPARE(answer, Answer::None);
}

void TestPointProtocol::explanationForEachExtendedCode()
{
    const QList<QPair<QByteArray, QStringList>> table = {
        {"65536", {" Ukendt fejl "}},
        {"65537", {" FEJL: Terminalen ikke klar. "}},
        {"65538", {" FEJL: Ingen forbindelse", " ", " Dette kræver en genstart af maskinen for at få forbindelse igen. "}},
        {"65539", {" FEJL: Ingen kvittering "}},
        {"65540", {" FEJL: Software ikke kompatibel "}},
        {"65541", {" FEJL: Ingen licens "}},
        {"12", {}},
    };
    for (const auto &[code, extra] : table) {
        const QStringList l = PointLog::explanationLines(9, field(code));
        QCOMPARE(l[3], QString(" Retur værdi: 9 , ") + QString::fromLatin1(code));
        QCOMPARE(l.mid(4, extra.size()), extra);
        QCOMPARE(l.value(4 + extra.size()), QString(" "));
        QCOMPARE(l.value(5 + extra.size()), QString("For at løse problemet, anbefales følgende fremgangsmåde: "));
        QCOMPARE(l.size(), 3 + 1 + extra.size() + 16);
    }
}

void TestPointProtocol::badScenarioIsRefused()
{
    for (const QByteArray &bad : {QByteArray("[Init.p]\nwrite x 1\n"), QByteArray("[Init.p]\nbogus 1\n"),
                                  QByteArray("answer 0\n"), QByteArray("[driver]\nrunning\n")}) {
        PointSim sim;
        QVERIFY(!sim.start(bad));
        sim.process().waitForFinished(3000);
        QCOMPARE(sim.process().state(), QProcess::NotRunning);
        QCOMPARE(sim.process().exitCode(), 2);
    }
}

QTEST_MAIN(TestPointProtocol)
void TestPointProtocol::paymentOutcome_data()
{
    QTest::addColumn<bool>("approvedByCustomer");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("locked");
    using R = PointResult;
    QTest::newRow("approved") << false << QList<int>{Answer::None, 0} << int(R::Approved) << true;
    QTest::newRow("declined") << true << QList<int>{1} << int(R::Declined) << false;
    QTest::newRow("error before approval") << false << QList<int>{5} << int(R::Waiting) << true;
    QTest::newRow("error after approval") << true << QList<int>{5} << int(R::Unknown) << true;
    QTest::newRow("lost answer") << false << QList<int>{Answer::Undeliverable} << int(R::Unknown) << true;
    // A late answer does not change an outcome already settled.
    QTest::newRow("approval after a decline") << false << QList<int>{1, 0} << int(R::Declined) << false;
}

void TestPointProtocol::paymentOutcome()
{
    QFETCH(bool, approvedByCustomer);
    QFETCH(QList<int>, answers);
    PointEngine e;
    QCOMPARE(e.result(), PointResult::NotSent);
    e.sent();
    if (approvedByCustomer)
        e.customerApproved();
    for (int a : answers)
        e.answer(a);
    QTEST(int(e.result()), "result");
    QTEST(e.keepLocked(), "locked");
    e.lost();
    if (answers.value(0) != 1 && e.result() != PointResult::Approved)
        QCOMPARE(e.result(), PointResult::Unknown); // a driver that dies now leaves it unknown

    // The silence bound: only a change of the driver's bytes restarts it.
    PointEngine s;
    s.sent();
    s.look("a", "d", 1);
    s.look("a", "d", 900);
    QVERIFY(!s.silent(1000, 1000));
    QVERIFY(s.silent(1002, 1000));
    s.look("b", "d", 1500);
    QVERIFY(!s.silent(2400, 1000));
}

void TestPointProtocol::settleBeforeTheNextPayment_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("bonnr");
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("booked");
    QTest::addColumn<int>("settle");
    using S = PointSettle;
    QTest::newRow("free") << false << 42 << 100.0 << 0 << false << int(S::Free);
    QTest::newRow("approved, not booked") << true << 42 << 100.0 << 0 << false << int(S::Approved);
    QTest::newRow("approved and booked") << true << 42 << 100.0 << 0 << true << int(S::AlreadyBooked);
    QTest::newRow("declined") << true << 42 << 100.0 << 1 << false << int(S::Declined);
    QTest::newRow("no answer") << true << 42 << 100.0 << Answer::None << false << int(S::Unknown);
    QTest::newRow("another amount") << true << 42 << 99.0 << 0 << false << int(S::Unknown);
    QTest::newRow("a refund is not a purchase") << true << 42 << -100.0 << 0 << false << int(S::Unknown);
    QTest::newRow("another receipt") << true << 43 << 100.0 << 0 << false << int(S::OtherReceipt);
}

void TestPointProtocol::settleBeforeTheNextPayment()
{
    QFETCH(bool, locked);
    QFETCH(int, bonnr);
    QFETCH(double, amount);
    QFETCH(int, answer);
    QFETCH(bool, booked);
    PointPending p;
    p.locked = locked;
    p.bonNr = 42;
    p.amount = PointPayment::amountField(Money::fromOere(10000));
    p.transType = PointPayment::transType(Money::fromOere(10000));
    p.answer = answer;
    QTEST(int(PointEngine::Settle(p, bonnr, *Money::fromKroner(amount), booked)), "settle");
}

void TestPointProtocol::cardNumbersInReceiptText()
{
    using PointPayment::maskCardNumbers;
    // A card number by its check digit is masked in free text; other long numbers are kept.
    QCOMPARE(maskCardNumbers("KORT 4571 1234 5678 9016 DKK", true), QString("KORT 4571 12XX XXXX 9016 DKK"));
    QCOMPARE(maskCardNumbers("Bon 000000000000031", true), QString("Bon 000000000000031"));
    QCOMPARE(maskCardNumbers("BELOEB DKK 1.234,50", true), QString("BELOEB DKK 1.234,50"));
    // The card data field shorter than its 40 bytes: no fill byte reaches the card type.
    QCOMPARE(PointPayment::cardText(QByteArray("4571XXXXXXXX1234,1") + QByteArray(22, '\xA5')),
             QString("4571XXXXXXXX1234,1"));
    QCOMPARE(PointPayment::TolkKortData(PointPayment::cardText(QByteArray("4571,1") + QByteArray(34, '\xA5'))).KreditkortNrType,
             QString("001"));
}

// What a payment and the terminal show, recorded; the questions are answered as a clerk would,
// and no window opens.
struct Recorder : PointTerminalView, PointSaleView {
    QStringList shown; // status lines and messages, in order
    QList<PointRecovery::When> told;
    QList<PointSaleStep> steps;
    int explained = 0;
    int printed = 0;
    void showWait(const QString &) override {}
    void hideWait() override {}
    void message(const QString &t) override { shown << "MSG " + t; }
    void explain(const QStringList &) override { ++explained; }
    void logChanged() override {}
    void printable() override {}
    void status(const QString &l) override { shown << l; }
    void lamp(PointLamp, const char *) override {}
    void receiptShown(const QStringList &, bool) override {}
    bool askSignature() override { return true; }
    void tellUnfinished(PointRecovery::When w, bool) override { told << w; }
    void cancelAllowed(bool) override {}
    void developerNumber(const QString &) override {}
    void step(PointSaleStep st) override { steps << st; }
};

struct OpenTerminal {
    PointSim sim;
    Recorder rec;
    PointTerminal t;
    bool start(const QByteArray &scenario)
    {
        if (!sim.start("[driver]\nterminal = 1\n" + scenario))
            return false;
        t.view = &rec;
        t.printLog = [this](const QString &) { ++rec.printed; };
        t.settings = [this] { return PointTerminal::Settings{sim.folder(), 2}; };
        t.PointAaben = t.PointAabenFUnc();
        return t.PointAaben;
    }
};

void TestPointProtocol::cardPaymentWithoutAWindow_data()
{
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("fuldfort");
    QTest::addColumn<QByteArray>("mark"); // offset 162 after the payment, before any booking
    QTest::addColumn<int>("told");        // -1: the clerk is not told the card may be charged
    QTest::addColumn<int>("explained");
    const QByteArray approving = "[Sale.p]\ndisplay 1 VENT (ARBEJDER)\nline $result BELOEB DKK $amount\n";
    using R = PointResult;
    using W = PointRecovery::When;
    QTest::newRow("approved") << approving + "answer 0\n" << int(R::Approved) << 0 << QByteArray("1") << -1 << 0;
    QTest::newRow("declined") << QByteArray("[Sale.p]\ndisplay 1 AFVENTER KORT\nanswer 1\n") << int(R::Declined) << 255
                              << QByteArray("0") << -1 << 0;
    QTest::newRow("error after approval") << approving + "answer 5\n" << int(R::Unknown) << 255 << QByteArray("1")
                                          << int(W::ErrorAfterApproval) << 1;
    QTest::newRow("driver dies") << approving + "die\n" << int(R::Unknown) << 1 << QByteArray("1") << int(W::DriverGone)
                                 << 0;
}

void TestPointProtocol::cardPaymentWithoutAWindow()
{
    QFETCH(QByteArray, steps);
    OpenTerminal o;
    QVERIFY(o.start(steps));
    PointSale sale(o.t, o.rec);
    sale.OvfBelob = Money::fromOere(-1250); // a refund: always signed
    sale.BonNr = 31;
    sale.LaesPauseMs = 20;
    sale.StilleGraenseMs = 1500;
    sale.prepare();
    QString why;
    QCOMPARE(sale.mayStart(o.t.ViaFellesFil, &why), PointStart::Go);
    QVERIFY(sale.send(false, false, std::nullopt));
    sale.answerLoop();

    QTEST(int(sale.engine().result()), "result");
    QTEST(sale.EkspFuldfort, "fuldfort");
    QVERIFY(!sale.running());
    QTEST(o.sim.komm().mid(Komm::PaymentFlag, 1), "mark");
    QFETCH(int, told);
    QCOMPARE(o.rec.told, told < 0 ? QList<PointRecovery::When>() : QList<PointRecovery::When>{PointRecovery::When(told)});
    QTEST(o.rec.explained, "explained");
    QCOMPARE(o.rec.steps.contains(PointSaleStep::Abandoned), told == int(PointRecovery::When::DriverGone));
    const auto req = o.sim.requests();
    QCOMPARE(req.size(), 1);
    const QByteArray image = req[0].image;
    QCOMPARE(image.mid(Komm::Amount, Komm::AmountLen), QByteArray("00000000000000001250"));
    QCOMPARE(image.mid(Komm::TransType, 16), QByteArray("FLX_TRANS_REFUND"));
    QCOMPARE(image.mid(Komm::PinFlag, 2), QByteArray("01"));
    QCOMPARE(image.mid(Komm::ReceiptNo, 3), QByteArray("31 "));
    if (sale.EkspFuldfort == 0) {
        QVERIFY(o.rec.shown.contains("EKSPEDITION FULDFØRT (GODKENDT)"));
        QFile log(o.t.LogMappe + "DKLog.Log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("BELOEB DKK -12,50"));
    }
    // A second request is refused while the mark of this one stands.
    QCOMPARE(sale.mayStart(o.t.ViaFellesFil, &why), o.sim.komm().mid(Komm::PaymentFlag, 1) == "1" ? PointStart::Refused
                                                                                                 : PointStart::Go);
}

void TestPointProtocol::unlockClearsTheMarkOnlyWhenDone_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<int>("explained");
    QTest::newRow("carried out") << QByteArray("0") << QByteArray("0") << 0;
    QTest::newRow("nothing to unlock") << QByteArray("1") << QByteArray("0") << 0;
    QTest::newRow("refused") << QByteArray("5") << QByteArray("1") << 1;
}

void TestPointProtocol::unlockClearsTheMarkOnlyWhenDone()
{
    QFETCH(QByteArray, answer);
    OpenTerminal o;
    QVERIFY(o.start("[LaasOp.p]\nanswer " + answer + "\n"));
    QVERIFY(o.t.files().WriteKommPFil("1", 1, Komm::PaymentFlag));
    o.t.runFunction(PointAdminCommand::LaasOp());
    QTEST(o.sim.komm().mid(Komm::PaymentFlag, 1), "mark");
    QTEST(o.rec.explained, "explained");
}

void TestPointProtocol::clockAndForcedAbortKeys()
{
    PointTerminal t;
    Recorder rec;
    PointSale sale(t, rec);
    sale.lTimeOut = 90;
    QCOMPARE(sale.tick(13), 14);
    QVERIFY(!sale.slowPoll());
    QCOMPARE(sale.tick(14), 15);
    QVERIFY(sale.slowPoll()); // after 14 seconds the loop looks less often
    QCOMPARE(sale.tick(89), 0);
    // Four "Q" in a row force the abort; any other key between starts the count again.
    QVERIFY(!sale.keyQ() && !sale.keyQ() && !sale.keyQ());
    sale.otherKey();
    QVERIFY(!sale.keyQ() && !sale.keyQ() && !sale.keyQ());
    QVERIFY(sale.keyQ());
    QVERIFY(!sale.keyQ());
}

void TestPointProtocol::resultFileLines()
{
    // The lines as the log window always showed, logged and printed them.
    QTemporaryDir dir;
    const QString path = dir.filePath("Sale.Res");
    makeFile(path, "KVITTERING\r\r\nBEL\xD8" "B\xA0" "12,50\r\na\rb\n\nlast");
    QStringList lines;
    QVERIFY(PointLog::readResultFile(path, &lines));
    QCOMPARE(lines, QStringList({"KVITTERING", "", "BELØB 12,50", "a", "b", "", "last"}));
    QVERIFY(!PointLog::readResultFile(dir.filePath("none"), &lines));
}

#include "test_pointprotocol.moc"
