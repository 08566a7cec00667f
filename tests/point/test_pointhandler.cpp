// The Point handler against the driver simulator as a separate process: opening and closing,
// the administrative commands byte for byte, a locked terminal, the logs and the windows.
#include "../printing/printfixture.h"
#include "UPointHandler.h"
#include "dialogs.h"
#include "pointlog.h"
#include "pointsim.h"
#include "ufrmBonDirekte.h"
#include "ufrmInfo.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

namespace {
QByteArray field(const QByteArray &b, int n = 20) { return b + QByteArray(qMax<qsizetype>(0, n - b.size()), ' '); }
const QByteArray kFill20(20, '\xA5');

struct HandlerFixture {
    PrintFixture pf;
    PointSim sim;
    TfrmBonDirekte bon{pf.ctx};
    std::unique_ptr<TfrmPointHandler2> h;

    explicit HandlerFixture(const QByteArray &scenario, int venteTid = 2)
    {
        if (!sim.start(scenario))
            qFatal("the Point simulator did not start (%s)", qPrintable(PointSim::program()));
        pf.ctx.KolvaniOffLineIni.writeString("POINT", "Mappe", sim.folder());
        pf.ctx.KolvaniOffLineIni.writeInteger("POINT", "VenteTid", venteTid);
        h = std::make_unique<TfrmPointHandler2>(pf.ctx, &bon);
    }
    QByteArray file(const QString &name) const { return sim.readFile(name); }
};

// Runs fn while message boxes are answered with OK; returns their texts.
QStringList answeringMessages(const std::function<void()> &fn, int n = 1)
{
    ModalHandler mh;
    QStringList seen;
    QList<ModalHandler::Fn> fns;
    for (int i = 0; i < n; ++i)
        fns << [&seen](QWidget *w) {
            if (auto *i = qobject_cast<TfrmInfo *>(w)) {
                seen << QStringLiteral("INFO ") + i->Memo1->toPlainText().split('\n').value(3);
                i->btnOK->click();
            }
            else
                QTest::keyClick(w, Qt::Key_Return);
        };
    mh.armSequence(fns);
    fn();
    return seen + mh.seenTexts;
}
}

class TestPointHandler : public QObject {
    Q_OBJECT
private slots:
    void openAndCloseImages();
    void openFailures_data();
    void openFailures();
    void closeReportsTheDriversError();
    void adminCommandImages_data();
    void adminCommandImages();
    void keepAliveRaisesTheCounter();
    void clockFunctionsExplainARefusalTwice();
    void cancelAndUnreadableResult();
    void lockedTerminalFoundAtOpening();
    void windowFunctionsAndPrintedLog();
    void displayMirror();
    void logFiles();
};

void TestPointHandler::openAndCloseImages()
{
    HandlerFixture f("");
    const QByteArray start = f.sim.komm();
    QCOMPARE(answeringMessages([&] { f.h->ShowHandling(nullptr); }), QStringList({"Point terminal er lukket"}));
    f.h->OpenTerminal(nullptr);
    QVERIFY(f.h->PointAaben);
    QVERIFY(f.h->ViaFellesFil);
    auto req = f.sim.requests();
    QCOMPARE(req.size(), 2);
    QByteArray want = start;
    want.replace(3, 20, field("Init.p")).replace(23, 20, kFill20);
    QCOMPARE(req[0].image, want);
    QByteArray wantOpen = start;
    wantOpen.replace(3, 20, field("Open.p")).replace(23, 20, kFill20);
    QCOMPARE(req[1].image, wantOpen);
    QCOMPARE(answeringMessages([&] { f.h->OpenTerminal(nullptr); }), QStringList({"Point terminal allerede åbnet"}));

    const QByteArray beforeClose = f.sim.komm();
    f.h->CloseTerminal(nullptr);
    QVERIFY(!f.h->PointAaben);
    req = f.sim.requests();
    QCOMPARE(req.size(), 3);
    QByteArray wantClose = beforeClose;
    wantClose.replace(3, 20, field("Close.p")).replace(23, 20, kFill20);
    QCOMPARE(req[2].image, wantClose);
    QCOMPARE(answeringMessages([&] { f.h->CloseTerminal(nullptr); }), QStringList({"Point terminal allerede Lukket"}));
}

