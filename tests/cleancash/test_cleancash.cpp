// The control unit: the arguments and texts of its interface, the simulated unit loaded as the
// till loads it, and whole sales through the sale screen with the unit's journal and the
// CLEANCASH rows compared exactly.
#include "ccfixture.h"
#include "ufrmBonDirekte2.h"
#include "ufrmBetvej.h"
#include "ufrmInfoOK.h"
#include "ufrmTestCleanCash.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>

namespace {
// The sale screen with its own receipt printout, both wired to the unit as the program wires them.
struct Till {
    CCFixture &f;
    Screen s;
    TfrmBonDirekte bon;
    explicit Till(CCFixture &fx) : f(fx), s(fx), bon(fx.ctx)
    {
        s.w.BonDirekte = &bon;
        f.reg.Attach(s.w, bon);
    }
    // One line of 100,00 paid exactly in cash.
    int sell(ModalHandler &h)
    {
        s.line("4711", "Krus", "100,00", "1");
        const int bonnr = f.store.state.AktuelBonNr;
        if (!bonnr)
            return 0;
        pressEnter(s.w.edtVarenr);
        s.settle();
        h.arm(clickButtonLater("Kontant [&1]"));
        pressEnter(s.w.edtModtaget);
        return bonnr;
    }
};

QString send(int bonnr, int type, const QString &total = "100,00", const QString &vat = "25,00;20,00")
{
    return QString("SendReceipt 202603141030|%1|%2|%3|0,00|%4|0,00;0,00|0,00;0,00|0,00;0,00 = 0")
        .arg(bonnr).arg(type).arg(total, vat);
}
}

class TestCleanCash : public QObject {
    Q_OBJECT
private slots:
    void receiptArguments_data();
    void receiptArguments();
    void resultTexts();
    void everyKeyOfTheSectionReachesTheDriver();
    void simulatedUnitKeepsOrderChecksArgumentsAndRemembers();
    void aCleanDay();
    void failingRegistrations_data();
    void failingRegistrations();
    void unitNotReadyRefusesTheSale();
    void unitNotReadyAtTheRegistrationPrintsError();
    void aTotalNoTillCanHaveIsNotSent();
    void lookupReprintIsARegisteredCopy();
    void conformanceCheck_data();
    void conformanceCheck();
    void unavailableLibraryAndEmptyFlowSayWhyAtStart_data();
    void unavailableLibraryAndEmptyFlowSayWhyAtStart();
    void aSlowUnitIsWaitedForBoundedly();
    void aSlowUnitRegistersEachReceiptOnce_data();
    void aSlowUnitRegistersEachReceiptOnce();
    void testConsoleButtons();
};

void TestCleanCash::receiptArguments_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("medMoms");
    QTest::addColumn<QStringList>("want"); // receiptType, receiptTotal, negativeTotal, vat1
    QTest::newRow("100 at 25 %") << 100.0 << 0 << true << QStringList{"0", "100,00", "0,00", "25,00;20,00"};
    QTest::newRow("refund") << -50.0 << 0 << true << QStringList{"0", "-50,00", "50,00", "25,00;-10,00"};
    QTest::newRow("zero") << 0.0 << 0 << true << QStringList{"0", "0,00", "0,00", "25,00;0,00"};
    QTest::newRow("rounds to zero") << -0.004 << 0 << true << QStringList{"0", "0,00", "0,00", "25,00;0,00"};
    QTest::newRow("VAT-free") << 100.0 << 0 << false << QStringList{"0", "100,00", "0,00", "25,00;0,00"};
    QTest::newRow("copy") << 1234.5 << 1 << true << QStringList{"1", "1234,50", "0,00", "25,00;246,90"};
    QTest::newRow("cancelled") << 10.0 << 2 << true << QStringList{"0", "10,00", "0,00", "25,00;2,00"};
    // Where rounding could differ: the unit gets the strings it always got.
    QTest::newRow("currency total with fractions of an øre") << 245.9589 << 0 << true
                                                              << QStringList{"0", "245,96", "0,00", "25,00;49,19"};
    QTest::newRow("half an øre of a return") << -2.675 << 0 << true << QStringList{"0", "-2,68", "2,68", "25,00;-0,54"};
    QTest::newRow("VAT below an øre") << 0.03 << 0 << true << QStringList{"0", "0,03", "0,00", "25,00;0,01"};
    QTest::newRow("VAT of a return below an øre") << -0.03 << 0 << true << QStringList{"0", "-0,03", "0,03", "25,00;-0,01"};
    QTest::newRow("many lines' total") << 1234567.89 << 0 << true
                                       << QStringList{"0", "1234567,89", "0,00", "25,00;246913,58"};
}

