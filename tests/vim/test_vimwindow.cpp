// The VIM window against the VIM program simulator, run as a separate process in a
// temporary communication folder.
#include "UVerifoneVIMIntegration.h"
#include "UVerifoneVIMIntegrationSettings.h"
#include "salescreen_helpers.h"
#include "ufrmBonDirekte.h"
#include "vimintegration.h"
#include "vimsim.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

class TestVimWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void logInAndOut();
    void logInFailures_data();
    void logInFailures();
    void payments_data();
    void payments();
    void printRequestCodeAndSignature_data();
    void printRequestCodeAndSignature();
    void paymentNotMade_data();
    void paymentNotMade();
    void finalAnswerInPiecesOrAnotherEncoding_data();
    void finalAnswerInPiecesOrAnotherEncoding();
    void configurationWithoutAMember();
    void unknownPaymentIsSettledOnceBeforeTheNextPayment_data();
    void unknownPaymentIsSettledOnceBeforeTheNextPayment();
    void cardSaleKeepsTheInvariant_data();
    void cardSaleKeepsTheInvariant();
    void lateReportIsPrintedWhenItArrives();
    void positionNeverReplacesAnUntakenCommand();
    void windowIsCentredAndSizedForItsContents();
    void reports();
    void passwordIsNeverShownOrLogged();
    void passwordMaskHidesOnlyItsField();
    void windowClosesWithEnterButNotDuringAnExchange();
    void saleScreenBooksTheCardPayment_data();
    void saleScreenBooksTheCardPayment();
    void settingsDialog();
};

namespace {
const QString kSec = "VIM Integration";
const QString kDay = "/Til_POS/2026/03/14/";

// A till with a fresh database and memory printer, a communication folder and the simulator.
struct VimFixture {
    SaleFixture f;
    QTemporaryDir tmp;
    QString folder = tmp.path() + "/vim";
    QString journal = tmp.path() + "/journal";
    VimSim sim;
    TfrmBonDirekte bon{f.ctx};
    VimIntegration vim{f.ctx, f.store, [this] { return &bon; }, nullptr};
    QStringList messages;

    VimFixture(int answerTimeoutMs = 4000)
    {
        QDir().mkpath(folder);
        f.ctx.KolvaniOffLineIni.writeString(kSec, "Communicationfolder", folder);
        f.ctx.KolvaniOffLineIni.writeInteger(kSec, "Answer timeout ms", answerTimeoutMs);
        vim.configure = [this](TfrmVerifoneVIMIntegration &w) {
            VimTiming &t = w.timing;
            shortWaits(t);
            t.autoStartMs = 10;
            t.receiptWaitMs = 2000;
            w.showMessage = [this](const QString &m) { messages << m; };
        };
    }
    ~VimFixture()
    {
        vim.release();
    }
    void startSim(const QByteArray &scenario = "{}", bool writeConfig = true)
    {
        sim.start(folder, journal, tmp.path() + "/scenario.json", scenario, writeConfig);
    }
    TfrmVerifoneVIMIntegration &w() { return vim.create(); }
    QList<QByteArray> commands() const { return VimSim::commands(journal); }
    QStringList archived() const
    {
        QStringList out;
        QDirIterator it(folder + kDay, QDir::Files);
        while (it.hasNext())
            out << QFileInfo(it.next()).fileName();
        out.sort();
        return out;
    }
    QStringList resultFilesLeft() const { return QDir(folder + "/Til_POS").entryList(QDir::Files); }
    void login()
    {
        vim.open();
        QVERIFY2(vim.connected(), qPrintable(messages.join(" | ")));
    }
    // The window in payment mode, as the sale screen shows it; returns when it has closed.
    void pay(double amount, int bonnr)
    {
        TfrmVerifoneVIMIntegration &v = w();
        f.store.state.AktuelBonNr = bonnr;
        v.DDB_PaymentMethod = 1;
        v.DDB_FromStartUp = false;
        v.trReceiptNumber = bonnr;
        v.DDB_DoTimer = true;
        v.trAmount = *Money::fromKroner(amount);
        v.show();
        QTRY_VERIFY_WITH_TIMEOUT(!v.isVisible(), 20000);
        v.DDB_DoTimer = false;
    }
    QList<QByteArray> printed() const
    {
        QList<QByteArray> out;
        for (const auto &j : f.mem->jobs)
            out << j.bytes;
        return out;
    }
};
} // namespace

void TestVimWindow::initTestCase() { QVERIFY(QFileInfo::exists(KOLVANI_VIM_SIM)); }

void TestVimWindow::logInAndOut()
{
    VimFixture x;
    x.startSim();
    TfrmVerifoneVIMIntegration &w = x.w();
    QCOMPARE(w.DDB_commandlineSplit, QString(";"));
    x.login();
    QCOMPARE(w.windowTitle(), QString("Verifone VIM Integration - Terminal forbundet - DDB Version: 3.2#15 "
                                      "(Terminalversion: P400 2.1.7)"));
    QCOMPARE(w.DDB_FromOpen.asList(), (QStringList{"P400 2.1.7", "3.2#15", "3.2", "15", "Butik Nord", "DK12345678", "1",
                                                   "12345678", "12345678"}));
    QCOMPARE(x.commands(), QList<QByteArray>{"CMD_LOGIN\r\n"});
    QCOMPARE(x.archived(), QStringList{"CMD_LOGIN-TransStatus-20260314-103000.txt"});
    QVERIFY(x.resultFilesLeft().isEmpty());

    x.vim.open();
    QCOMPARE(x.messages, QStringList{"Terminal er allerede tilslulttet."});
    x.vim.close();
    QVERIFY(!x.vim.connected());
    QVERIFY(!x.vim.window());
    QCOMPARE(x.commands(), (QList<QByteArray>{"CMD_LOGIN\r\n", "CMD_LOGOUT\r\n"}));
    QVERIFY(x.archived().contains("CMD_LOGOUT-TransStatus-20260314-103000.txt"));
}