void TestPointHandler::openFailures_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("driver off") << QByteArray("[driver]\nrunning = 0\n") << "Driveren er ikke startet op!" << false
                                << QStringList();
    QTest::newRow("no KOMM2.P") << QByteArray("[driver]\nkomm = 0\n") << "KOMM2.P" << false << QStringList();
    QTest::newRow("already open") << QByteArray("[driver]\nterminal = 1\n") << QString() << true << QStringList();
    QTest::newRow("init silent") << QByteArray("[Init.p]\n") << "Time out ved åbning af Point Terminal !" << false
                                 << QStringList({"Init.p"});
    QTest::newRow("open silent") << QByteArray("[Open.p]\n") << "Åbning af Point terminal fik Time Out !" << false
                                 << QStringList({"Init.p", "Open.p"});
    // A refusal is explained; an answer that is no number is waited past, up to the bound.
    QTest::newRow("init refused") << QByteArray("[Init.p]\nanswer 3\n") << " Retur værdi: 3" << false
                                  << QStringList({"Init.p"});
    QTest::newRow("open refused") << QByteArray("[Open.p]\nanswer 9\n") << " Retur værdi: 9" << false
                                  << QStringList({"Init.p", "Open.p"});
    QTest::newRow("init garbage") << QByteArray("[Init.p]\nwrite 23 abc\n") << "Time out ved åbning af Point Terminal !"
                                  << false << QStringList({"Init.p"});
    QTest::newRow("init garbage, then a number")
        << QByteArray("[Init.p]\nwrite 23 abc\nsleep 300\nanswer 0\n") << QString() << true
        << QStringList({"Init.p", "Open.p"});
}

void TestPointHandler::openFailures()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QString, msg);
    QFETCH(bool, open);
    QFETCH(QStringList, sent);
    HandlerFixture f(scenario, 1);
    f.h->DriverSlukket = true; // an earlier F5 found the driver off: this one looks again
    const QStringList seen = answeringMessages([&] { f.h->OpenTerminal(nullptr); });
    if (msg.isEmpty()) {
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join('|')));
    } else {
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].contains(msg), qPrintable(seen[0]));
    }
    if (QByteArray(QTest::currentDataTag()) == "no KOMM2.P")
        QVERIFY(seen[0].contains(f.sim.folder()));
    QCOMPARE(f.h->PointAaben, open);
    QStringList names;
    for (const auto &r : f.sim.requests())
        names << r.name;
    QCOMPARE(names, sent);
}

void TestPointHandler::closeReportsTheDriversError()
{
    HandlerFixture f("[Close.p]\nextended 65537\nanswer 5\n");
    f.h->OpenTerminal(nullptr);
    QVERIFY(f.h->PointAaben);
    QString caption, heading, text;
    bool cancelVisible = true;
    ModalHandler mh;
    mh.arm([&](QWidget *w) {
        auto *i = qobject_cast<TfrmInfo *>(w);
        QVERIFY(i);
        caption = i->windowTitle();
        heading = i->pnlOverskrift->text();
        text = i->Memo1->toPlainText();
        cancelVisible = i->btnFortryd->isVisible();
        i->btnOK->click();
    });
    f.h->CloseTerminal(nullptr);
    QVERIFY(mh.done());
    QVERIFY(f.h->PointAaben); // still open: the driver did not close it
    QCOMPARE(caption, QString("POINT TERMINAL"));
    QCOMPARE(heading, QString("Problemer med lukning af Point Terminal"));
    QVERIFY(!cancelVisible);
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.mid(0, 5), QStringList({" ", "Der opstod et problem mht. kommunikation til Point Terminalen. ", " ",
                                           " Retur værdi: 5 , 65537", " FEJL: Terminalen ikke klar. "}));
    QCOMPARE(lines.last(), QString(" "));
    QVERIFY(lines.contains(" Inden Kolvani Salgsregistreringen startes, skal der i Point Terminalens display stå: \"LUKKET\""));

    // The other forms of the answer line, from the same builder.
    auto line4 = [](int a, const QByteArray &ext) { return PointLog::explanationLines(a, ext).mid(3, 3); };
    QCOMPARE(line4(Answer::Undeliverable, field("65538"))[0],
             QString(" Retur værdi: 0. Kommunikation fuldført. Svaret kunne ikke afleveres."));
    QCOMPARE(line4(7, field("65538")),
             QStringList({" Retur værdi: 7 , 65538", " FEJL: Ingen forbindelse", " "}));
    QCOMPARE(line4(7, field("0"))[0], QString(" Retur værdi: 7"));
    QCOMPARE(line4(7, kFill20)[0], QString(" Retur værdi: 7"));
    QCOMPARE(line4(7, field("12"))[1], QString(" "));
}