void TestCleanCash::receiptArguments()
{
    QFETCH(double, total);
    QFETCH(int, kind);
    QFETCH(bool, medMoms);
    QFETCH(QStringList, want);
    const auto r = CleanCashReceipt::Build(QDateTime(QDate(2026, 1, 2), QTime(7, 5, 59)), 42, kind, *Money::fromKroner(total), 25, medMoms);
    QCOMPARE(r.dateTime, QString("202601020705"));
    QCOMPARE(r.receiptId, QString("42"));
    QCOMPARE((QStringList{QString::number(r.receiptType), r.receiptTotal, r.negativeTotal, r.vat1}), want);
    QCOMPARE((QStringList{r.vat2, r.vat3, r.vat4}), (QStringList{"0,00;0,00", "0,00;0,00", "0,00;0,00"}));
}

void TestCleanCash::everyKeyOfTheSectionReachesTheDriver()
{
    CCFixture f;
    IniFile &ini = f.ctx.KolvaniOffLineIni;
    ini.writeString("CleanCash", "Reg.number", "1234567890");
    ini.writeString("CleanCash", "VendorBaud", "115200");
    ini.writeString("CleanCash", "SimJournal", "unit/j.jsonl");
    ini.writeInteger("CleanCash", "Timeout", 7);
    const CleanCashDriverOptions o = CleanCashOptions(f.ctx);
    const QString folder = QDir(f.ctx.ConfigFolder).absolutePath();
    QCOMPARE(o.timeoutMs, 7000);
    QCOMPARE(o.settings.split('\n', Qt::SkipEmptyParts),
             (QStringList{"ConfigFolder=" + folder, "Reg.number=1234567890", "VendorBaud=115200", "Timeout=7",
                          "Journal=" + folder + "/unit/j.jsonl", "Scenario="}));
}

void TestCleanCash::resultTexts()
{
    const QStringList want = {"  Unknown error",  "  Illegal action",    "  Failure ",         "  Port busy",
                              "  Invalid Port",   "  Null Parameter",    "  Invalid Parameter", "  Licens Exceeded",
                              "  Not CleanCash",  "  Not Supported",     "  Unknown error"};
    for (int c = 0; c <= 10; ++c)
        QCOMPARE(CleanCash::ResultText(c), want[c]);
    QCOMPARE(CleanCash::StatusText(1), QString("  CleanCash Closed"));
    QCOMPARE(CleanCash::StatusText(2), QString("  Failure "));
    QCOMPARE(CleanCash::StatusText(3), QString("  Unknown error"));
    QCOMPARE(CleanCashRegistration::ConnectionString("COM31", "9600", "DTR", ""), QString("COM31:9600,DTR"));
    QCOMPARE(CleanCashRegistration::ConnectionString("COM2", "19200", "RTS", "8N1"), QString("COM2:19200,RTS,8N1"));
}