void TestVimWindow::logInFailures_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("shown"); // the message (failures) or the shop name (log-ins)
    QTest::newRow("error answer") << QByteArray(R"({"answers": {"CMD_LOGIN": ["fail"]}})") << true << false
                                  << "Terminalen blev ikke logget ind. CMD_LOGIN: Login fejlede - Terminalen svarer ikke";
    QTest::newRow("garbage") << QByteArray(R"({"answers": {"CMD_LOGIN": [{"garbage": true}]}})") << true << false
                             << "Terminalen blev ikke logget ind. Ukendt svar fra VIM-programmet.";
    QTest::newRow("no answer") << QByteArray(R"({"answers": {"CMD_LOGIN": [{"none": true}]}})") << true << false
                               << "Timeout - Rutinen afbrudt.";
    QTest::newRow("no configuration file") << QByteArray("{}") << false << false << "Integration findes ikke på '%1/' ";
    // A login answer short of a member still logs in, without the terminal information.
    QTest::newRow("member missing") << QByteArray(R"({"answers": {"CMD_LOGIN": [{"omit": ["TERMINALNR_DRIFT"]}]}})")
                                    << true << true << "";
    const QByteArray shop = R"("config": {"firmanavn": "Købmand Ø"}, )";
    QTest::newRow("UTF-16 LE") << QByteArray("{" + shop + R"("answers": {"CMD_LOGIN": [{"encoding": "utf16le"}]}})")
                               << true << true << "Købmand Ø";
    QTest::newRow("UTF-16 BE") << QByteArray("{" + shop + R"("answers": {"CMD_LOGIN": [{"encoding": "utf16be"}]}})")
                               << true << true << "Købmand Ø";
    QTest::newRow("UTF-8 mark") << QByteArray("{" + shop + R"("answers": {"CMD_LOGIN": [{"encoding": "utf8bom"}]}})")
                                << true << true << "Købmand Ø";
    QTest::newRow("Windows-1252") << QByteArray("{" + shop + R"("answers": {}})") << true << true << "Købmand Ø";
    QTest::newRow("two pieces") << QByteArray(R"({"answers": {"CMD_LOGIN": [{"split": true, "splitMs": 400}]}})")
                                << true << true << "Butik Nord";
    QTest::newRow("late but in time") << QByteArray(R"({"answers": {"CMD_LOGIN": [{"delayMs": 500}]}})") << true << true
                                      << "Butik Nord";
}

void TestVimWindow::logInFailures()
{
    QFETCH(QByteArray, scenario);
    QFETCH(bool, config);
    QFETCH(bool, connected);
    QFETCH(QString, shown);
    VimFixture x;
    x.startSim(scenario, config);
    x.vim.open();
    QCOMPARE(x.vim.connected(), connected);
    if (connected) {
        QVERIFY2(x.messages.isEmpty(), qPrintable(x.messages.join(" | ")));
        QCOMPARE(x.w().DDB_FromOpen.SHopname, shown);
    } else {
        QCOMPARE(x.messages, QStringList{shown.contains("%1") ? shown.arg(x.folder) : shown});
    }
    QCOMPARE(x.commands(), config ? QList<QByteArray>{"CMD_LOGIN\r\n"} : QList<QByteArray>{});
    QVERIFY(x.resultFilesLeft().isEmpty());
}

void TestVimWindow::payments_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("online") << 1234.5 << false << QByteArray("CMD_BETAL;1234,50;42\r\n");
    QTest::newRow("offline") << 1234.5 << true << QByteArray("CMD_BETAL;1234,50;42;OFFLINE\r\n");
    QTest::newRow("refund") << -100.0 << false << QByteArray("CMD_UDBETAL;100,00;42;vim.2468\r\n");
}

void TestVimWindow::payments()
{
    QFETCH(double, amount);
    QFETCH(bool, offline);
    QFETCH(QByteArray, command);
    VimFixture x;
    x.startSim();
    x.login();
    TfrmVerifoneVIMIntegration &w = x.w();
    if (offline) {
        w.show();
        QTRY_VERIFY(w.mayClose());
        w.btnOfflineMode->click();
        QCOMPARE(x.messages, QStringList{"Betalinger offline"});
        QVERIFY(w.windowTitle().contains("Terminal forbundet OFFLINE"));
        QCOMPARE(w.btnOfflineMode->text(), QString("Sæt transaktioner\ntil online"));
        w.reject();
        x.messages.clear();
    }
    x.pay(amount, 42);
    QVERIFY2(w.DDB_PaymentDoneOK, qPrintable(w.lblStatus->text() + " | " + x.messages.join(" | ")));
    QVERIFY(x.messages.isEmpty());
    QCOMPARE(w.DDB_CardnameUsed, QString("Dankort"));
    QCOMPARE(w.DDB_CardNumber, QString("4571XXXXXXXX1234"));
    QCOMPARE(w.DDB_CardUsed, QString("DANKORT"));
    QCOMPARE(w.DB_PaymentmethodToUse, QString("UKENDT KORT"));
    QCOMPARE(w.lblStatus->text(),
             QString("Statuskode: 00 (Godkendt) - (DANKORT - Dankort) Kolvani Betalingsvej: UKENDT KORT"));
    QCOMPARE(x.commands(), (QList<QByteArray>{"CMD_LOGIN\r\n", command}));

    // The terminal receipt is printed once and filed as the sale's receipt.
    const QString amountText = amount > 0 ? "1234,50" : "100,00";
    const QByteArray receipt = "Butik Nord\r\nTerminal 12345678\r\n\r\nK\xD8" "B\r\nBon nr. 42\r\nDKK " + amountText.toLatin1()
                               + "\r\nDankort\r\n4571 XXXX XXXX 1234\r\n";
    QCOMPARE(x.printed().size(), 1);
    QCOMPARE(x.f.mem->jobs[0].title, QString("Kolvani"));
    QVERIFY2(x.printed()[0].contains("Bon nr. 42") && x.printed()[0].contains("DKK " + amountText.toLatin1()),
             x.printed()[0].constData());
    QCOMPARE(readBytes(x.folder + "/Offline bonner/P42.Bon"), receipt + "==CUT==\r\n");
    const QString word = amount > 0 ? "CMD_BETAL" : "CMD_UDBETAL";
    QVERIFY2(x.archived().contains(word + "-TransStatus-20260314-103000.txt"), qPrintable(x.archived().join(",")));
    QVERIFY(x.archived().contains(word + "-KvitteringMS-20260314-103000.txt"));
    QVERIFY(x.resultFilesLeft().isEmpty());
}