void TestPointHandler::adminCommandImages_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("zero4344");
    QTest::addColumn<QString>("result");
    QTest::newRow("TRap") << "TRap" << QByteArray("TRap.p") << true << "TRap.Res";
    QTest::newRow("DLLv") << "DLLv" << QByteArray("DLLv.p") << false << "DLLv.Res";
    QTest::newRow("NuLog") << "NuLog" << QByteArray("NuLog.p") << false << "NuLog.Res";
    QTest::newRow("LastBon") << "LastBon" << QByteArray("LastBon.p") << true << "LastBon.Res";
    QTest::newRow("LaasOp") << "LaasOp" << QByteArray("LaasOp.p") << true << "LaasOp.Res";
    QTest::newRow("UrPBS") << "UrPBS" << QByteArray("UrPBS.p") << false << "";
    QTest::newRow("UrPoint") << "UrPoint" << QByteArray("UrPoint.p") << false << "";
}

void TestPointHandler::adminCommandImages()
{
    QFETCH(QString, which);
    QFETCH(QByteArray, command);
    QFETCH(bool, zero4344);
    QFETCH(QString, result);
    const QMap<QString, const PointAdminCommand *> cmds = {
        {"TRap", &PointAdminCommand::TerminalRapport()}, {"DLLv", &PointAdminCommand::DllVersion()},
        {"NuLog", &PointAdminCommand::NuvBeholdning()},  {"LastBon", &PointAdminCommand::SidsteBon()},
        {"LaasOp", &PointAdminCommand::LaasOp()},        {"UrPBS", &PointAdminCommand::UrPBS()},
        {"UrPoint", &PointAdminCommand::UrPoint()}};
    // Answer 1 to the unlock: a success too. LastBon and LaasOp leave a receipt.
    HandlerFixture f("[driver]\nterminal = 1\n[LastBon.p]\nline LastBon.Res Sidste bon\nanswer 0\n"
                     "[LaasOp.p]\nline LaasOp.Res Laast op\nanswer 1\n");
    f.h->OpenTerminal(nullptr);
    QVERIFY(f.h->PointAaben);
    f.h->WaitCounter = 5;
    const QByteArray before = f.sim.komm();
    bool ok = false;
    const QStringList seen = answeringMessages([&] { ok = f.h->UdfoerKommando(*cmds[which]); });
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('|')));
    QVERIFY(ok);
    const auto req = f.sim.requests();
    QCOMPARE(req.size(), 1);
    QByteArray want = before;
    want.replace(3, 20, field(command)).replace(23, 20, kFill20);
    QCOMPARE(req[0].image, want);
    const QByteArray after = f.sim.komm();
    QCOMPARE(after.mid(23, 20), kFill20); // cleaned up
    QCOMPARE(after.mid(43, 2), zero4344 ? QByteArray("00") : before.mid(43, 2));
    if (!result.isEmpty()) {
        QVERIFY(!QFile::exists(f.sim.folder() + result)); // read, then deleted
        QVERIFY(!f.h->mmobon->toPlainText().isEmpty());
    }
    const bool taken = which == "TRap" || which == "DLLv" || which == "LastBon" || which == "LaasOp";
    QCOMPARE(after.mid(437, 1), taken ? QByteArray("1") : before.mid(437, 1));
    // The built-in TRap.p sends one keep-alive.
    QCOMPARE(f.h->WaitCounter, which == "DLLv" || which == "NuLog" ? 1 : which == "TRap" ? 6 : 5);
}