void TestCleanCash::simulatedUnitKeepsOrderChecksArgumentsAndRemembers()
{
    CCFixture f;
    TCommunication &u = f.unit;
    QCOMPARE(u.StartReceipt(), 1);           // not open
    QCOMPARE(u.Open("LPT1:9600,DTR"), 4);
    QCOMPARE(u.Open("COM31:9601,DTR"), 6);
    QCOMPARE(u.LastExtendedError(), 1);
    QCOMPARE(u.Open("COM31:9600,DTR"), 0);
    QCOMPARE(u.connectionString(), QString("COM31:9600,DTR"));
    QCOMPARE(u.RegisterPos("123456789", "3"), 6);
    QCOMPARE(u.LastExtendedError(), 1);
    QCOMPARE(u.RegisterPos("1234567890", "3"), 0);
    QCOMPARE(u.SendReceipt("202603141030", "7", 0, "10,00", "0,00", "25,00;2,00", "0,00;0,00", "0,00;0,00", "0,00;0,00"), 1);
    // Each argument in turn with a wrong format, at its position.
    const QStringList good = {"202603141030", "7", "0", "10,00", "0,00", "25,00;2,00", "0,00;0,00", "0,00;0,00", "0,00;0,00"};
    const QStringList bad = {"202613141030", "7a", "2", "-0,00", "-1,00", "25;2,00", "0,00", "0,00;1.000,00", "0,00;-0,00"};
    for (int i = 0; i < 9; ++i) {
        QStringList a = good;
        a[i] = bad[i];
        QCOMPARE(u.StartReceipt(), 0);
        QCOMPARE(u.SendReceipt(a[0], a[1], a[2].toInt(), a[3], a[4], a[5], a[6], a[7], a[8]), 6);
        QCOMPARE(u.LastExtendedError(), i + 1);
    }
    QCOMPARE(u.StartReceipt(), 0);
    QCOMPARE(u.SendReceipt(good[0], good[1], 0, good[3], good[4], good[5], good[6], good[7], good[8]), 0);
    const QString code = u.LastControlCode();
    QVERIFY2(QRegularExpression("^00000001-[0-9A-F]{40}$").match(code).hasMatch(), qPrintable(code));
    QCOMPARE(u.SendReceipt(good[0], good[1], 0, good[3], good[4], good[5], good[6], good[7], good[8]), 1); // one send per start
    QCOMPARE(u.UnitId(), QString("CCSIM0000000001"));
    QCOMPARE(u.Close(), 0);
    QCOMPARE(f.journal().mid(0, 5), (QStringList{"StartReceipt = 1", "Open LPT1:9600,DTR = 4", "Open COM31:9601,DTR = 6",
                                                 "Open COM31:9600,DTR = 0", "RegisterPos 123456789|3 = 6"}));
    QCOMPARE(f.journal().last(), QString("Close = 0"));
    QCOMPARE(f.controlCodes(), QStringList{code});

    // A restart on the same journal goes on counting; the same data gives another code.
    TCommunication again([&f] { return CleanCashOptions(f.ctx); });
    QCOMPARE(again.Open("COM31:9600,DTR"), 0);
    QCOMPARE(again.RegisterPos("1234567890", "3"), 0);
    QCOMPARE(again.StartReceipt(), 0);
    QCOMPARE(again.SendReceipt(good[0], good[1], 0, good[3], good[4], good[5], good[6], good[7], good[8]), 0);
    QVERIFY(again.LastControlCode().startsWith("00000002-"));
    QVERIFY(again.LastControlCode().mid(9) != code.mid(9));

    // A licence limit and a busy port from the scenario. The limit counts registrations: an
    // answer the scenario forced registered nothing.
    f.scenario(R"({"faults": [{"op": "SendReceipt", "result": 0, "times": 1}]})");
    QCOMPARE(again.StartReceipt(), 0);
    QCOMPARE(again.SendReceipt(good[0], "8", 0, good[3], good[4], good[5], good[6], good[7], good[8]), 0);
    f.scenario(R"({"licenceLimit": 3})");
    QCOMPARE(again.StartReceipt(), 0);
    TCommunication third([&f] { return CleanCashOptions(f.ctx); });
    QCOMPARE(third.Open("COM31:9600,DTR"), 0);
    QCOMPARE(third.RegisterPos("1234567890", "3"), 0);
    QCOMPARE(third.StartReceipt(), 0); // two registrations on the journal, not three
    // The unit's own record of its last registration, read back by a new run.
    const std::optional<CleanCashLastRegistration> last = third.LastRegistration();
    QVERIFY(last);
    QCOMPARE(last->receiptId, good[1]);
    QCOMPARE(last->receiptType, 0);
    QCOMPARE(last->controlCode, again.LastControlCode());
    QCOMPARE(third.Close(), 0);
    f.scenario(R"({"licenceLimit": 2, "busyPorts": ["COM32"]})");
    QCOMPARE(again.StartReceipt(), 7);
    QCOMPARE(again.Close(), 0);
    QCOMPARE(again.Open("COM32:9600,DTR"), 3);
}

