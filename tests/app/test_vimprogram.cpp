// The VIM terminal as the whole program reaches it: made at start-up in VIM mode, opened and
// closed with F5 and F8, administered from the menu; the simulator plays the VIM program.
#include "UVerifoneVIMIntegration.h"
#include "apptest.h"
#include "dialogs.h"
#include "program.h"
#include "ufrmMain.h"
#include "vimintegration.h"
#include "numberedit.h"
#include "ufrmSalg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

class TestVimProgram : public QObject {
    Q_OBJECT
private slots:
    void openAdministerAndCloseFromTheMainWindow();
    void theMainWindowWhileTheTerminalOpens();
    void killedAtEachMomentOfACardSale_data();
    void killedAtEachMomentOfACardSale();
};

void TestVimProgram::openAdministerAndCloseFromTheMainWindow()
{
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.useCardTerminal();
    fx.writeIni(fx.db.path);
    const QString folder = fx.folder() + "/vim", journal = fx.folder() + "/journal";
    IniFile(fx.iniPath()).writeString("VIM Integration", "Communicationfolder", folder);
    QProcess sim;
    sim.start(KOLVANI_VIM_SIM, {"--folder", folder, "--journal", journal, "--write-config", "--poll-ms", "5",
                                "--while-pid", QString::number(QCoreApplication::applicationPid())});
    QVERIFY(sim.waitForStarted(5000) && sim.waitForReadyRead(5000));
    auto commands = [&] {
        QStringList out;
        for (const QString &n : QDir(journal).entryList({"*.txt"}, QDir::Files, QDir::Name)) {
            QFile f(journal + "/" + n);
            if (f.open(QIODevice::ReadOnly) && !f.peek(11).startsWith("CMD_FORMPOS"))
                out << QString::fromLatin1(f.readAll()).trimmed();
        }
        return out;
    };

    QStringList messages;
    {
        KolvaniProgram p({fx.folder()});
        QVERIFY(p.context().StartupOK);
        p.vim()->configure = [&](TfrmVerifoneVIMIntegration &w) {
            w.timing.pollMs = 20;
            w.timing.formPosPauseMs = 0;
            w.timing.openPauseMs = 0;
            w.showMessage = [&](const QString &m) { messages << m; };
        };
        p.show();
        TsfrmMain &m = p.mainWindow();
        QTRY_VERIFY(p.vim()->window());
        QCOMPARE(p.context().TerminalMode, 2);

        QTest::keyRelease(m.GrEksp, Qt::Key_F5);
        QVERIFY2(p.vim()->connected(), qPrintable(messages.join(" | ")));
        QVERIFY(m.btnAfslut->isEnabled() && m.btnAabenPoint->isEnabled());
        QCOMPARE(commands(), QStringList{"CMD_LOGIN"});

        // Only the VIM window may open, and the handler closes it.
        ModalGuard guard(60000, [](QWidget *w) { return w->objectName() == "frmVerifoneVIMIntegration"; });
        ModalHandler h;
        QString title;
        h.arm([&](QWidget *d) {
            title = d->windowTitle();
            QTimer::singleShot(100, d, [d] { QTest::keyClick(d, Qt::Key_Enter, Qt::KeypadModifier); });
        });
        m.mnuVIMIntegration->trigger();
        QVERIFY(h.done());
        QCOMPARE(title, QString("Verifone VIM Integration - Terminal forbundet - DDB Version: 3.2#15 "
                                "(Terminalversion: P400 2.1.7)"));
        QVERIFY(p.vim()->window()->btnXRapport->isEnabled());

        QTest::keyRelease(m.GrEksp, Qt::Key_F8);
        QVERIFY(!p.vim()->window());
        QCOMPARE(commands(), (QStringList{"CMD_LOGIN", "CMD_LOGOUT"}));
        QTest::keyRelease(m.GrEksp, Qt::Key_F8); // nothing left to close
        QCOMPARE(commands().size(), 2);
        QVERIFY(messages.isEmpty());
        m.close();
    }
    sim.kill();
    sim.waitForFinished(3000);
}

