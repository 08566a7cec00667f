// A card payment is never lost nor taken twice: the real till is killed with SIGKILL at each
// moment of a card sale on the Point driver simulator. At the next start the clerk is told,
// before anything else, that the card may have been charged, the driver's receipt is printed,
// and an approval the till had not booked is booked once.
#include "apptest.h"
#include "dialogs.h"
#include "inifile.h"
#include "pointsim.h"
#include "program.h"
#include "rawprinter.h"
#include "ufrmInfo.h"
#include "ufrmMain.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <csignal>

#ifndef KOLVANI_KILL_DRIVER
#define KOLVANI_KILL_DRIVER ""
#endif


class TestCardPaymentCrash : public QObject {
    Q_OBJECT
private slots:
    void killedInTheMiddleOfACardPayment_data();
    void killedInTheMiddleOfACardPayment();
    void stopSignalDuringTheOpeningClosesTheTerminal();
};

void TestCardPaymentCrash::killedInTheMiddleOfACardPayment_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<QByteArray>("answer"); // the driver's steps after its receipt
    QTest::addColumn<int>("approvals");     // what the terminal approved for the receipt
    QTest::addColumn<QByteArray>("mark");   // offset 162 once the next start has settled
    // No answer yet: the card may be charged, the receipt shows no card payment, the mark stays.
    QTest::newRow("waiting for the answer") << "kortbetaling" << QByteArray("snapshot working\nsleep 60000\nanswer 0\n")
                                            << 0 << QByteArray("1");
    // Approved, killed before the card line was committed: the next start books it once.
    QTest::newRow("approved, not booked") << "kortgodkendt" << QByteArray("answer 0\nsnapshot working\n") << 1
                                          << QByteArray("0");
}