void TestCleanCash::aCleanDay()
{
    CCFixture f;
    f.ctx.settings.UdskrivDobbeltBon = true;
    f.reg.Open();
    QVERIFY(f.ctx.CC_Ready);
    ModalHandler h;
    int bonnr = 0;
    {
        Till t(f);
        bonnr = t.sell(h);
        QTRY_VERIFY(!t.s.w.isVisible());
        QCOMPARE(t.s.w.result(), 1);
    }
    // A cancelled receipt, printed, is registered as a receipt after its own check (Escape cancels).
    f.ctx.settings.UdskrivAnnuleretBon = true;
    int cancelled = 0;
    {
        Till t(f);
        t.s.line("4712", "Fad", "50,00", "1");
        cancelled = f.store.state.AktuelBonNr;
        h.arm(clickButtonLater("Godkend"));
        QTest::keyClick(t.s.w.edtVarenr, Qt::Key_Escape);
        QTRY_VERIFY(!t.s.w.isVisible());
    }
    f.reg.Close();
    QCOMPARE(f.messages, QStringList());
    const QStringList codes = f.controlCodes();
    QCOMPARE(codes.size(), 3);
    // The unit is checked before the first line and again before each registration.
    QCOMPARE(f.journal(), (QStringList{"Open COM31:9600,DTR = 0", "RegisterPos 1234567890|3 = 0", "CheckStatus = 0",
                                       "CheckStatus = 0", "CheckStatus = 0", "StartReceipt = 0", send(bonnr, 0),
                                       "CheckStatus = 0", "StartReceipt = 0", send(bonnr, 1), "CheckStatus = 0",
                                       "CheckStatus = 0", "StartReceipt = 0",
                                       send(cancelled, 0, "50,00", "25,00;10,00"), "Close = 0"}));
    QCOMPARE(f.ccRows(), (QStringList{"100 0 CleanCash Ready", "100 0 CleanCash Ready",
                                      QString("1 %1 %2").arg(bonnr).arg(codes[0]),
                                      QString("2 %1 %2").arg(bonnr).arg(codes[1]), "100 0 CleanCash Ready",
                                      QString("1 %1 %2").arg(cancelled).arg(codes[2]), "101 0 CleanCash Closed"}));
    // Each printout marked once it has gone to the printer (the cancelled one is no receipt).
    QCOMPARE(f.ccRows(true).filter(QRegularExpression("^1[01] ")),
             (QStringList{QString("10 %1 Bon udskrevet").arg(bonnr), QString("11 %1 Kopi udskrevet").arg(bonnr)}));
    const QString check = "Vent. Kontrollerer CleanCash modul...", start = "Starting on CleanCash receipt";
    QCOMPARE(f.waits.shown, (QStringList{"Vent. Aktiverer CleanCash.. .. ..", check, start, start, check, start,
                                        "Vent. Lukker CleanCash.. .. .."}));
    QVERIFY(!f.vent.isVisible());
    QCOMPARE(f.ctx.CC_UnitID, QString("CCSIM0000000001"));
    // Receipt, drawer, copy: each with its own control code and the unit.
    QCOMPARE(f.mem->jobs.size(), 4);
    for (int j : {0, 2, 3}) {
        const QByteArray &b = f.mem->jobs[j].bytes;
        const QString code = codes[j == 0 ? 0 : j - 1];
        QVERIFY(b.contains(code.left(40).toLatin1() + "\r\n"));
        QVERIFY(b.contains(code.mid(40).toLatin1() + "\r\n"));
        QVERIFY(b.contains("Kontrolenhed:") && b.contains("CCSIM0000000001"));
    }
    QCOMPARE(f.rows("Select * From BonTrans Where Art=99").size(), 1);
}

void TestCleanCash::failingRegistrations_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("codesSent");
    const QString send2 = "FEJL (2)!   Resultcode: 2  Failure ";
    const QString start2 = "FEJL (1)!   Resultcode: 2  Failure ";
    QTest::newRow("fails twice, then succeeds")
        << QByteArray(R"({"faults": [{"op": "SendReceipt", "result": 2, "times": 2}]})") << QStringList{send2, send2} << 1;
    QTest::newRow("always fails")
        << QByteArray(R"({"faults": [{"op": "StartReceipt", "result": 2}]})") << QStringList{start2, start2, start2} << 0;
    QTest::newRow("raises an error mid-receipt")
        << QByteArray(R"({"faults": [{"op": "SendReceipt", "raise": "Forbindelsen til enheden er afbrudt", "times": 1}]})")
        << QStringList{"FEJL (2)!   Forbindelsen til enheden er afbrudt"} << 1;
    const QString longText = "Enheden svarede: " + QString(250, 'x');
    QTest::newRow("a long error, cut in its row")
        << (R"({"faults": [{"op": "StartReceipt", "raise": ")" + longText.toUtf8() + R"(", "times": 1}]})")
        << QStringList{"FEJL (1)!   " + longText} << 1;
    // The unit took the receipt but its code could not be read: read again, never sent twice.
    QTest::newRow("control code not read once")
        << QByteArray(R"({"faults": [{"op": "LastControlCode", "raise": "Kontrolkoden kunne ikke læses", "times": 1}]})")
        << QStringList{"FEJL (2)!   Kontrolkoden kunne ikke læses"} << 1;
    QTest::newRow("invalid parameter")
        << QByteArray(R"({"faults": [{"op": "SendReceipt", "result": 6, "extendedError": 4}]})")
        << QStringList{"FEJL (2)!   Resultcode: 6  Invalid Parameter\r\n  Parameter: 4"} << 0;
}

