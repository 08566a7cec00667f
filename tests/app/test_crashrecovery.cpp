// The real till killed (SIGKILL) at the points of a sale where money can be lost, then
// started again: every receipt ends registered, resumed or cancelled, and no number is
// used twice.
#include "apptest.h"
#include "dialogs.h"
#include "program.h"
#include "ufrmMain.h"
#include "ufrmSalg.h"
#include "numberedit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#ifndef KOLVANI_KILL_DRIVER
#define KOLVANI_KILL_DRIVER ""
#endif

class TestCrashRecovery : public QObject {
    Q_OBJECT
private slots:
    void killedSaleIsSettledAtTheNextStart_data();
    void killedSaleIsSettledAtTheNextStart();
    void killedAroundTheControlUnitEndsRegisteredAndPrintedOnce_data();
    void killedAroundTheControlUnitEndsRegisteredAndPrintedOnce();
};


void TestCrashRecovery::killedSaleIsSettledAtTheNextStart_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("answer"); // the clerk's choice for an unpaid receipt; "" when paid
    QTest::addColumn<int>("art");         // the head row it ends with in BONTRANS
    QTest::addColumn<int>("payments");    // its payment rows there
    QTest::addColumn<int>("change");      // its change rows there
    QTest::addColumn<int>("printed");     // receipts printed and drawers opened after the restart
    QTest::newRow("two lines, cancelled") << "foer-betaling" << "&Annuller bon" << 255 << 0 << 0 << 0;
    QTest::newRow("two lines, resumed and paid") << "foer-betaling" << "&Genoptag" << 99 << 1 << 0 << 1;
    QTest::newRow("payment dialog, cancelled") << "betalingsdialog" << "&Annuller bon" << 255 << 0 << 0 << 0;
    // 100 paid on 75: the 25 still owed is booked as cash paid back, and the clerk told; the
    // receipt, never printed, is printed now and the drawer opens for the change.
    QTest::newRow("change dialog: paid") << "byttepengedialog" << "" << 99 << 1 << 1 << 1;
    // Printed before the kill: not printed a second time.
    QTest::newRow("printed, drawer open: paid") << "efter-udskrift" << "" << 99 << 1 << 0 << 0;
}