void TestCardPaymentCrash::killedInTheMiddleOfACardPayment()
{
    QFETCH(QString, point);
    QFETCH(QByteArray, answer);
    QFETCH(int, approvals);
    QFETCH(QByteArray, mark);
    const QString driver = QStringLiteral(KOLVANI_KILL_DRIVER);
    if (driver.isEmpty() || !QFile::exists(driver))
        QFAIL("kolvani_kill_driver not built");
    PointSim sim;
    QVERIFY(sim.start("[driver]\nterminal = 1\n"
                      "[Sale.p]\n"
                      "display 1 VENT (ARBEJDER)\n"
                      "write 120 4571\\x20XXXX\\x20XXXX\\x201234,1\n"
                      "line $result        KOEBSKVITTERING\n"
                      "line $result BELOEB DKK $amount\n"
                      "line $result          GODKENDT\n"
                      + answer));
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.useCardTerminal();
    fx.writeIni(fx.db.path);
    {
        IniFile ini(fx.iniPath());
        ini.writeString("POINT", "Mappe", sim.folder());
        ini.writeInteger("POINT", "VenteTid", 2);
    }
    const QString folder = fx.folder() + "/";

    QProcess till;
    till.start(driver, {folder, point});
    QVERIFY2(till.waitForStarted(5000), qPrintable(till.errorString()));
    QString out;
    auto working = [&] {
        for (const PointJournalEntry &e : sim.journal())
            if (e.kind == "SNAPSHOT" && e.name == "working")
                return true;
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT((out += QString::fromLatin1(till.readAllStandardOutput())).contains("AT " + point)
                                  && working(),
                              qPrintable(out + QString::fromLocal8Bit(till.readAllStandardError())), 30000);
    till.kill(); // SIGKILL
    QVERIFY(till.waitForFinished(5000));
    QCOMPARE(sim.komm().mid(162, 1), QByteArray("1"));
    const int bonnr = out.section("bon ", 1, 1).section('\n', 0, 0).toInt();
    QVERIFY2(bonnr > 0, qPrintable(out));
    ScreenPrintBackend::Clear(fx.folder());

    // The next start: the clerk is told first; a receipt still unpaid is cancelled, one the
    // booked approval paid is registered.
    ModalHandler h;
    QString told, unfinished, booked;
    h.armSequence({[&](QWidget *w) {
                       auto *info = qobject_cast<TfrmInfo *>(w);
                       QVERIFY2(info, qPrintable(w->objectName()));
                       told = info->windowTitle() + "|" + info->Memo1->toPlainText();
                       QVERIFY(clickButton(w, "Fortsæt"));
                   },
                   [&](QWidget *w) {
                       if (approvals) {
                           booked = dialogText(w);
                           QTest::keyClick(w, Qt::Key_Return);
                       } else {
                           unfinished = dialogText(w);
                           QVERIFY(clickButton(w, "&Annuller bon"));
                       }
                   },
                   [&](QWidget *w) {
                       unfinished = dialogText(w);
                       if (auto *b = qobject_cast<QMessageBox *>(w))
                           b->accept();
                   }},
                  20000);
    // A window beyond those the handler expects, or one left open, fails instead of hanging.
    ModalGuard guard(25000, [&h](QWidget *) { return !h.done(); });
    KolvaniProgram prog({folder});
    QVERIFY(prog.context().StartupOK);
    prog.show();
    QTRY_VERIFY_WITH_TIMEOUT(!prog.mainWindow().startupPending() && prog.mainWindow().GrEksp->item(0, 0)
                                 && !QApplication::activeModalWidget(),
                             20000);

    QVERIFY2(told.startsWith("KORTBETALING IKKE AFSLUTTET|"), qPrintable(told));
    QVERIFY2(told.contains(QString("Ved sidste kørsel blev en kortbetaling på bon %1 ikke afsluttet.").arg(bonnr)),
             qPrintable(told));
    QVERIFY(told.contains("Kortet KAN være trukket"));
    QVERIFY2(unfinished.contains(QString("Bon nr. %1").arg(bonnr)), qPrintable(unfinished));
    if (approvals)
        QVERIFY2(booked.contains(QString("Terminalen godkendte kortbetalingen på bon %1 på 75,00").arg(bonnr)),
                 qPrintable(booked));
    bool printed = false;
    for (const auto &j : ScreenPrintBackend::ReadJobs(fx.folder()))
        printed = printed || (j.title == "Kolvani. Point log" && j.bytes.contains("BELOEB DKK 75,00"));
    // What the driver left is printed (an approval without a receipt signal left nothing).
    QCOMPARE(printed, approvals == 0);

    // Per receipt: what the terminal approved equals what the till booked, and the terminal
    // asked for nothing twice.
    QCOMPARE(sim.komm().mid(23, 1) == "0" ? 1 : 0, approvals);
    auto dm = fx.db.module();
    const int bookedLines =
        scalar(*dm, "Select Count(*) From BonTrans Where Art=16 And BetVej Starting With 'Kort : ' And Bonnr=:P1", bonnr)
        + scalar(*dm, "Select Count(*) From BonDetail Where Art=16 And BetVej Starting With 'Kort : ' And Bonnr=:P1", bonnr);
    QCOMPARE(bookedLines, approvals);
    QCOMPARE(sim.requests().size(), 1);
    QCOMPARE(sim.komm().mid(162, 1), mark);
}

void TestCardPaymentCrash::stopSignalDuringTheOpeningClosesTheTerminal()
{
    const QString driver = QStringLiteral(KOLVANI_KILL_DRIVER);
    if (driver.isEmpty() || !QFile::exists(driver))
        QFAIL("kolvani_kill_driver not built");
    PointSim sim;
    QVERIFY(sim.start("[Init.p]\nsleep 1500\nanswer 0\n"));
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    IniFile(fx.iniPath()).writeString("POINT", "Mappe", sim.folder());
    QProcess till;
    till.start(driver, {fx.folder() + "/", "aabner"});
    QVERIFY2(till.waitForStarted(5000), qPrintable(till.errorString()));
    QString out;
    QTRY_VERIFY2_WITH_TIMEOUT((out += QString::fromLatin1(till.readAllStandardOutput())).contains("AT aabner"),
                              qPrintable(out), 30000);
    QCOMPARE(sim.requests().size(), 1); // Init.p, still unanswered
    ::kill(pid_t(till.processId()), SIGTERM);
    const bool finished = till.waitForFinished(5000);
    QStringList sent;
    for (const auto &r : sim.requests())
        sent << r.name;
    QVERIFY2(finished, qPrintable(sent.join(QLatin1Char(32)) + " | " + QString::fromLatin1(till.readAllStandardError())));
    QCOMPARE(till.exitStatus(), QProcess::NormalExit);
    QCOMPARE(till.exitCode(), 0);
    // The opening ended within its bound, and the till closed the terminal as F8 does.
    QStringList names;
    for (const auto &r : sim.requests())
        names << r.name;
    QCOMPARE(names, QStringList({"Init.p", "Open.p", "Close.p"}));
}

QTEST_MAIN(TestCardPaymentCrash)
#include "test_cardpaymentcrash.moc"