void TestVimWindow::printRequestCodeAndSignature_data()
{
    QTest::addColumn<QString>("play");
    QTest::addColumn<QString>("answer"); // the clerk's answer to the dialog, if any
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("prints");
    QTest::newRow("print request") << "print" << "" << QByteArray() << true << 1;
    QTest::newRow("blank code") << "code" << "  " << QByteArray("CMD_OFFLINE_KODE;000000\r\n") << true << 1;
    QTest::newRow("code") << "code" << "A1b2" << QByteArray("CMD_OFFLINE_KODE;A1b2\r\n") << true << 1;
    QTest::newRow("code cancelled") << "code" << "Afbryd" << QByteArray("CMD_AFBRYD_TRANS\r\n") << false << 1;
    QTest::newRow("signature OK") << "signature" << "Ja" << QByteArray("CMD_SIGNATUR_OK\r\n") << true << 2;
    QTest::newRow("signature refused") << "signature" << "Nej" << QByteArray("CMD_SIGNATUR_AFVIS\r\n") << false << 2;
}

void TestVimWindow::printRequestCodeAndSignature()
{
    QFETCH(QString, play);
    QFETCH(QString, answer);
    QFETCH(QByteArray, reply);
    QFETCH(bool, done);
    QFETCH(int, prints);
    VimFixture x;
    x.startSim(QString(R"({"answers": {"CMD_BETAL": ["%1"]}})").arg(play).toUtf8());
    x.login();
    ModalHandler h;
    QString question;
    if (play == "code")
        h.arm([&](QWidget *d) {
            question = d->windowTitle();
            if (answer == "Afbryd") {
                QVERIFY(clickButton(d, "&Afbryd"));
                return;
            }
            d->findChild<QLineEdit *>("edAutKode")->setText(answer);
            QTest::keyClick(d->findChild<QLineEdit *>("edAutKode"), Qt::Key_Enter, Qt::KeypadModifier);
        });
    if (play == "signature")
        h.arm([&](QWidget *d) {
            question = d->windowTitle() + ": " + d->findChild<QLabel *>("pnlBekreft")->text();
            QVERIFY(clickButton(d, answer));
        });
    x.pay(250, 43);
    TfrmVerifoneVIMIntegration &w = x.w();
    QVERIFY(h.done());
    if (play == "signature")
        QCOMPARE(question, QString("Bekræft underskrift !: Er underskriften OK (JA=GODKEND og NEJ=AFVIS) ?"));
    if (play == "code")
        QCOMPARE(question, QString("Autorisations kode"));
    QCOMPARE(w.DDB_PaymentDoneOK, done);
    QList<QByteArray> want{"CMD_LOGIN\r\n", "CMD_BETAL;250,00;43\r\n"};
    if (!reply.isEmpty())
        want << reply;
    QCOMPARE(x.commands(), want);
    QCOMPARE(x.printed().size(), prints);
    QVERIFY(x.printed()[0].contains("Bon nr. 43"));
    if (play == "code")
        QVERIFY(x.archived().contains("CMD_OFFLINE_KODE-TransStatus-20260314-103000.txt"));
    if (play == "signature")
        QVERIFY(x.archived().contains((done ? "CMD_SIGNATUR_OK" : "CMD_SIGNATUR_AFVIS") + QString("-TransStatus-20260314-103000.txt")));
    QVERIFY(x.resultFilesLeft().isEmpty());
}

void TestVimWindow::paymentNotMade_data()
{
    QTest::addColumn<QByteArray>("play");
    QTest::addColumn<bool>("clerkCancels"); // "Afbryd" while the payment waits
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("cancelsSent");
    QTest::addColumn<int>("prints");
    QTest::addColumn<bool>("inDoubt");      // the card may have been charged: kept until settled
    const QString declined = "TERMINALS INFORMATION\n \nTransaktion afvist eller afbrudt\n \n%1\n \nTryk på en tast for "
                             "at fortsætte. ";
    auto unknown = [](const QString &why) { return TfrmVerifoneVIMIntegration::unknownText(43, why); };
    const QString notPlaced = unknown("terminalen godkendte en betaling, som ikke svarer til den sendte.");
    QTest::newRow("declined") << QByteArray(R"("decline")") << false
                              << QStringList{declined.arg("AFVIST -  Status: 105 - Afvist (Declined)")} << 0 << 1 << false;
    QTest::newRow("error") << QByteArray(R"("error")") << false
                           << QStringList{declined.arg("FEJL -  Status: E17 - Kommunikationsfejl (Communication error)")}
                           << 0 << 0 << false;
    QTest::newRow("declined after a print request") << QByteArray(R"("printdecline")") << false
                                                    << QStringList{"Transaktion afvist eller afbrudt"} << 0 << 2 << false;
    QTest::newRow("an earlier receipt") << QByteArray(R"("stale")") << false
                                        << QStringList{"FEJL. Beløb afsendt: 250,00 beløb modtaget: 250,00\r\nKvitteringsnummer "
                                                       "afsendt: 43 kvitteringsnummer modtaget: 42\r\nTryk OK",
                                                       notPlaced}
                                        << 0 << 1 << true;
    QTest::newRow("amounts differ") << QByteArray(R"({"set": {"BELOB_SENDT": "25,00"}})") << false
                                    << QStringList{"FEJL. Beløb afsendt: 250,00 beløb modtaget: 25,00\r\nKvitteringsnummer "
                                                   "afsendt: 43 kvitteringsnummer modtaget: 43\r\nTryk OK",
                                                   notPlaced}
                                    << 0 << 1 << true;
    QTest::newRow("member missing") << QByteArray(R"({"omit": ["KORTNUMMER"]})") << false
                                    << QStringList{"UKENDT FEJL. Feltet \"KORTNUMMER\" mangler i svaret",
                                                   unknown("VIM-programmets svar kan ikke læses (Feltet \"KORTNUMMER\" "
                                                           "mangler i svaret)")}
                                    << 0 << 1 << true;
    QTest::newRow("no answer") << QByteArray(R"({"none": true})") << false
                               << QStringList{unknown("intet svar fra VIM-programmet inden for 1 sekunder.")} << 1 << 0
                               << true;
    QTest::newRow("garbage") << QByteArray(R"({"garbage": true})") << false
                             << QStringList{unknown("VIM-programmets svar kan ikke læses.")} << 1 << 0 << true;
    QTest::newRow("program dies") << QByteArray(R"("die")") << false
                                  << QStringList{unknown("intet svar fra VIM-programmet inden for 1 sekunder.")} << 0 << 0
                                  << true;
    QTest::newRow("cancelled by the clerk") << QByteArray(R"("wait")") << true
                                            << QStringList{declined.arg("AFVIST -  Status: 112 - Afbrudt af ekspedient "
                                                                        "(Cancelled by clerk)")}
                                            << 1 << 1 << false;
    // The clerk need not wait the whole bound for a program that has stopped answering.
    QTest::newRow("cancelled, no answer") << QByteArray(R"({"none": true})") << true
                                          << QStringList{unknown("VIM-programmet svarede ikke efter afbrydelsen.")} << 2
                                          << 0 << true;
}

