// The VIM terminal as the whole program reaches it: made at start-up in VIM mode, opened and
// closed with F5 and F8, administered from the menu; the simulator plays the VIM program.
#include "UVerifoneVIMIntegration.h"
#include "apptest.h"
#include "dialogs.h"
#include "program.h"
#include "ufrmMain.h"
#include "vimintegration.h"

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
};

void TestVimProgram::openAdministerAndCloseFromTheMainWindow()
{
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
    const QString folder = fx.folder() + "/vim", journal = fx.folder() + "/journal";
    IniFile(fx.iniPath()).writeString("VIM Integration", "Communicationfolder", folder);
    QProcess sim;
    sim.start(KOLVANI_VIM_SIM, {"--folder", folder, "--journal", journal, "--write-config", "--poll-ms", "5"});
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
    {
        auto dm = fx.db.module();
        dm->Qtemp.setSql("Update AFDELINGSOPLYSNINGER Set BENYTDKKOFFLINE=1");
        dm->Qtemp.exec();
        dm->trDefault.commit();
    }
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

QTEST_MAIN(TestVimProgram)
#include "test_vimprogram.moc"
