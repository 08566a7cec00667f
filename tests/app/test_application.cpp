#include "apptest.h"
#include "application.h"
#include "dialogs.h"
#include "program.h"
#include "ufrmMain.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <stdexcept>

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorsAreShownWithTheirOwnText();
    void terminalButtonsFollowTheCardTerminalSetting_data();
    void terminalButtonsFollowTheCardTerminalSetting();
    void secondStartDoesNoStartupWork();
};

void TestApplication::uncaughtErrorsAreShownWithTheirOwnText()
{
    ModalHandler h;
    h.arm([](QWidget *w) { static_cast<QMessageBox *>(w)->accept(); });
    QTimer::singleShot(0, [] { throw std::runtime_error("Noget gik galt"); });
    QTRY_VERIFY(h.done());
    QCOMPARE(h.seenTexts.value(0), QString("Noget gik galt"));
}

void TestApplication::terminalButtonsFollowTheCardTerminalSetting_data()
{
    QTest::addColumn<int>("benyt");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("openCaption");
    QTest::addColumn<bool>("handlingVisible");
    QTest::newRow("off, folder set") << 0 << "/tmp/vim" << 0 << QString::fromUtf8("Åben Point terminal [F5]") << true;
    QTest::newRow("Point") << 1 << "  " << 1 << QString::fromUtf8("Åben Point terminal [F5]") << true;
    QTest::newRow("VIM") << 1 << "/tmp/vim" << 2 << QString::fromUtf8("Åben P400 Terminal [F5]") << false;
}

void TestApplication::terminalButtonsFollowTheCardTerminalSetting()
{
    QFETCH(int, benyt);
    QFETCH(QString, folder);
    QFETCH(int, mode);
    QFETCH(QString, openCaption);
    QFETCH(bool, handlingVisible);
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    {
        auto dm = fx.db.module();
        dm->Qtemp.setSql("Update AFDELINGSOPLYSNINGER Set BENYTDKKOFFLINE=:P1");
        dm->Qtemp.setParam("P1", benyt);
        dm->Qtemp.exec();
        dm->trDefault.commit();
    }
    fx.writeIni(fx.db.path);
    IniFile(fx.iniPath()).writeString("VIM Integration", "Communicationfolder", folder);
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    p.show();
    TsfrmMain &w = p.mainWindow();
    QTRY_VERIFY(w.windowTitle().startsWith("Kolvani Offline Kasse (version: "));
    QCOMPARE(w.windowTitle(), QString("Kolvani Offline Kasse (version: 1.0.0.1)"));
    QCOMPARE(p.context().TerminalMode, mode);
    QCOMPARE(w.btnAabenPoint->text(), openCaption);
    QCOMPARE(w.btnPointHandtering->isVisible(), handlingVisible);
    QVERIFY(w.btnLukPoint->isVisible());
}

void TestApplication::secondStartDoesNoStartupWork()
{
    const QString exe = qEnvironmentVariable("KOLVANI_BUILD_DIR") + "/src/app/KolvaniSalgOffline";
    if (!QFile::exists(exe))
        QSKIP("the program is not built next to the tests");
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KOLVANI_INSTANCE_KEY", "kolvani-test-instance-" + QString::number(QCoreApplication::applicationPid()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {fx.folder()});
    QVERIFY(first.waitForStarted());
    QTest::qWait(1500); // let it take the lock and start up
    QCOMPARE(first.state(), QProcess::Running);

    // A second start with a folder that has no configuration: a till doing start-up work would
    // stop at the question about the missing file; this one must end at once and create nothing.
    QTemporaryDir empty;
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {empty.path()});
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!QFile::exists(empty.path() + "/KolvaniOffline.ini"));
    QCOMPARE(first.state(), QProcess::Running);
    // SIGTERM ends the till as closing its window does.
    first.terminate();
    const bool ended = first.waitForFinished(5000);
    if (!ended)
        first.kill();
    QVERIFY(ended);
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
}

int main(int argc, char **argv)
{
    KolvaniApplication app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_application.moc"