void TestVimProgram::theMainWindowWhileTheTerminalOpens()
{
    // While F5 waits for the VIM program's log-in answer the VIM administration is off, and the
    // till closed meanwhile (close box, Alt+F4) closes once the wait is over, with nothing used
    // after it was freed.
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.useCardTerminal();
    fx.writeIni(fx.db.path);
    const QString folder = fx.folder() + "/vim", scenario = fx.folder() + "/scenario.json";
    IniFile(fx.iniPath()).writeString("VIM Integration", "Communicationfolder", folder);
    {
        QFile f(scenario);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"answers": {"CMD_LOGIN": [{"play": "ok", "delayMs": 1500}]}})");
    }
    QProcess sim;
    sim.start(KOLVANI_VIM_SIM, {"--folder", folder, "--scenario", scenario, "--write-config", "--poll-ms", "5"});
    QVERIFY(sim.waitForStarted(5000) && sim.waitForReadyRead(5000));
    {
        KolvaniProgram p({fx.folder()});
        QVERIFY(p.context().StartupOK);
        p.vim()->configure = [&](TfrmVerifoneVIMIntegration &w) {
            w.timing.pollMs = 20;
            w.timing.formPosPauseMs = 0;
            w.timing.openPauseMs = 0;
            w.showMessage = [](const QString &) {};
        };
        p.show();
        TsfrmMain &m = p.mainWindow();
        QTRY_VERIFY(p.vim()->window());
        // The administration would show the VIM window above the wait, and it could never close.
        ModalGuard guard(60000, [](QWidget *) { return false; });
        bool adminOff = false;
        QTimer::singleShot(200, &m, [&m, &adminOff] {
            adminOff = !m.mnuVIMIntegration->isEnabled();
            m.mnuVIMIntegration->trigger();
        });
        QTimer::singleShot(300, &m, [&m] { m.close(); });
        QTest::keyRelease(m.GrEksp, Qt::Key_F5);
        QVERIFY(adminOff);
        QVERIFY(!m.isVisible());
    }
    sim.kill();
    sim.waitForFinished(3000);
}

#ifndef KOLVANI_KILL_DRIVER
#define KOLVANI_KILL_DRIVER ""
#endif

void TestVimProgram::killedAtEachMomentOfACardSale_data()
{
    QTest::addColumn<QByteArray>("play");    // the VIM program's answer to the payment of 75,00
    QTest::addColumn<QString>("moment");     // sent: after the command; approved: once the card is charged
    QTest::addColumn<int>("afterMs");        // ... and this long after it
    QTest::newRow("before the answer") << QByteArray(R"({"delayMs": 1500})") << "sent" << 200;
    QTest::newRow("declined, before the answer") << QByteArray(R"({"play": "decline", "delayMs": 1500})") << "sent" << 200;
    QTest::newRow("as the card is charged") << QByteArray(R"({"delayMs": 500})") << "approved" << 0;
    QTest::newRow("answer being read") << QByteArray(R"({"delayMs": 300})") << "approved" << 40;
    QTest::newRow("answer read") << QByteArray(R"({"delayMs": 300})") << "approved" << 250;
    QTest::newRow("payment booked") << QByteArray(R"({"delayMs": 300})") << "approved" << 700;
}