void TestPointHandler::keepAliveRaisesTheCounter()
{
    HandlerFixture f("[driver]\nterminal = 1\n[TRap.p]\nkeepalive 2 700\nline TRap.Res Rapport\nanswer 0\n", 1);
    f.h->OpenTerminal(nullptr);
    f.h->WaitCounter = 3;
    // 1.4 s of keep-alives outlasts the one-second bound: each restarts it.
    QVERIFY(f.h->UdfoerKommando(PointAdminCommand::TerminalRapport()));
    QCOMPARE(f.h->WaitCounter, 5);
    QCOMPARE(f.h->mmobon->toPlainText(), QString("Rapport"));
    int acks = 0;
    for (const auto &e : f.sim.journal())
        acks += e.kind == "KEEPALIVE-ACK";
    QCOMPARE(acks, 2);

    // The clock commands take no keep-alive: the bound ends them with the explanation window.
    HandlerFixture g("[driver]\nterminal = 1\n[UrPBS.p]\nkeepalive 1 100\nanswer 0\n", 1);
    g.h->OpenTerminal(nullptr);
    bool ok = true;
    QStringList seen = answeringMessages([&] { ok = g.h->UdfoerKommando(PointAdminCommand::UrPBS()); });
    QVERIFY(!ok);
    QCOMPARE(seen, QStringList({"INFO  Retur værdi: 2147483646"}));
}

void TestPointHandler::clockFunctionsExplainARefusalTwice()
{
    // From the function list: a refusal is explained twice, a time-out once.
    HandlerFixture f("[driver]\nterminal = 1\n[UrPoint.p]\nanswer 7\n[UrPBS.p]\n", 1);
    f.h->OpenTerminal(nullptr);
    QVERIFY(f.h->PointAaben);
    const auto run = [&](int position, int windows) {
        f.h->cbFunktion->setCurrentIndex(position);
        return answeringMessages([&] { f.h->btnFunktion->click(); }, windows);
    };
    QStringList seen = run(5, 2);
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen[0].startsWith("INFO  Retur værdi: 7"), qPrintable(seen.join('|')));
    QCOMPARE(seen[1], seen[0]);
    seen = run(4, 2); // a second window would be answered and counted too
    QCOMPARE(seen, QStringList({"INFO  Retur værdi: 2147483646"}));
    QVERIFY(f.h->btnFunktion->isEnabled());
}

void TestPointHandler::cancelAndUnreadableResult()
{
    HandlerFixture f("[driver]\nterminal = 1\n[NuLog.p]\n[TRap.p]\nunreadable TRap.Res\nanswer 0\n"
                     "[DLLv.p]\nanswer 0\n", 30);
    f.h->OpenTerminal(nullptr);
    // "&Afbryd" ends a wait that would last 30 s, without the explanation window.
    QElapsedTimer t;
    t.start();
    f.h->btnAfbryd->setEnabled(true);
    QTimer::singleShot(300, f.h->btnAfbryd, &QPushButton::click);
    QStringList seen = answeringMessages([&] { QVERIFY(!f.h->UdfoerKommando(PointAdminCommand::NuvBeholdning())); });
    QVERIFY(t.elapsed() < 5000);
    QVERIFY(seen.isEmpty());
    QCOMPARE(f.h->LaesKommPFil(Komm::AnswerCode, 20), kFill20);
    // A result file that is there and cannot be read, and one that is missing.
    seen = answeringMessages([&] { f.h->UdfoerKommando(PointAdminCommand::TerminalRapport()); });
    QCOMPARE(seen, QStringList({"Kunne ikke læse resultatfilen " + f.sim.folder() + "TRap.Res"}));
    seen = answeringMessages([&] { f.h->UdfoerKommando(PointAdminCommand::DllVersion()); });
    QCOMPARE(seen, QStringList({"Kunne ikke læse resultatfilen " + f.sim.folder() + "DLLv.Res"}));
}

