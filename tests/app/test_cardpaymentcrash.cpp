// A card payment is never lost: the real till is killed with SIGKILL while the Point driver
// simulator is in the middle of its card payment. At the next start the clerk is told, before
// anything else, that the card may have been charged, and the driver's receipt is printed.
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

#ifndef KOLVANI_KILL_DRIVER
#define KOLVANI_KILL_DRIVER ""
#endif

class TestCardPaymentCrash : public QObject {
    Q_OBJECT
private slots:
    void killedInTheMiddleOfACardPayment();
};

void TestCardPaymentCrash::killedInTheMiddleOfACardPayment()
{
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
                      "snapshot working\n"
                      "sleep 60000\n"
                      "answer 0\n"));
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    {
        auto dm = fx.db.module();
        dm->Qtemp.setSql("Update AFDELINGSOPLYSNINGER Set BENYTDKKOFFLINE=1");
        dm->Qtemp.exec();
        dm->trDefault.commit();
    }
    fx.writeIni(fx.db.path);
    {
        IniFile ini(fx.iniPath());
        ini.writeString("POINT", "Mappe", sim.folder());
        ini.writeInteger("POINT", "VenteTid", 2);
    }
    const QString folder = fx.folder() + "/";

    QProcess till;
    till.start(driver, {folder, "kortbetaling"});
    QVERIFY2(till.waitForStarted(5000), qPrintable(till.errorString()));
    QString out;
    auto working = [&] {
        for (const PointJournalEntry &e : sim.journal())
            if (e.kind == "SNAPSHOT" && e.name == "working")
                return true;
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT((out += QString::fromLatin1(till.readAllStandardOutput())).contains("AT kortbetaling")
                                  && working(),
                              qPrintable(out + QString::fromLocal8Bit(till.readAllStandardError())), 30000);
    till.kill(); // SIGKILL
    QVERIFY(till.waitForFinished(5000));
    QCOMPARE(sim.komm().mid(162, 1), QByteArray("1"));
    const int bonnr = out.section("bon ", 1, 1).section('\n', 0, 0).toInt();
    QVERIFY2(bonnr > 0, qPrintable(out));
    ScreenPrintBackend::Clear(fx.folder());

    // The next start.
    ModalHandler h;
    QString told, unfinished;
    h.armSequence({[&](QWidget *w) {
                       auto *info = qobject_cast<TfrmInfo *>(w);
                       QVERIFY2(info, qPrintable(w->objectName()));
                       told = info->windowTitle() + "|" + info->Memo1->toPlainText();
                       QVERIFY(clickButton(w, "Fortsæt"));
                   },
                   [&](QWidget *w) {
                       unfinished = dialogText(w);
                       QVERIFY(clickButton(w, "&Annuller bon"));
                   }},
                  20000);
    KolvaniProgram prog({folder});
    QVERIFY(prog.context().StartupOK);
    prog.show();
    QTRY_VERIFY_WITH_TIMEOUT(h.done(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!prog.mainWindow().startupPending() && prog.mainWindow().GrEksp->item(0, 0) && !QApplication::activeModalWidget(), 10000);

    QVERIFY2(told.startsWith("KORTBETALING IKKE AFSLUTTET|"), qPrintable(told));
    QVERIFY2(told.contains(QString("Ved sidste kørsel blev en kortbetaling på bon %1 ikke afsluttet.").arg(bonnr)),
             qPrintable(told));
    QVERIFY(told.contains("Kortet KAN være trukket"));
    QVERIFY2(unfinished.contains(QString("Bon nr. %1").arg(bonnr)), qPrintable(unfinished));
    bool printed = false;
    for (const auto &j : ScreenPrintBackend::ReadJobs(fx.folder()))
        printed = printed || (j.title == "Kolvani. Point log" && j.bytes.contains("BELOEB DKK 75,00"));
    QVERIFY(printed);
    QCOMPARE(sim.komm().mid(162, 1), QByteArray("1")); // until the terminal is unlocked
}

QTEST_MAIN(TestCardPaymentCrash)
#include "test_cardpaymentcrash.moc"