void TestVimProgram::killedAtEachMomentOfACardSale()
{
    // Per receipt, the approvals the terminal gave equal the card payments the till booked,
    // whenever the till is killed (SIGKILL) during its card sale; the clerk is told first.
    QFETCH(QByteArray, play);
    QFETCH(QString, moment);
    QFETCH(int, afterMs);
    const QString driver = QStringLiteral(KOLVANI_KILL_DRIVER);
    if (driver.isEmpty() || !QFile::exists(driver))
        QFAIL("kolvani_kill_driver not built");
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.useCardTerminal();
    fx.writeIni(fx.db.path);
    const QString folder = fx.folder() + "/vim", journal = fx.folder() + "/journal",
                  scenario = fx.folder() + "/scenario.json";
    IniFile(fx.iniPath()).writeString("VIM Integration", "Communicationfolder", folder);
    {
        QFile f(scenario);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"answers": {"CMD_BETAL": [)" + play + "]}}");
    }
    QProcess sim;
    sim.start(KOLVANI_VIM_SIM,
              {"--folder", folder, "--scenario", scenario, "--journal", journal, "--write-config", "--poll-ms", "5"});
    QVERIFY(sim.waitForStarted(5000) && sim.waitForReadyRead(5000));
    auto approvals = [&] {
        QFile f(journal + "/approvals.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    auto paymentSent = [&] {
        for (const QString &n : QDir(journal).entryList({"*.txt"}, QDir::Files))
            if (QFile f(journal + "/" + n); f.open(QIODevice::ReadOnly) && f.peek(9) == "CMD_BETAL")
                return true;
        return false;
    };

    QProcess till;
    till.start(driver, {fx.folder() + "/", "vim-kortbetaling"});
    QVERIFY2(till.waitForStarted(5000), qPrintable(till.errorString()));
    QString out;
    QTRY_VERIFY2_WITH_TIMEOUT((out += QString::fromLatin1(till.readAllStandardOutput())).contains("AT vim-kortbetaling"),
                              qPrintable(out + QString::fromLocal8Bit(till.readAllStandardError())), 30000);
    const int bonnr = out.section("bon ", 1, 1).section('\n', 0, 0).toInt();
    QVERIFY2(bonnr > 0, qPrintable(out));
    QTRY_VERIFY_WITH_TIMEOUT(moment == "sent" ? paymentSent() : approvals() > 0, 20000);
    QTest::qWait(afterMs);
    till.kill();
    QVERIFY(till.waitForFinished(5000));
    QTest::qWait(1700); // the program finishes its answer meanwhile
    const int given = approvals();

    // The next start, driven as the clerk would: read the notice, resume the receipt, pay it.
    QString told, notice;
    bool resumed = false;
    {
        KolvaniProgram p({fx.folder()});
        QVERIFY(p.context().StartupOK);
        p.vim()->configure = [](TfrmVerifoneVIMIntegration &w) {
            w.timing.pollMs = 20;
            w.timing.formPosPauseMs = 0;
            w.timing.openPauseMs = 0;
            w.showMessage = [](const QString &) {};
        };
        p.vim()->tell = [&told](const QString &, const QString &text) { told = text; };
        int step = 0;
        QTimer clerk;
        QObject::connect(&clerk, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            TsfrmSalg *s = p.saleScreen();
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box && box->objectName() == "frmUafsluttetBon") {
                resumed = true;
                QTimer::singleShot(0, box, [box] { clickButton(box, "&Genoptag"); });
            } else if (box && box->text().contains("Den var betalt og er nu registreret")) {
                // Killed after the card line was booked: the paid receipt is finished at start.
                notice = box->text();
                QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
            } else if (box && box->objectName() == "frmVimUafklaret") {
                // The answer came after the start: the clerk lets the till fetch it.
                QTimer::singleShot(0, box, [box] { clickButton(box, "&Vent på svar"); });
            } else if (modal == s && step == 0 && s->edtVarenr->hasFocus()) {
                step = 1;
                // Each action that opens a modal window runs on its own, or it blocks this timer.
                QTimer::singleShot(0, s, [s] {
                    QTest::keyClick(s->edtVarenr, Qt::Key_Return); // to the amount received
                    QTest::keyClick(s->edtModtaget, Qt::Key_Return);
                });
            } else if (modal && modal->objectName() == "frmBetvej" && step == 1) {
                step = 2;
                for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
                    if (b->text() == "Terminal [&T]" && b->isVisible()) {
                        QTimer::singleShot(0, b, [b] { b->click(); });
                        return;
                    }
                QTimer::singleShot(0, modal, [modal] { QTest::keyClick(modal, Qt::Key_1); }); // nothing to book: cash
            }
        });
        clerk.start(30);
        // Whatever the clerk does not answer is closed and fails, rather than hang the test.
        ModalGuard guard(30000, [&p](QWidget *w) {
            static const QStringList answered = {"frmUafsluttetBon", "frmVimUafklaret", "frmBetvej",
                                                 "frmVerifoneVIMIntegration"};
            auto *box = qobject_cast<QMessageBox *>(w);
            return w == p.saleScreen() || answered.contains(w->objectName())
                   || (box && box->text().contains("Den var betalt og er nu registreret"));
        });
        p.show();
        // The start-up is over once its checks and the resumed sale are.
        QTRY_VERIFY_WITH_TIMEOUT(!p.mainWindow().startupPending() && p.mainWindow().GrEksp->item(0, 0)
                                     && !QApplication::activeModalWidget(),
                                 30000);
        clerk.stop();
        p.mainWindow().close();
    }
    if (!notice.isEmpty())
        QVERIFY2(notice.contains(QString("Bon nr. %1").arg(bonnr)) && notice.contains("Kort : Dankort 75,00"),
                 qPrintable(notice));
    if (!resumed)
        QVERIFY2(told.isEmpty() || !told.contains("KAN være trukket"), qPrintable(told));
    else if (moment == "sent" && given == 0)
        QVERIFY(told.isEmpty()); // the decline came while the till was away: nothing in doubt
    else if (resumed)
        QVERIFY2(told.contains(QString("bon %1").arg(bonnr)), qPrintable(told));

    auto dm = fx.db.module();
    dm->Qtemp.setSql(QString("Select Count(*) From BONTRANS Where BONNR = %1 And BETVEJ Starting With 'Kort : '").arg(bonnr));
    dm->Qtemp.open();
    const int booked = dm->Qtemp.field(0).asInteger();
    dm->Qtemp.close();
    dm->Qtemp.setSql(QString("Select Count(*) From BONTRANS Where BONNR = %1 And ART = 99").arg(bonnr));
    dm->Qtemp.open();
    const int registered = dm->Qtemp.field(0).asInteger();
    dm->Qtemp.close();
    dm->trDefault.commit();
    QCOMPARE(registered, 1);
    QCOMPARE(booked, given);
    QCOMPARE(given, moment == "sent" && play.contains("decline") ? 0 : 1);
    QVERIFY(QDir(folder + "/Kolvani kortbetalinger").entryList(QDir::Files).isEmpty());
    sim.kill();
    sim.waitForFinished(3000);
}

QTEST_MAIN(TestVimProgram)
#include "test_vimprogram.moc"