void TestVimWindow::paymentNotMade()
{
    QFETCH(QByteArray, play);
    QFETCH(bool, clerkCancels);
    QFETCH(QStringList, messages);
    QFETCH(int, cancelsSent);
    QFETCH(int, prints);
    QFETCH(bool, inDoubt);
    VimFixture x(clerkCancels ? 60000 : 1000);
    x.startSim(R"({"answers": {"CMD_BETAL": [)" + play + "]}}");
    x.login();
    TfrmVerifoneVIMIntegration &w = x.w();
    if (clerkCancels) // by keyboard: Escape while the payment waits
        QTimer::singleShot(500, &w, [&w] {
            QVERIFY(w.btnAfbryd->isEnabled() && w.focusWidget() == w.btnAfbryd);
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            QCOMPARE(w.lblStatus->text(), QString("Ekspedient afbrydelse..."));
        });
    x.pay(250, 43);
    QVERIFY(!w.DDB_PaymentDoneOK);
    QVERIFY(w.DDB_CardnameUsed.isEmpty() && w.DDB_CardNumber.isEmpty());
    QCOMPARE(x.messages, messages);
    const std::optional<VimPending> kept = w.engine.pendingFor(43);
    QCOMPARE(kept.has_value(), inDoubt);
    if (kept)
        QCOMPARE(int(kept->state), int(VimPending::Sent));
    QList<QByteArray> want{"CMD_LOGIN\r\n", "CMD_BETAL;250,00;43\r\n"};
    for (int i = 0; i < cancelsSent; ++i)
        want << "CMD_AFBRYD_TRANS\r\n";
    QTRY_COMPARE(x.commands(), want);
    QCOMPARE(x.printed().size(), prints);
    // A receipt printed with the final answer of a payment not made ends with the red countdown.
    if (prints == 1) {
        QCOMPARE(w.lblResult->text(), QString("Tjek den udskrevne bon - fortsætter om 1 sekunder"));
        QVERIFY(w.lblResult->styleSheet().contains("red"));
    }
}

void TestVimWindow::finalAnswerInPiecesOrAnotherEncoding_data()
{
    QTest::addColumn<QByteArray>("play");
    QTest::newRow("two pieces") << QByteArray(R"({"split": true, "splitMs": 400})");
    QTest::newRow("UTF-8 with mark") << QByteArray(R"({"encoding": "utf8bom"})");
    QTest::newRow("UTF-16 BE") << QByteArray(R"({"encoding": "utf16be"})");
    QTest::newRow("late but in time") << QByteArray(R"({"delayMs": 700})");
}

void TestVimWindow::finalAnswerInPiecesOrAnotherEncoding()
{
    QFETCH(QByteArray, play);
    VimFixture x;
    x.startSim(R"({"answers": {"CMD_BETAL": [)" + play + "]}}");
    x.login();
    x.pay(99.95, 45);
    QVERIFY2(x.w().DDB_PaymentDoneOK, qPrintable(x.messages.join(" | ")));
    QCOMPARE(x.w().DDB_CardnameUsed, QString("Dankort"));
    QVERIFY(x.printed().value(0).contains("DKK 99,95"));
    QCOMPARE(readBytes(x.folder + "/Offline bonner/P45.Bon").mid(0, 12), QByteArray("Butik Nord\r\n"));
}

void TestVimWindow::configurationWithoutAMember()
{
    VimFixture x;
    x.startSim(R"({"configOmit": ["password"]})");
    x.login();
    QCOMPARE(x.messages, QStringList{"Filen DDB2VIM_INTG.json mangler: password. De læses som tomme."});
    x.messages.clear();
    x.pay(-100, 42);
    QVERIFY(x.w().DDB_PaymentDoneOK);
    QCOMPARE(x.commands().last(), QByteArray("CMD_UDBETAL;100,00;42;\r\n"));
}

namespace {
// Per receipt, the approvals the simulated terminal gave.
int approvalsFor(const VimFixture &x, int bonnr)
{
    int n = 0;
    for (const QByteArray &l : readBytes(x.journal + "/approvals.log").split('\n'))
        n += l.startsWith(QByteArray::number(bonnr) + " ") ? 1 : 0;
    return n;
}
} // namespace