void TestCleanCash::failingRegistrations()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, messages);
    QFETCH(int, codesSent);
    CCFixture f;
    f.reg.Open();
    f.scenario(scenario);
    ModalHandler h;
    int bonnr = 0;
    {
        Till t(f);
        bonnr = t.sell(h);
        QTRY_VERIFY(!t.s.w.isVisible());
    }
    QStringList want = messages;
    if (messages.size() == 1 && codesSent == 0)
        want = {messages[0], messages[0], messages[0]};
    QCOMPARE(f.messages, want);
    // Every failure is a 255 row with the message behind its prefix; a success an ART 1 row.
    QStringList rows = f.ccRows().mid(2);
    QCOMPARE(rows.size(), want.size() + codesSent);
    QCOMPARE(f.controlCodes().size(), codesSent); // each receipt sent to the unit once at most
    for (int i = 0; i < want.size(); ++i) {
        const QString prefix = want[i].startsWith("FEJL (1)") ? "Start Receipt - Fejl " : "Send Receipt - Fejl ";
        QCOMPARE(rows[i], "255 0 " + (prefix + want[i]).left(200));
    }
    const QByteArray printed = f.mem->jobs.value(0).bytes;
    if (codesSent) {
        QCOMPARE(rows.last(), QString("1 %1 %2").arg(bonnr).arg(f.controlCodes().last()));
        QVERIFY(printed.contains(f.controlCodes().last().left(40).toLatin1()));
    } else {
        QVERIFY(printed.contains("ERROR!!!"));
    }
    // Registered either way, and the next receipt's check decides whether selling goes on.
    QCOMPARE(f.rows("Select * From BonTrans Where Art=99").size(), 1);
    QVERIFY(f.ctx.CC_Ready);
    QVERIFY(!f.vent.isVisible());
}

void TestCleanCash::unitNotReadyRefusesTheSale()
{
    CCFixture f;
    f.reg.showMessage = nullptr; // the real message box
    f.reg.Open();
    f.scenario(R"({"faults": [{"op": "CheckStatus", "result": 2}]})");
    ModalHandler h;
    QString message, info1, info2;
    h.armSequence({[&](QWidget *w) {
                       message = dialogText(w);
                       clickButtonLater("OK")(w);
                   },
                   [&](QWidget *w) {
                       auto *box = qobject_cast<TfrmInfoOK *>(w);
                       QVERIFY(box);
                       info1 = box->lLinie1->text();
                       info2 = box->lLinie2->text();
                       clickButtonLater("OK")(w);
                   }});
    Till t(f);
    t.s.line("4711", "Krus", "100,00", "1");
    QTRY_VERIFY(h.done());
    QCOMPARE(message, QString("CleanCash er ikke klar. \r\nFEJL!   Resultcode: 2  Failure "));
    QCOMPARE(info1, QString("CleanCash status"));
    QCOMPARE(info2, QString("CleanCash modullet er ikke klart. Der kan ikke sælges"));
    QVERIFY(!f.ctx.CC_Ready);
    QCOMPARE(f.rows("Select * From BonMaster").size(), 0);
    QCOMPARE(f.ccRows().last(), QString("255 0 CleanCash not ready - Fejl FEJL!   Resultcode: 2  Failure "));
    QVERIFY(!f.vent.isVisible());
}

// A receipt already started (or resumed after a restart) is not checked at its first line: the
// check before its registration finds the unit gone, and the receipt says so.
void TestCleanCash::unitNotReadyAtTheRegistrationPrintsError()
{
    CCFixture f;
    f.reg.Open();
    ModalHandler h;
    Till t(f);
    t.s.line("4711", "Krus", "100,00", "1");
    QVERIFY(f.store.state.BonStartet);
    f.scenario(R"({"faults": [{"op": "CheckStatus", "result": 1}]})");
    pressEnter(t.s.w.edtVarenr);
    t.s.settle();
    h.arm(clickButtonLater("Kontant [&1]"));
    pressEnter(t.s.w.edtModtaget);
    QTRY_VERIFY(!t.s.w.isVisible());
    QCOMPARE(f.messages, QStringList{"CleanCash er ikke klar. \r\nFEJL!   Resultcode: 1  CleanCash Closed"});
    QVERIFY(!f.ctx.CC_Ready);
    QVERIFY(f.journal().filter("StartReceipt").isEmpty());
    QCOMPARE(f.ccRows().last(), QString("255 0 CleanCash not ready - Fejl FEJL!   Resultcode: 1  CleanCash Closed"));
    QVERIFY(f.mem->jobs.value(0).bytes.contains("ControlCode:\r\nERROR!!!\r\n"));
    QCOMPARE(f.rows("Select * From BonTrans Where Art=99").size(), 1);
}

