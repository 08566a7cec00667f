// A card payment is never lost: the till is killed with SIGKILL while the driver simulator is in
// the middle of a payment; the next start finds what the driver left, tells the clerk and prints
// the driver's receipt, and the handler window's recovery still runs.
#include "UPointHandler.h"
#include "dialogs.h"
#include "pointrecovery.h"
#include "pointsim.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "ufrmBonDirekte.h"
#include "ufrmInfo.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

class TestPointBetKill : public QObject {
    Q_OBJECT
private slots:
    void killedMidPaymentIsFoundAtTheNextStart();
};

void TestPointBetKill::killedMidPaymentIsFoundAtTheNextStart()
{
    PointSim sim;
    QVERIFY(sim.start("[driver]\nterminal = 1\n"
                      "[Sale.p]\n"
                      "display 1 VENT (ARBEJDER)\n"
                      "write 120 4571\\x20XXXX\\x20XXXX\\x201234,1\n"
                      "wait 160 1 10000\n"
                      "line $result        KOEBSKVITTERING\n"
                      "line $result BELOEB DKK $amount\n"
                      "line $result          GODKENDT\n"
                      "snapshot working\n"
                      "sleep 60000\n"
                      "answer 0\n"));
    QTemporaryDir cfg;
    {
        IniFile ini(cfg.path() + "/KolvaniOffline.ini");
        ini.writeString("POINT", "Mappe", sim.folder());
        ini.writeInteger("POINT", "VenteTid", 2);
    }

    QProcess till;
    till.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    till.start(QStringLiteral(KOLVANI_POINTBET_HELPER), {cfg.path(), "99.50", "31"});
    QVERIFY(till.waitForStarted(5000));
    QDeadlineTimer dl(15000);
    bool working = false;
    while (!dl.hasExpired() && !working) {
        for (const PointJournalEntry &e : sim.journal())
            working = working || (e.kind == "SNAPSHOT" && e.name == "working");
        QTest::qWait(20);
    }
    QVERIFY2(working, "the payment never reached the driver");
    QCOMPARE(till.state(), QProcess::Running);
    ::kill(pid_t(till.processId()), SIGKILL);
    QVERIFY(till.waitForFinished(5000));
    QCOMPARE(till.exitStatus(), QProcess::CrashExit);

    // What the till and the driver left: the payment mark and the driver's receipt.
    QCOMPARE(sim.komm().mid(162, 1), QByteArray("1"));
    QCOMPARE(sim.komm().mid(160, 1), QByteArray("1"));
    QVERIFY(QFileInfo::exists(sim.folder() + "Sale.000000000000031"));

    // The next start of the till.
    TDMOffline dm;
    AppContext ctx(dm);
    ctx.ConfigFolder = cfg.path();
    ctx.KolvaniOffLineIni.setFileName(cfg.path() + "/KolvaniOffline.ini");
    auto mem = installPrintBackend(ctx, std::make_shared<MemoryPrintBackend>());
    PrinterState &st = printerState(ctx);
    st.BonprinterNavn = QStringLiteral("Bonprinter 1");
    st.BonprinterType = QStringLiteral("Epson Thermo TM-88");
    PrinterProfile::ApplyBuiltIn(st.BonprinterType, st.profile);
    TfrmBonDirekte bon(ctx);
    TfrmPointHandler2 h(ctx, &bon);

    ModalHandler mh;
    QString told;
    mh.arm([&](QWidget *w) {
        auto *info = qobject_cast<TfrmInfo *>(w);
        QVERIFY(info);
        told = info->windowTitle() + "|" + info->Memo1->toPlainText();
        QVERIFY(clickButton(w, "Fortsæt"));
    });
    QVERIFY(PointRecovery::CheckAtStart(h, nullptr));
    QVERIFY(mh.done());
    QVERIFY2(told.startsWith("KORTBETALING IKKE AFSLUTTET|"), qPrintable(told));
    QVERIFY(told.contains("Ved sidste kørsel blev en kortbetaling på bon 31 ikke afsluttet."));
    QVERIFY(told.contains("Kortet KAN være trukket"));
    QCOMPARE(mem->jobs.size(), 1);
    QCOMPARE(mem->jobs[0].title, QString("Kolvani. Point log"));
    QVERIFY(mem->jobs[0].bytes.contains("BELOEB DKK 99,50"));
    // The mark stays until the terminal's own recovery has run.
    QCOMPARE(sim.komm().mid(162, 1), QByteArray("1"));

    // The terminal opened and its handler window: the clerk is told again; what the driver left
    // was printed at the start already, so the handler only clears the mark.
    h.OpenTerminal(nullptr);
    QVERIFY(h.PointAaben);
    ModalHandler again;
    QString toldAgain, locked;
    again.armSequence({[&](QWidget *w) {
                           toldAgain = w->windowTitle();
                           QVERIFY(clickButton(w, "Fortsæt"));
                       },
                       [&](QWidget *w) {
                           if (qobject_cast<QMessageBox *>(w)) {
                               locked = dialogText(w);
                               QTest::keyClick(w, Qt::Key_Return);
                           }
                       },
                       [](QWidget *w) {
                           if (qobject_cast<QMessageBox *>(w))
                               QTest::keyClick(w, Qt::Key_Return);
                       }});
    PointRecovery::CheckBeforeHandling(h, nullptr);
    QCOMPARE(toldAgain, QString("KORTBETALING IKKE AFSLUTTET"));
    QTimer::singleShot(0, [&] {
        auto guard = qScopeGuard([&] { h.done(0); });
        QTRY_COMPARE_WITH_TIMEOUT(sim.komm().mid(162, 1), QByteArray("0"), 5000);
        h.btnClose->click();
    });
    h.ShowHandling(nullptr);
    QVERIFY(locked.startsWith("Terminalen er låst."));
    QCOMPARE(mem->jobs.size(), 1);

    // A till started again without a locked terminal says nothing.
    ModalHandler none;
    none.arm([](QWidget *w) { QFAIL(qPrintable("unexpected " + w->windowTitle())); });
    TfrmPointHandler2 h2(ctx, &bon);
    QVERIFY(!PointRecovery::CheckAtStart(h2, nullptr));
    QTest::qWait(100);
    QCOMPARE(mem->jobs.size(), 1);
}

QTEST_MAIN(TestPointBetKill)
#include "test_pointbet_kill.moc"