void TestVimWindow::unknownPaymentIsSettledOnceBeforeTheNextPayment_data()
{
    QTest::addColumn<QByteArray>("play");
    QTest::addColumn<bool>("clerkCancels");
    QTest::addColumn<int>("retryAfterMs");  // the clerk tries again this long after the give-up
    QTest::addColumn<int>("choice");        // what the clerk answers when the answer is still out
    QTest::addColumn<bool>("booked");
    QTest::addColumn<bool>("stillInDoubt");
    const int wait = int(VimIntegration::Unanswered::Wait), yes = int(VimIntegration::Unanswered::Approved),
              no = int(VimIntegration::Unanswered::NotDone), cancel = int(VimIntegration::Unanswered::Cancel);
    // The program approves after the till's wait has given up.
    QTest::newRow("late approval, retried after it") << QByteArray(R"({"delayMs": 1500})") << false << 1500 << cancel << true << false;
    QTest::newRow("late approval, clerk waits for it") << QByteArray(R"({"delayMs": 1500})") << false << 0 << wait << true << false;
    QTest::newRow("cancel, then approved anyway") << QByteArray(R"({"delayMs": 2500})") << true << 2500 << cancel << true << false;
    // The terminal charged the card and the program died: only its receipt tells.
    QTest::newRow("charged, program died, clerk finds it") << QByteArray(R"("approvedie")") << false << 0 << yes << true << false;
    QTest::newRow("program died before charging") << QByteArray(R"("die")") << false << 0 << no << false << true;
    QTest::newRow("charged, answer garbled") << QByteArray(R"("approvegarbled")") << false << 0 << yes << true << false;
    QTest::newRow("still unknown, clerk takes no payment") << QByteArray(R"({"none": true})") << false << 0 << cancel << false << true;
}

void TestVimWindow::unknownPaymentIsSettledOnceBeforeTheNextPayment()
{
    QFETCH(QByteArray, play);
    QFETCH(bool, clerkCancels);
    QFETCH(int, retryAfterMs);
    QFETCH(int, choice);
    QFETCH(bool, booked);
    QFETCH(bool, stillInDoubt);
    VimFixture x(clerkCancels ? 60000 : 600);
    x.startSim(R"({"answers": {"CMD_BETAL": [)" + play + "]}}");
    x.login();
    TfrmVerifoneVIMIntegration &w = x.w();
    if (clerkCancels)
        QTimer::singleShot(300, &w, [&w] { w.btnAfbryd->click(); });
    x.pay(250, 43);
    QVERIFY(!w.DDB_PaymentDoneOK);
    QVERIFY2(x.messages.last().contains("KAN være trukket"), qPrintable(x.messages.join(" | ")));
    QVERIFY(w.engine.pendingFor(43));
    if (retryAfterMs)
        QTest::qWait(retryAfterMs);
    int asked = 0;
    x.vim.askUnanswered = [&](const QString &text) {
        ++asked;
        [&] { QVERIFY2(text.contains("bon 43") && text.contains("KAN være trukket"), qPrintable(text)); }();
        return VimIntegration::Unanswered(choice);
    };
    const VimOutcome o = x.vim.pay(Money::fromOere(25000), 43);
    QCOMPARE(o.DDB_PaymentDoneOK, booked);
    if (booked) {
        QCOMPARE(o.trAmount, Money::fromOere(25000));
        QVERIFY(!o.DDB_CardNumber.contains("4571123456781237"));
        x.vim.booked(43);
    }
    QCOMPARE(asked > 0, retryAfterMs == 0);
    // No second charge: the payment command went out once, and nothing was archived unread.
    int sent = 0;
    for (const QByteArray &c : x.commands())
        sent += c.startsWith("CMD_BETAL") ? 1 : 0;
    QCOMPARE(sent, 1);
    for (const QString &a : x.archived())
        QVERIFY2(!a.startsWith("Old_Offline"), qPrintable(a));
    QCOMPARE(int(booked), approvalsFor(x, 43));
    // Found not done, the clerk's retry goes to the terminal again (here: still dead).
    QCOMPARE(bool(x.w().engine.pendingFor(43)), stillInDoubt);
}

void TestVimWindow::cardSaleKeepsTheInvariant_data()
{
    QTest::addColumn<QByteArray>("plays");  // the program's answers to the card payments, in turn
    QTest::addColumn<int>("attempts");      // card payments the clerk starts
    QTest::addColumn<int>("choice");        // the clerk's answer when a payment is still unanswered
    QTest::addColumn<int>("booked");        // card lines on the receipt
    const int wait = int(VimIntegration::Unanswered::Wait), no = int(VimIntegration::Unanswered::NotDone);
    QTest::newRow("approved") << QByteArray(R"(["approve"])") << 1 << wait << 1;
    QTest::newRow("declined, then approved") << QByteArray(R"(["decline", "approve"])") << 2 << wait << 1;
    QTest::newRow("late approval, one retry") << QByteArray(R"([{"delayMs": 1500}])") << 2 << wait << 1;
    QTest::newRow("slow writing") << QByteArray(R"([{"pieces": 4, "pieceMs": 40}])") << 1 << wait << 1;
    QTest::newRow("no answer, not charged, paid again")
        << QByteArray(R"([{"none": true}, "approve"])") << 2 << no << 1;
    QTest::newRow("refund echoed negative") << QByteArray(R"([{"echoNegative": true}])") << 1 << wait << 1;
    QTest::newRow("receipt echoed with zeros") << QByteArray(R"([{"padReceipt": 6}])") << 1 << wait << 1;
}