// A garbled total (not a number, beyond any amount) is told and logged, and never reaches the unit.
void TestCleanCash::aTotalNoTillCanHaveIsNotSent()
{
    CCFixture f;
    f.reg.Open();
    for (double total : {std::nan(""), 1e300}) {
        f.messages.clear();
        QCOMPARE(f.reg.RegisterPrintout(7, 0, Money::fromKroner(total), true), QString("ERROR!!!"));
        QCOMPARE(f.messages, QStringList{"FEJL (2)!   Bon 7 har et ugyldigt beløb og sendes ikke"});
    }
    QVERIFY(f.journal().filter("StartReceipt").isEmpty());
    QCOMPARE(f.ccRows().filter("255 ").size(), 2);
    // The next receipt goes as ever.
    QVERIFY(f.reg.RegisterPrintout(8, 0, Money::fromOere(10000), true) != "ERROR!!!");
    QCOMPARE(f.journal().filter("SendReceipt").size(), 1);
}

void TestCleanCash::lookupReprintIsARegisteredCopy()
{
    CCFixture f;
    f.reg.Open();
    ModalHandler h;
    int bonnr = 0;
    {
        Till t(f);
        bonnr = t.sell(h);
        QTRY_VERIFY(!t.s.w.isVisible());
    }
    f.mem->jobs.clear();
    TfrmBonDirekte2 rep(f.ctx);
    rep.Bonnr = bonnr;
    rep.UdskrivType = 1;
    rep.RegisterControlUnit = [&f](int nr, int kind, std::optional<Money> total, bool medMoms) {
        return f.reg.RegisterPrintout(nr, kind, total, medMoms);
    };
    rep.SkrivBONDirekte2a();
    QCOMPARE(f.journal().filter("SendReceipt").last(), send(bonnr, 1));
    const QString code = f.controlCodes().last();
    QCOMPARE(f.ccRows().last(), QString("2 %1 %2").arg(bonnr).arg(code));
    QCOMPARE(f.mem->jobs.size(), 1);
    QVERIFY(f.mem->jobs[0].title.contains("Kopi"));
    QVERIFY(f.mem->jobs[0].bytes.contains(code.left(40).toLatin1()));
}

void TestCleanCash::conformanceCheck_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<bool>("notALibrary");
    QTest::addColumn<QStringList>("failed"); // the FAIL lines, as printed
    QTest::newRow("the simulated unit") << QByteArray("{}") << false << QStringList();
    // Slower than the bound: reported, waited for once more, settled from the unit's record.
    QTest::newRow("a slow SendReceipt")
        << QByteArray(R"({"faults": [{"op": "SendReceipt", "delayMs": 1400, "times": 1}]})") << false
        << QStringList{"FAIL SendReceipt answered within the bound: CleanCash svarer ikke (ventet 1,0 sekunder)"};
    QTest::newRow("a unit that refuses receipts")
        << QByteArray(R"({"faults": [{"op": "SendReceipt", "result": 2}]})") << false
        << QStringList{"FAIL SendReceipt of receipt 999999: 2  Failure ",
                       "FAIL the unit's last registration is the receipt sent:  0 ",
                       "FAIL control code is 1 to 200 printable characters",
                       "FAIL SendReceipt of the copy (receiptType 1): result 2  Failure ",
                       "FAIL the last registration is the copy:  0",
                       "FAIL a total with a thousands separator refused with 6: 2  Failure "};
    QTest::newRow("not a driver library") << QByteArray("{}") << true << QStringList();
}

void TestCleanCash::conformanceCheck()
{
    QFETCH(QByteArray, scenario);
    QFETCH(bool, notALibrary);
    QFETCH(QStringList, failed);
    QTemporaryDir dir;
    QFile sc(dir.filePath("scenario.json"));
    QVERIFY(sc.open(QIODevice::WriteOnly));
    sc.write(scenario);
    sc.close();
    QProcess p;
    p.start(KOLVANI_CC_CHECK, {"--timeout", "1", "--set", "Scenario=" + sc.fileName(), "--set",
                               "Journal=" + dir.filePath("journal.jsonl"),
                               notALibrary ? sc.fileName() : QString(KOLVANI_CC_SIM)});
    QVERIFY(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    if (notALibrary) {
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(lines.filter("FAIL library loaded: CleanCash kan ikke startes").size() == 1, qPrintable(out));
        return;
    }
    QCOMPARE(lines.filter(QRegularExpression("^FAIL ")), failed);
    QCOMPARE(p.exitCode(), failed.isEmpty() ? 0 : 1);
    QVERIFY2(lines.filter(QRegularExpression("^PASS ")).size() >= 14, qPrintable(out));
    QCOMPARE(lines.last(), failed.isEmpty() ? QString("all checks passed") : QString("%1 check(s) failed").arg(failed.size()));
    // Whatever the unit's speed, the test receipt was registered once at most.
    QFile j(dir.filePath("journal.jsonl"));
    QVERIFY(j.open(QIODevice::ReadOnly));
    QCOMPARE(int(j.readAll().count("\"controlCode\"")), failed.size() > 1 ? 0 : 2);
}

void TestCleanCash::unavailableLibraryAndEmptyFlowSayWhyAtStart_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("why");
    QTest::newRow("no library") << "nowhere/libcc.so" << QByteArray() << "DTR" << "FEJL!   CleanCash kan ikke startes: ";
    QTest::newRow("unit unavailable") << "" << QByteArray(R"({"unavailable": "Enheden svarer ikke på COM31"})") << "DTR"
                                     << "FEJL!   CleanCash kan ikke startes: Enheden svarer ikke på COM31";
    QTest::newRow("empty Flow") << "" << QByteArray() << ""
                               << "FEJL!   Flow er ikke udfyldt under CleanCash i indstillingerne";
}