void TestCrashRecovery::killedSaleIsSettledAtTheNextStart()
{
    QFETCH(QString, point);
    QFETCH(QString, answer);
    QFETCH(int, art);
    QFETCH(int, payments);
    QFETCH(int, change);
    QFETCH(int, printed);
    const QString driver = QStringLiteral(KOLVANI_KILL_DRIVER);
    if (driver.isEmpty() || !QFile::exists(driver))
        QFAIL("kolvani_kill_driver not built");
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    IniFile(fx.iniPath()).writeBool("GENERAL", "Debug mode", true);
    const QString folder = fx.folder() + "/"; // the debug log lands inside it

    // The till, killed where it stands.
    QProcess p;
    p.start(driver, {folder, point});
    QVERIFY2(p.waitForStarted(5000), qPrintable(p.errorString()));
    QString out;
    QTRY_VERIFY2_WITH_TIMEOUT((out += QString::fromLatin1(p.readAllStandardOutput())).contains("AT " + point),
                              qPrintable(out + QString::fromLocal8Bit(p.readAllStandardError())), 30000);
    p.kill();
    QVERIFY(p.waitForFinished(5000));
    const int bonnr = out.section("bon ", 1, 1).section('\n', 0, 0).toInt();
    QVERIFY2(bonnr > 0, qPrintable(out));
    {
        auto dm = fx.db.module();
        QCOMPARE(scalar(*dm, "Select Count(*) From BonMaster Where Bonnr=:P1", bonnr), 1);
        QCOMPARE(scalar(*dm, "Select Count(*) From BonTrans Where Bonnr=:P1", bonnr), 0);
    }
    const QString screenPrinter = fx.folder() + "/Skaermprinter.prn";
    const auto receiptsPrinted = [&] {
        QFile f(screenPrinter);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Vare to")) : 0;
    };
    const auto drawersOpened = [&] {
        auto dm = fx.db.module();
        return scalar(*dm, "Select Count(*) From LogPengeSkuffe Where LogType=:P1", QString::fromUtf8("Åben Pengeskuffe"));
    };
    const int printedBefore = receiptsPrinted(), drawersBefore = drawersOpened();

    // The next start: the clerk is told before the clerk list.
    ModalHandler h;
    QString told;
    int resumedNr = 0, resumedLines = 0;
    QList<ModalHandler::Fn> answers;
    answers << [&](QWidget *w) {
        told = dialogText(w);
        if (answer.isEmpty())
            static_cast<QMessageBox *>(w)->accept();
        else
            QVERIFY(clickButton(w, answer));
    };
    if (answer == "&Genoptag") {
        answers << [&](QWidget *w) {
            auto *s = qobject_cast<TsfrmSalg *>(w);
            QVERIFY(s);
            resumedNr = s->lblbonnr->text().toInt();
            resumedLines = s->GrBonDetail->rowCount();
            QCOMPARE(s->eksplabel->text(), QString("Ole"));
            // Paid in cash from the amount received, with the keyboard.
            QTimer::singleShot(0, s, [s] {
                QTest::keyClick(s->edtVarenr, Qt::Key_Return);
                QTest::keyClick(s->edtModtaget, Qt::Key_Return);
            });
        };
        answers << [](QWidget *w) { QTest::keyClick(w, Qt::Key_1); };
    }
    h.armSequence(answers, 20000);
    KolvaniProgram prog({folder});
    QVERIFY(prog.context().StartupOK);
    prog.show();
    QTRY_VERIFY_WITH_TIMEOUT(h.done(), 20000);
    // Then the clerk list.
    QTRY_VERIFY_WITH_TIMEOUT(!prog.mainWindow().startupPending() && prog.mainWindow().GrEksp->item(0, 0) && !QApplication::activeModalWidget(), 10000);

    QVERIFY2(told.contains(QString("Bon nr. %1").arg(bonnr)), qPrintable(told));
    QVERIFY2(told.contains("Ekspedient: 1 Ole") && told.contains("Total: 75,00") && told.contains("Vare to"),
             qPrintable(told));
    if (answer == "&Genoptag") {
        QCOMPARE(resumedNr, bonnr);
        QCOMPARE(resumedLines, 2 + 2); // two lines, an empty row and the total
    }
    auto dm = fx.db.module();
    QCOMPARE(scalar(*dm, "Select Count(*) From BonMaster Where Bonnr>=:P1", 0), 0);
    QCOMPARE(scalar(*dm, "Select Count(*) From BonDetail Where Bonnr>=:P1", 0), 0);
    QCOMPARE(scalar(*dm, "Select Count(*) From BonTrans Where Art=:P1", art), 1);
    QCOMPARE(scalar(*dm, "Select Count(*) From BonTrans Where Art In (99, 255) And Bonnr=:P1", bonnr), 1);
    QCOMPARE(scalar(*dm, "Select Art From BonTrans Where Art In (99, 255) And Bonnr=:P1", bonnr), art);
    QCOMPARE(scalar(*dm, "Select Count(*) From BonTrans Where Art=0 And Bonnr=:P1", bonnr), art == 99 ? 2 : 0);
    QCOMPARE(scalar(*dm, "Select Count(*) From BonTrans Where Art=16 And Bonnr=:P1", bonnr), payments);
    QCOMPARE(scalar(*dm, "Select Count(*) From BonTrans Where Art=20 And Bonnr=:P1", bonnr), change);
    if (change)
        QVERIFY2(told.contains("Bonen er udskrevet, og skuffen er åbnet.\r\n\r\nKunden skal have 25,00 kr. "
                               "tilbage kontant."),
                 qPrintable(told));
    QCOMPARE(receiptsPrinted() - printedBefore, printed);
    QCOMPARE(drawersOpened() - drawersBefore, printed);
    if (art == 255)
        QCOMPARE(scalar(*dm, "Select Count(*) From LogPengeSkuffe Where LogType=:P1",
                        "Annullerer Bon :" + QString::number(bonnr)), 1);
    // The next receipt takes a new number.
    QCOMPARE(dm->RunNextBonNr(0), bonnr);
    dm->trDefault.commit();

    QFile log(prog.context().log.fileFor(QDate::currentDate()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    QVERIFY2(text.contains(QString("Uafsluttet bon: Bon nr. %1").arg(bonnr)), qPrintable(text));
    const QString decision = answer.isEmpty()            ? QString("Bon %1 var betalt og er registreret")
                             : answer == "&Genoptag" ? QString("Bon %1 genoptages")
                                                        : QString("Bon %1 er registreret som annulleret");
    QVERIFY2(text.contains(decision.arg(bonnr)), qPrintable(text));
}

void TestCrashRecovery::killedAroundTheControlUnitEndsRegisteredAndPrintedOnce_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("printedBefore"); // receipts that reached the printer before the kill
    QTest::newRow("paid, before the unit call") << "foer-cleancash" << 0;
    QTest::newRow("registered, answer not back") << "under-cleancash" << 0;
    QTest::newRow("answered, not printed") << "efter-cleancash" << 0;
    QTest::newRow("while printing") << "under-udskrift" << 0;
    QTest::newRow("printed, drawer open") << "efter-udskrift" << 1;
}

// Paid in cash and killed anywhere from the payment to BONTRANS: at the next start the receipt
// is registered with the unit exactly once, printed exactly once, with its code, and in
// BONTRANS once.
void TestCrashRecovery::killedAroundTheControlUnitEndsRegisteredAndPrintedOnce()
{
    QFETCH(QString, point);
    QFETCH(int, printedBefore);
    const QString driver = QStringLiteral(KOLVANI_KILL_DRIVER);
    if (driver.isEmpty() || !QFile::exists(driver))
        QFAIL("kolvani_kill_driver not built");
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    fx.useControlUnit();
    const QString folder = fx.folder() + "/";
    const QString simDir = fx.folder() + "/CleanCashSim";
    QDir().mkpath(simDir);
    const auto scenario = [&](const QByteArray &json) {
        QFile f(simDir + "/scenario.json");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    };
    // The unit registers the receipt, and its answer takes longer than the kill.
    scenario(point == "under-cleancash" ? R"({"faults": [{"op": "SendReceipt", "delayAfterMs": 60000}]})" : "{}");
    const auto journalText = [&] {
        QFile f(simDir + "/journal.jsonl");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("no journal");
    };
    // The control codes the unit gave, per receipt number and type.
    const auto registered = [&](int bonnr) {
        QStringList codes;
        QFile f(simDir + "/journal.jsonl");
        if (f.open(QIODevice::ReadOnly))
            while (!f.atEnd()) {
                const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
                const QJsonArray a = o["args"].toArray();
                if (o["op"] == "SendReceipt" && o.contains("controlCode") && a.at(1).toString() == QString::number(bonnr))
                    codes << QString::number(a.at(2).toInt()) + " " + o["controlCode"].toString();
            }
        return codes;
    };

    QProcess p;
    p.start(driver, {folder, point});
    QVERIFY2(p.waitForStarted(5000), qPrintable(p.errorString()));
    QString out;
    QTRY_VERIFY2_WITH_TIMEOUT((out += QString::fromLatin1(p.readAllStandardOutput())).contains("AT " + point),
                              qPrintable(out + QString::fromLocal8Bit(p.readAllStandardError()) + journalText()), 60000);
    const int bonnr = out.section("bon ", 1, 1).section('\n', 0, 0).toInt();
    QVERIFY2(bonnr > 0, qPrintable(out));
    if (point == "under-cleancash")
        QTRY_COMPARE_WITH_TIMEOUT(registered(bonnr).size(), 1, 10000);
    p.kill();
    QVERIFY(p.waitForFinished(5000));
    scenario("{}");
    const QStringList before = registered(bonnr);
    QCOMPARE(before.size(), point == "foer-cleancash" ? 0 : 1);

    const QString screenPrinter = fx.folder() + "/Skaermprinter.prn";
    const auto printedText = [&] {
        QFile f(screenPrinter);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    QCOMPARE(int(printedText().count("Vare to")), printedBefore);

    ModalHandler h;
    QString told;
    h.armSequence({[&](QWidget *w) {
                      told = dialogText(w);
                      static_cast<QMessageBox *>(w)->accept();
                  }},
                  20000);
    KolvaniProgram prog({folder});
    QVERIFY(prog.context().StartupOK);
    prog.show();
    QTRY_VERIFY_WITH_TIMEOUT(h.done(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!prog.mainWindow().startupPending() && prog.mainWindow().GrEksp->item(0, 0) && !QApplication::activeModalWidget(), 10000);

    const QStringList after = registered(bonnr);
    QCOMPARE(after.size(), 1);
    QVERIFY2(after[0].startsWith("0 "), qPrintable(after[0]));
    const QString code = after[0].mid(2);
    const QString printed = printedText();
    QCOMPARE(int(printed.count("Vare to")), 1);
    QVERIFY2(printed.contains(code.left(40)), qPrintable(printed));
    auto dm = fx.db.module();
    QCOMPARE(scalar(*dm, "Select Count(*) From BonTrans Where Art=99 And Bonnr=:P1", bonnr), 1);
    QCOMPARE(scalar(*dm, "Select Count(*) From BonMaster Where Bonnr>=:P1", 0), 0);
    QCOMPARE(scalar(*dm, "Select Count(*) From CLEANCASH Where Art=1 And KV_BONNR=:P1", bonnr), 1);
    QCOMPARE(scalar(*dm, "Select Count(*) From CLEANCASH Where Art=255 And KV_BONNR>=:P1", 0), 0);
    // The clerk is told what was done.
    QVERIFY2(told.contains("Den var betalt og er nu registreret"), qPrintable(told));
    QVERIFY2(told.contains(printedBefore ? "Bonen var udskrevet og er ikke udskrevet igen."
                                         : "Bonen er udskrevet, og skuffen er åbnet."),
             qPrintable(told));
    if (!printedBefore)
        QVERIFY2(told.contains("Registreret i CleanCash med kontrolkode " + code), qPrintable(told));
}

QTEST_MAIN(TestCrashRecovery)
#include "test_crashrecovery.moc"