void TestVimWindow::cardSaleKeepsTheInvariant()
{
    QFETCH(QByteArray, plays);
    QFETCH(int, attempts);
    QFETCH(int, choice);
    QFETCH(int, booked);
    const bool refund = QTest::currentDataTag() == QByteArray("refund echoed negative");
    VimFixture x(600);
    x.f.ctx.settings.BenytDKKOffline = true;
    x.f.ctx.TerminalMode = 2;
    x.startSim(R"({"answers": {"CMD_BETAL": )" + plays + R"(, "CMD_UDBETAL": )" + plays + "}}");
    x.login();
    x.vim.askUnanswered = [&](const QString &) { return VimIntegration::Unanswered(choice); };
    Screen s(x.f);
    s.w.BonDirekte = &x.bon;
    s.w.hooks.VimTerminalConnected = [&] { return x.vim.connected(); };
    s.w.hooks.RunVim = [&](Money amount, int bonnr) { return x.vim.pay(amount, bonnr); };
    s.w.hooks.VimBooked = [&](int bonnr) { x.vim.booked(bonnr); };
    s.line("4711", "Krus", "150", refund ? "-1" : "1");
    const int bonnr = x.f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    for (int i = 0; i < attempts && s.w.isVisible(); ++i) {
        if (i > 0)
            QTest::qWait(1200); // the clerk reads the message before trying again
        ModalHandler h;
        h.arm([](QWidget *d) {
            for (QAbstractButton *c : d->findChildren<QAbstractButton *>())
                if (c->text() == "Terminal [&T]" && c->isVisible()) {
                    QTimer::singleShot(0, c, [c] { c->click(); });
                    return;
                }
            QFAIL("no terminal button");
        });
        s.settle();
        pressEnter(s.w.edtModtaget);
        QTRY_VERIFY_WITH_TIMEOUT(h.done(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!x.vim.window()->isVisible(), 20000);
        s.settle();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!s.w.isVisible(), 20000);
    const auto lines = x.f.rows("Select * From BonTrans Where BonNr = :P1 And Betvej Like 'Kort : %'", bonnr);
    QCOMPARE(lines.size(), booked);
    QCOMPARE(approvalsFor(x, bonnr), booked);
    QVERIFY(x.w().engine.pending().isEmpty());
    for (const auto &l : lines)
        QCOMPARE(l["VARENUMMER"].toString(), QString("4571XXXXXXXX1234"));
}

void TestVimWindow::lateReportIsPrintedWhenItArrives()
{
    VimFixture x(500);
    x.startSim(R"({"answers": {"CMD_ZREPORT": [{"delayMs": 1200}]}})");
    x.login();
    TfrmVerifoneVIMIntegration &w = x.w();
    w.DoAdminCommand("CMD_ZREPORT", "Z-Rapport er udført");
    QCOMPARE(w.lblStatus->text(), QString("Timeout - Rutinen afbrudt."));
    QCOMPARE(x.printed().size(), 0);
    // Printed when it lands, before any other command could archive it.
    QTRY_COMPARE_WITH_TIMEOUT(x.printed().size(), 1, 5000);
    QVERIFY(x.printed()[0].contains("ZREPORT"));
    QVERIFY(x.archived().contains("CMD_ZREPORT-TransStatus-20260314-103000.txt"));
}

void TestVimWindow::positionNeverReplacesAnUntakenCommand()
{
    VimFixture x;
    x.startSim();
    x.login();
    TfrmVerifoneVIMIntegration &w = x.w();
    x.sim.proc.kill(); // a program that takes nothing more
    x.sim.proc.waitForFinished(3000);
    w.DoSendCommand("CMD_AFBRYD_TRANS");
    w.DoSendFormPos();
    QCOMPARE(readBytes(w.io.commandPath()), QByteArray("CMD_AFBRYD_TRANS\r\n"));
}

void TestVimWindow::windowIsCentredAndSizedForItsContents()
{
    VimFixture x;
    x.startSim();
    QWidget main;
    const QRect avail = main.screen()->availableGeometry();
    main.setGeometry(avail.left() + 40, avail.top() + 30, avail.width() - 60, avail.height() - 40);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    x.vim.release();
    VimIntegration vim{x.f.ctx, x.f.store, [&x] { return &x.bon; }, &main};
    vim.configure = x.vim.configure;
    TfrmVerifoneVIMIntegration &w = vim.create();
    w.show();
    QTRY_VERIFY(w.mayClose());
    // As big as its contents want, as far as the screen allows.
    const QSize want = w.sizeHint().boundedTo(avail.size() - QSize(10, 10));
    QVERIFY2(w.width() >= want.width() && w.height() >= want.height(),
             qPrintable(QString("%1x%2 < %3x%4").arg(w.width()).arg(w.height()).arg(want.width()).arg(want.height())));
    QVERIFY(w.geometry().left() > avail.left() && w.geometry().top() > avail.top()); // not at the corner
    const QPoint offset = w.geometry().center() - main.geometry().center();
    if (w.width() < main.width())
        QVERIFY2(qAbs(offset.x()) <= 10, qPrintable(QString::number(offset.x())));
    if (w.height() < main.height())
        QVERIFY2(qAbs(offset.y()) <= 10, qPrintable(QString::number(offset.y())));
    w.done(0);
}

void TestVimWindow::reports()
{
    VimFixture x;
    x.startSim(R"({"answers": {"CMD_AFSLUTDAG_ADMIN": ["fail"], "CMD_SEND_OFFLINE": [{"none": true}]}})");
    TfrmVerifoneVIMIntegration &w = x.w();
    w.show();
    QTRY_VERIFY(w.mayClose());
    w.btnXRapport->click();
    QCOMPARE(w.lblStatus->text(), QString("Terminal er ikke tilsluttet."));
    w.btnOpen->click();
    QVERIFY(w.DDB_TerminalConnected);
    QVERIFY(!w.btnPayment->isEnabled() && w.btnXRapport->isEnabled());

    w.btnXRapport->click();
    QCOMPARE(w.lblStatus->text(), QString("X-Rapport er udført"));
    QCOMPARE(x.printed().size(), 1);
    QVERIFY(x.printed()[0].contains("XREPORT\r\nTerminal 12345678\r\n"));

    ModalHandler h;
    QString question;
    h.arm([&](QWidget *d) {
        question = d->windowTitle() + ": " + d->findChild<QLabel *>("pnlBekreft")->text();
        QTest::keyClick(d, Qt::Key_Return); // the default answer is "&Nej"
    });
    w.btnZRapport->click();
    QVERIFY(h.done());
    QCOMPARE(question, QString("Kolvani Salgsregistrering: Skal Z-Rapport udskrives og nulstilles?"));
    QCOMPARE(x.commands(), (QList<QByteArray>{"CMD_LOGIN\r\n", "CMD_XREPORT\r\n"}));
    h.arm([&](QWidget *d) { QVERIFY(clickButton(d, "Ja")); });
    w.btnZRapport->click();
    QCOMPARE(w.lblStatus->text(), QString("Z-Rapport er udført"));

    w.btnAfstemning->click();
    QCOMPARE(x.messages, QStringList{"TERMINALS INFORMATION\n \nFejl ved afstemning\n \nFEJL: Ingen forbindelse til "
                                     "indløser\n \nTryk på en tast for at fortsætte. "});
    QCOMPARE(w.lblStatus->text(), QString("Afstemning er udført"));
    QCOMPARE(x.printed().size(), 3);

    // Without "Always print reciept" nothing is printed, not even by "&Udskriv".
    x.f.ctx.KolvaniOffLineIni.writeBool(kSec, "Always print reciept", false);
    w.btnSidsteKvittering->click();
    QCOMPARE(w.lblStatus->text(), QString("Sidste kvittering er hentet"));
    w.btnUdskriv->click();
    QCOMPARE(x.printed().size(), 3);

    // A program that does not answer: the bound ends the wait, and the next try goes through.
    w.btnSendOffline->click();
    QCOMPARE(w.lblResult->text(), QString("Intet svar på CMD_SEND_OFFLINE"));
    QVERIFY(w.btnSendOffline->isEnabled());
    w.btnSendOffline->click();
    QCOMPARE(w.lblStatus->text(), QString("Offline transaktioner er sendt"));

    QCOMPARE(x.commands(), (QList<QByteArray>{"CMD_LOGIN\r\n", "CMD_XREPORT\r\n", "CMD_ZREPORT\r\n",
                                              "CMD_AFSLUTDAG_ADMIN\r\n", "CMD_SIDSTE_KVITTERING\r\n",
                                              "CMD_SEND_OFFLINE\r\n", "CMD_SEND_OFFLINE\r\n"}));
    QVERIFY(x.archived().contains("CMD_ZREPORT-TransStatus-20260314-103000.txt"));
    QVERIFY(x.archived().contains("CMD_XREPORT-KvitteringUS-20260314-103000.txt"));

    // A locked position is sent as it stands and kept in the configuration.
    w.cbLogPosition->setChecked(true);
    w.edLeft->setText("123");
    w.edTop->setText("45");
    w.btnSetPosition->click();
    QTRY_VERIFY(QDir(x.journal).entryList({"*.txt"}).size() > 0
                && readBytes(x.journal + "/" + QDir(x.journal).entryList({"*.txt"}, QDir::Files, QDir::Name).last())
                       == "CMD_FORMPOS;123;45\r\n");
    QCOMPARE(x.f.ctx.KolvaniOffLineIni.readString(kSec, "Left position"), QString("123"));
    QCOMPARE(x.f.ctx.KolvaniOffLineIni.readString(kSec, "Top position"), QString("45"));

    w.btnHide->click();
    QCOMPARE(w.lblStatus->text(), QString("Informationsvindue minimeret"));
    QTRY_VERIFY(x.commands().contains("CMD_MINIMIZE\r\n"));
    w.reject();
}

void TestVimWindow::passwordIsNeverShownOrLogged()
{
    VimFixture x;
    x.f.ctx.log.enabled = true;
    x.f.ctx.log.configFolder = x.tmp.path() + "/";
    x.startSim(R"({"config": {"password": "hemm.lig"}})");
    x.login();
    TfrmVerifoneVIMIntegration &w = x.w();
    QCOMPARE(w.DDB_password, QString("hemm.lig"));
    QStringList seen;
    auto collect = [&] {
        seen << w.windowTitle();
        for (QLabel *l : w.findChildren<QLabel *>())
            seen << l->text();
        for (QPlainTextEdit *m : w.findChildren<QPlainTextEdit *>())
            seen << m->toPlainText();
    };
    x.pay(-100, 42);
    QVERIFY(w.DDB_PaymentDoneOK);
    QCOMPARE(w.lblCommand->text(), QString("CMD_UDBETAL;100,00;42;********"));
    collect();
    QCOMPARE(x.commands().last(), QByteArray("CMD_UDBETAL;100,00;42;hemm.lig\r\n"));

    w.DDB_PaymentMethod = 0;
    w.show();
    QTRY_VERIFY(w.mayClose());
    w.btnHentIndstillinger->click();
    collect();
    const QStringList lines = w.mmoReceiptWithoutCodes->toPlainText().split('\n');
    QVERIFY(lines.contains("password............: ********"));
    QVERIFY(lines.contains("commandlineSplit....: ;"));
    QVERIFY(lines.contains("kvitteringFormat....: 1"));
    QCOMPARE(lines.indexOf("terminal_id.........: 12345678"), 0);
    QCOMPARE(lines.last(), QString("Terminalnr. i brug..: 12345678"));
    QVERIFY(w.mmoReceiptWithCodes->toPlainText().contains("\"password\": \"********\""));
    w.reject();

    for (const QString &s : seen)
        QVERIFY2(!s.contains("hemm.lig"), qPrintable(s));
    for (const auto &j : x.f.mem->jobs)
        QVERIFY(!j.bytes.contains("hemm.lig"));
    const QByteArray log = readBytes(x.f.ctx.log.fileFor(x.f.now.date()));
    QVERIFY2(log.contains("CMD_UDBETAL;100,00;42;********"), log.constData());
    QVERIFY(!log.contains("hemm.lig"));
}

void TestVimWindow::passwordMaskHidesOnlyItsField()
{
    // A password that is also a piece of other values leaves those values as they are.
    VimFixture x;
    x.startSim(R"({"config": {"password": "1"}})");
    TfrmVerifoneVIMIntegration &w = x.w();
    w.show();
    QTRY_VERIFY(w.mayClose());
    w.btnHentIndstillinger->click();
    const QString right = w.mmoReceiptWithCodes->toPlainText();
    QVERIFY2(right.contains("\"password\": \"********\"") && right.contains("\"terminal_id\": \"12345678\"")
                 && right.contains("\"ddb_ecrid\": \"1\""),
             qPrintable(right));
    w.reject();
}

void TestVimWindow::windowClosesWithEnterButNotDuringAnExchange()
{
    VimFixture x;
    x.startSim(R"({"answers": {"CMD_XREPORT": [{"delayMs": 600}]}})");
    x.login();
    TfrmVerifoneVIMIntegration &w = x.w();
    w.DDB_PaymentMethod = 0;
    w.show();
    QTRY_VERIFY(w.mayClose());
    bool refused = false;
    QTimer::singleShot(200, &w, [&] {
        QTest::keyClick(&w, Qt::Key_Return);
        refused = w.isVisible() && w.lblStatus->text() == "Kan ikke lukke vinduet. Kommunikation i gang.";
    });
    w.btnXRapport->click();
    QVERIFY(refused);
    QCOMPARE(w.lblStatus->text(), QString("X-Rapport er udført"));
    QTest::keyClick(w.btnXRapport, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!w.isVisible());
    QCOMPARE(x.f.ctx.KolvaniOffLineIni.readInteger(kSec, "Form width position", 0), w.width());
}

void TestVimWindow::saleScreenBooksTheCardPayment_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("art");
    QTest::newRow("payment") << "1" << QByteArray("CMD_BETAL;150,00;") << 16;
    // A return pays back on the card: the money goes out as a change line.
    QTest::newRow("refund") << "-1" << QByteArray("CMD_UDBETAL;150,00;") << 20;
}