void TestCleanCash::unavailableLibraryAndEmptyFlowSayWhyAtStart()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, scenario);
    QFETCH(QString, flow);
    QFETCH(QString, why);
    CCFixture f;
    if (!library.isEmpty())
        f.ctx.KolvaniOffLineIni.writeString("CleanCash", "Library", library);
    if (!scenario.isEmpty())
        f.scenario(scenario);
    f.ctx.settings.CCFlow = flow;
    f.reg.Open();
    QVERIFY(!f.ctx.CC_Ready);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith("CleanCash er ikke åbnet. \r\n" + why), qPrintable(f.messages[0]));
    QCOMPARE(f.ccRows(), QStringList{"255 0 Open (1) CleanCash - Fejl " + f.messages[0].mid(27).left(174)});
    if (!library.isEmpty())
        QVERIFY(f.messages[0].contains(f.db.folder() + "/nowhere/libcc.so"));
    // No sale while the unit is not there, and the close at the end says so too.
    f.messages.clear();
    f.reg.TjekCleanCash();
    QVERIFY(!f.ctx.CC_Ready);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].startsWith("CleanCash er ikke klar. \r\n"));
}

void TestCleanCash::aSlowUnitIsWaitedForBoundedly()
{
    CCFixture f;
    f.ctx.KolvaniOffLineIni.writeInteger("CleanCash", "Timeout", 1);
    f.scenario(R"({"delayMs": 1600})");
    QElapsedTimer clock;
    clock.start();
    try {
        f.unit.CheckStatus();
        QFAIL("no time-out");
    } catch (const CleanCashError &e) {
        QCOMPARE(e.message(), QString("CleanCash svarer ikke (ventet 1,0 sekunder)"));
    }
    QVERIFY(clock.elapsed() < 1500);
    // The call still runs: the unit is busy until it has answered.
    QVERIFY_THROWS_EXCEPTION(CleanCashError, f.unit.CheckStatus());
    f.scenario("{}");
    QTRY_VERIFY_WITH_TIMEOUT(f.journal().size() == 1, 3000);
    QCOMPARE(f.unit.CheckStatus(), 1);
}

void TestCleanCash::aSlowUnitRegistersEachReceiptOnce_data()
{
    QTest::addColumn<int>("delayMs"); // of SendReceipt, with a bound of 1 s
    QTest::addColumn<bool>("answeredInTime"); // within the second wait of the next attempt
    QTest::newRow("answers within the second wait") << 1500 << true;
    QTest::newRow("still busy after it") << 2600 << false;
}

// A unit slower than "Timeout" finishes the call after the till gave up: the next attempt
// asks the unit for its last registration instead of sending the receipt once more.
void TestCleanCash::aSlowUnitRegistersEachReceiptOnce()
{
    QFETCH(int, delayMs);
    QFETCH(bool, answeredInTime);
    CCFixture f;
    f.ctx.KolvaniOffLineIni.writeInteger("CleanCash", "Timeout", 1);
    f.reg.Open();
    f.scenario(QString(R"({"faults": [{"op": "SendReceipt", "delayMs": %1, "times": 1}]})").arg(delayMs).toUtf8());
    ModalHandler h;
    int first = 0;
    {
        Till t(f);
        first = t.sell(h);
        QTRY_VERIFY_WITH_TIMEOUT(!t.s.w.isVisible(), 10000);
    }
    QStringList want{"FEJL (2)!   CleanCash svarer ikke (ventet 1,0 sekunder)"};
    if (!answeredInTime)
        want << QString("FEJL (2)!   CleanCash har ikke svaret på bon %1; den sendes ikke igen, før enheden har svaret")
                    .arg(first);
    QCOMPARE(f.messages, want);
    QTRY_COMPARE_WITH_TIMEOUT(f.controlCodes().size(), 1, 5000);
    const QString code = f.controlCodes()[0];
    const QByteArray printed = f.mem->jobs.value(0).bytes;
    QVERIFY(printed.contains(answeredInTime ? code.left(40).toLatin1() : QByteArray("ERROR!!!")));
    QCOMPARE(f.rows("Select * From BonTrans Where Art=99").size(), 1);

    // The next receipt: the late answer of the first is logged before it, and each is sent once.
    int second = 0;
    {
        Till t(f);
        second = t.sell(h);
        QTRY_VERIFY_WITH_TIMEOUT(!t.s.w.isVisible(), 10000);
    }
    QCOMPARE(f.messages, want);
    QCOMPARE(f.journal().filter("SendReceipt").size(), 2);
    QCOMPARE(f.controlCodes().size(), 2);
    const QStringList art1 = f.ccRows().filter(QRegularExpression("^1 "));
    QCOMPARE(art1, (QStringList{QString("1 %1 %2").arg(first).arg(code),
                                QString("1 %1 %2").arg(second).arg(f.controlCodes()[1])}));
}