void TestPointHandler::lockedTerminalFoundAtOpening()
{
    // A payment was cut off: the driver left its flag, the result number and both receipts.
    HandlerFixture f("[driver]\nterminal = 1\n[start]\nwrite 162 1\nwrite 453 000000000001234\n"
                     "line Sale.000000000001234 Kvittering A\nline Sale.Res2 Kvittering B\n");
    f.h->OpenTerminal(nullptr);
    QVERIFY(f.h->PointAaben);
    QCOMPARE(f.h->ResultatFilNavn, QString("Sale.Res")); // what a fresh start knows
    QString msg;
    int index = -1;
    ModalHandler mh;
    mh.armSequence({[&](QWidget *w) {
                        msg = dialogText(w);
                        index = f.h->cbFunktion->currentIndex();
                        QTest::keyClick(w, Qt::Key_Return);
                    },
                    [&](QWidget *) {}});
    QTimer::singleShot(0, [&] {
        auto guard = qScopeGuard([&] { f.h->done(0); });
        QTRY_VERIFY_WITH_TIMEOUT(f.pf.mem->jobs.size() >= 2, 5000);
        f.h->btnClose->click();
    });
    f.h->ShowHandling(nullptr);
    QCOMPARE(msg, QString("Terminalen er låst. Udfør funktionen \"Lås Terminal op (INGEN KVITTERING)\"."));
    QCOMPARE(f.pf.mem->jobs.size(), 2);
    QCOMPARE(f.pf.mem->jobs[0].title, QString("Kolvani. Point log"));
    QVERIFY(f.pf.mem->jobs[0].bytes.startsWith("Kvittering B\r\n\r\n\r\n"));
    // Each file the driver left is printed once.
    QVERIFY(f.pf.mem->jobs[1].bytes.startsWith("Kvittering A\r\n\r\n\r\n"));
    QCOMPARE(f.sim.komm().mid(162, 1), QByteArray("0"));
    QCOMPARE(f.sim.komm().mid(437, 1), QByteArray("1"));
    QCOMPARE(f.h->cbFunktion->currentIndex(), 3);
    Q_UNUSED(index);
}

void TestPointHandler::windowFunctionsAndPrintedLog()
{
    HandlerFixture f("[driver]\nterminal = 1\n[TRap.p]\nline TRap.Res Rapport \xC3\xB8\nline TRap.Res Linie 2\nanswer 0\n"
                     "[LastBon.p]\nanswer 0\n");
    f.h->OpenTerminal(nullptr);
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto *h = f.h.get();
        auto guard = qScopeGuard([&] { h->done(0); });
        h->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h));
        QVERIFY(!h->btnUdskriv->isVisible());
        QCOMPARE(h->cbFunktion->currentIndex(), 4);
        QCOMPARE(h->focusWidget(), h->btnTermRapport);
        QTest::keyClick(h->btnTermRapport, Qt::Key_Return);
        QTRY_COMPARE(h->mmobon->toPlainText(), QString("Rapport ø\nLinie 2"));
        QVERIFY(h->btnUdskriv->isVisible());
        QCOMPARE(h->focusWidget(), h->btnUdskriv); // after a result, printing is next
        QTest::keyClick(h->btnUdskriv, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(f.pf.mem->jobs.size(), 1);
        QCOMPARE(f.pf.mem->jobs[0].bytes.left(24), QByteArray("Rapport \x9B\r\nLinie 2\r\n\r\n\r\n"));
        h->btnNulstil->click();
        QTRY_VERIFY(h->mmobon->toPlainText().isEmpty());
        // Printing an empty memo prints nothing and still marks the result taken.
        f.h->WriteKommPFil("0", 1, Komm::ResultTaken);
        h->btnUdskrivClick();
        QCOMPARE(f.pf.mem->jobs.size(), 1);
        QCOMPARE(f.h->LaesKommPFil(Komm::ResultTaken, 1), QByteArray("1"));
        // No receipt in the terminal.
        seen += answeringMessages([&] { h->btnLastBon->click(); });
        // Functions from the list, with the keypad Enter.
        h->cbFunktion->setFocus();
        h->cbFunktion->setCurrentIndex(12);
        QTest::keyClick(h->cbFunktion, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(h->mmobon->toPlainText(), QString("Point driver simulator 1.0"));
        h->cbFunktion->setCurrentIndex(-1);
        seen += answeringMessages([&] { h->btnFunktion->click(); });
        guard.dismiss();
        QTest::keyClick(h, Qt::Key_Escape);
    });
    f.h->ShowHandling(nullptr);
    QCOMPARE(seen, QStringList({"Der er ingen bonner til stede i terminalen !", "Funktion ikke implementeret"}));
    QVERIFY(!f.h->isVisible());
}