void TestVimWindow::saleScreenBooksTheCardPayment()
{
    QFETCH(QString, quantity);
    QFETCH(QByteArray, command);
    QFETCH(int, art);
    VimFixture x;
    x.f.ctx.settings.BenytDKKOffline = true;
    x.f.ctx.TerminalMode = 2;
    x.startSim();
    x.login();
    Screen s(x.f);
    s.w.BonDirekte = &x.bon;
    s.w.hooks.VimTerminalConnected = [&] { return x.vim.connected(); };
    s.w.hooks.RunVim = [&](Money amount, int bonnr) { return x.vim.pay(amount, bonnr); };
    s.line("4711", "Krus", "150", quantity);
    const int bonnr = x.f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    ModalHandler h;
    h.arm([](QWidget *d) {
        QAbstractButton *b = nullptr;
        for (QAbstractButton *c : d->findChildren<QAbstractButton *>())
            if (c->text() == "Terminal [&T]" && c->isVisible())
                b = c;
        QVERIFY(b);
        QTimer::singleShot(0, b, [b] { b->click(); });
    });
    pressEnter(s.w.edtModtaget);
    QTRY_VERIFY_WITH_TIMEOUT(!s.w.isVisible(), 20000);
    QVERIFY(x.f.store.state.KortBetalt);
    QVERIFY2(x.commands().last().startsWith(command + QByteArray::number(bonnr) + ";")
                 || x.commands().last() == command + QByteArray::number(bonnr) + "\r\n",
             x.commands().last().constData());
    const auto rows = x.f.rows(QString("Select * From BonTrans Where Art = %1").arg(art));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["BETVEJ"].toString(), QString("Kort : Dankort"));
    QCOMPARE(rows[0]["VARENUMMER"].toString(), QString("4571XXXXXXXX1234"));
    QCOMPARE(rows[0]["VARETEKST"].toString(), QString("DANKORT"));
    QCOMPARE(rows[0]["SALGSPRIS"].toDouble(), 150.0);
    QVERIFY(QFileInfo::exists(x.folder + "/Offline bonner/P" + QString::number(bonnr) + ".Bon"));
}