void TestCleanCash::testConsoleButtons()
{
    CCFixture f;
    TfrmTestCleanCash dlg(f.unit, {"COM31", "9600", "DTR", "", "1234567890", "3"});
    QVERIFY(!dlg.grpAmount->isVisible());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("Testing CleanCash"));
    QCOMPARE(dlg.edPosId->text(), QString("3"));
    const auto info = [&] { return dlg.mmoInfo->toPlainText().split('\n'); };
    QCOMPARE(info(), (QStringList{"Test routine started", " ", "FEJL!   Resultcode: 1  CleanCash Closed", " "}));
    dlg.mmoInfo->clear();

    QTest::mouseClick(dlg.btnOpen, Qt::LeftButton);
    dlg.edRegNumber->setText("123456789");
    ModalHandler h;
    QString refused;
    h.arm([&](QWidget *w) {
        refused = dialogText(w);
        clickButtonLater("OK")(w);
    });
    QTest::mouseClick(dlg.btnRegisterPos, Qt::LeftButton);
    QVERIFY(h.done());
    QCOMPARE(refused, QString("Reg. number must be 10 digits long"));
    dlg.edRegNumber->setText("12345678AB"); // ten characters of any kind: the unit judges them
    QTest::mouseClick(dlg.btnRegisterPos, Qt::LeftButton);
    dlg.edRegNumber->setText("1234567890");
    // Keyboard only: Tab to the button, Enter presses it.
    dlg.btnRegisterPos->setFocus();
    QTest::keyClick(dlg.btnRegisterPos, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::mouseClick(dlg.BitBtn3, Qt::LeftButton);
    QTest::mouseClick(dlg.btnStartRec, Qt::LeftButton);
    dlg.edAmount->setText("100,00");
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    QTest::mouseClick(dlg.btnStartRec, Qt::LeftButton);
    dlg.edAmount->setText("0"); // as the field starts: no decimals
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
    const QString code = f.controlCodes().value(0);
    QVERIFY(!code.isEmpty());
    QCOMPARE(info(), (QStringList{"Opening COM31", "  ConnectionString: COM31:9600,DTR", "  Resultcode: 0",
                                  "  ConnectionString: COM31:9600,DTR",
                                  "Registering POS 3", "  Resultcode: 6", " ", "FEJL!   Resultcode: 6  Invalid Parameter", " ",
                                  "Registering POS 3", "  Resultcode: 0",
                                  "  ConnectionString: COM31:9600,DTR",
                                  "Starting on receipt",
                                  "Starting on receipt ", "  Resultcode:  0", "  ControlCode: " + code,
                                  "Starting on receipt",
                                  "Starting on receipt ", " ", "FEJL!   Resultcode: 6  Invalid Parameter",
                                  "FEJL!   Parameter: 4", " ",
                                  "Closing COM31"}));
    QCOMPARE(dlg.mmoResult->toPlainText().split('\n'),
             (QStringList{"API Desc.", "Kolvani simuleret CleanCash-enhed", " ", "API Version", "1.1", " ",
                          "Reg. number", "1234567890", " ", "POS ID", "3", " ", "Unit ID", "CCSIM0000000001", " ",
                          "Unit Version", "SIM 1.0", " ", "Cashier ID", "0", " "}));
    QCOMPARE(f.journal().last(), QString("Close = 0"));
    // The receipt the console sent carries its fixed VAT and the time of the till's clock.
    QVERIFY(f.journal().contains("SendReceipt 202603141030|100|0|100,00|0,00|25,00;30,00|0,00;0,00|0,00;0,00|0,00;0,00 = 0"));
    QCOMPARE(f.ccRows(), QStringList()); // the console logs nothing
}

QTEST_MAIN(TestCleanCash)
#include "test_cleancash.moc"