void TestPointHandler::displayMirror()
{
    HandlerFixture f("[driver]\nterminal = 1\ndisplay1 = AFVENTER KORT\ndisplay4 = KVITTERING UDSKRIVES\n");
    f.h->OpenTerminal(nullptr);
    QColor red4, normal1;
    QString l1, l4;
    QTimer::singleShot(0, [&] {
        auto guard = qScopeGuard([&] { f.h->done(0); });
        QTest::qWait(400);
        l1 = f.h->lblDisp1->text();
        l4 = f.h->lblDisp4->text();
        red4 = f.h->lblDisp4->palette().color(QPalette::WindowText);
        normal1 = f.h->lblDisp1->palette().color(QPalette::WindowText);
        f.h->btnClose->click();
    });
    f.h->ShowHandling(nullptr);
    QCOMPARE(l1, QString("AFVENTER KORT"));
    QCOMPARE(l4, QString("KVITTERING UDSKRIVES"));
    QCOMPARE(red4, QColor(Qt::red));
    QVERIFY(normal1 != QColor(Qt::red));
    QVERIFY(!f.h->tiDisplay->isActive());
}

void TestPointHandler::logFiles()
{
    HandlerFixture f("[driver]\nterminal = 1\n");
    f.h->OpenTerminal(nullptr);
    const QStringList lines = {"  Købt  ", "", "   ", "Beløb 100,00"};
    QVERIFY(answeringMessages([&] {
                f.h->SkrivDKLog(1234, lines);
                f.h->SkrivDKLog(1235, {"X"});
                f.h->SkrivPointBonFil(1234, lines);
                f.h->SkrivPointBonFil(1234, {"Y"});
            }).isEmpty());
    QFile dk(f.h->LogMappe + "DKLog.Log");
    QVERIFY(dk.open(QIODevice::ReadOnly));
    QCOMPARE(dk.readAll(), QByteArray("Transaktion til OFFLINE bonnr: 1234\r\n  K\xF8" "bt  \r\nBel\xF8" "b 100,00\r\n"
                                      "=== === === === === ===\r\n=== === === === === ===\r\n"
                                      "Transaktion til OFFLINE bonnr: 1235\r\nX\r\n"
                                      "=== === === === === ===\r\n=== === === === === ===\r\n"));
    QVERIFY(f.h->LogMappe.endsWith("/Point2/LOg/"));
    QFile bon(f.h->LogBonMappe + "P1234.Bon");
    QVERIFY(bon.open(QIODevice::ReadOnly));
    QCOMPARE(bon.readAll(), QByteArray("  K\xF8" "bt  \r\n\r\n   \r\nBel\xF8" "b 100,00\r\nY\r\n"));

    // A log folder that cannot be made: both messages, and the caller goes on.
    f.h->LogMappe = f.sim.folder() + "nope/LOg/";
    f.h->LogBonMappe = f.h->LogMappe + "Offline bonner/";
    const QStringList seen = answeringMessages([&] {
        f.h->SkrivDKLog(1, {"a"});
        f.h->SkrivPointBonFil(1, {"a"});
    }, 4);
    QCOMPARE(seen, QStringList({"Kunne ikke lave mappen til log filer (" + f.h->LogMappe + ") ",
                                "Kunne ikke skrive til DK Log fil ",
                                "Kunne ikke lave mappen til bon log filer (" + f.h->LogBonMappe + ") ",
                                "Kunne ikke skrive til Point Bon fil."}));
}

QTEST_MAIN(TestPointHandler)
#include "test_pointhandler.moc"