void TestVimWindow::settingsDialog()
{
    VimFixture x;
    x.startSim();
    TfrmVerifoneVIMIntegration &w = x.w();
    w.show();
    QTRY_VERIFY(w.mayClose());
    const QString other = x.tmp.path() + "/andet";
    ModalHandler h;
    QString heading;
    bool startedWithTheSettings = false;
    h.armSequence({[&](QWidget *d) {
                       auto *s = qobject_cast<TfrmVerifoneVIMIntegrationSettings *>(d);
                       QVERIFY(s);
                       startedWithTheSettings = s->edFolder->text() == x.folder && s->cbAlwaysPrint->isChecked()
                                                && s->edFolder->hasFocus();
                       s->pickFolder = [&](const QString &start) { return start == x.folder ? other : QString(); };
                       QTest::keyClick(s->btnFolder, Qt::Key_Space);
                       QTest::keyClick(s->cbAlwaysPrint, Qt::Key_Space);
                       QTimer::singleShot(0, s->btnVisKortnavne, [s] { s->btnVisKortnavne->click(); });
                   },
                   [&](QWidget *d) {
                       heading = d->findChild<QLabel *>("pnlOverskrift")->text();
                       QVERIFY(!d->findChild<QPushButton *>("btnFortryd")->isVisible());
                       QTest::keyClick(d, Qt::Key_Return);
                       QTimer::singleShot(0, [] {
                           if (auto *s = qobject_cast<TfrmVerifoneVIMIntegrationSettings *>(QApplication::activeModalWidget()))
                               QTest::keyClick(s->btnGodkend, Qt::Key_Return);
                       });
                   }});
    w.btnIndstillinger->click();
    QVERIFY(h.done());
    QVERIFY(startedWithTheSettings);
    QCOMPARE(heading, QString("Kortnavne og numre"));
    QCOMPARE(x.f.ctx.KolvaniOffLineIni.readString(kSec, "Communicationfolder"), other);
    QVERIFY(!x.f.ctx.KolvaniOffLineIni.readBool(kSec, "Always print reciept", true));
    QCOMPARE(w.DDB_Folder, other + "/");
    // The configuration file is read when the window is made, not again.
    QCOMPARE(w.DDB_commandlineSplit, QString(";"));
    w.reject();
}

QTEST_MAIN(TestVimWindow)
#include "test_vimwindow.moc"
