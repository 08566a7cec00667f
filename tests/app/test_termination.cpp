// SIGTERM ends the till within a few seconds, as "&Afslut" would: at the clerk list, with a
// modal dialog open, and after its display went away. The real program runs as a child.
#include "apptest.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <csignal>

namespace {
QString program() { return qEnvironmentVariable("KOLVANI_BUILD_DIR") + "/src/app/KolvaniSalgOffline"; }

// Waits (bounded) until the till's debug log holds `line`.
bool logged(const QString &folder, const QString &line, int timeoutMs = 20000)
{
    const QString path = folder + "/DebugLog/Offline_DebugLog" + QDate::currentDate().toString("yyyyMMdd") + ".Txt";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(line.toLatin1()))
            return true;
        QThread::msleep(50);
    }
    return false;
}
}

class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void sigtermEndsTheTill_data();
    void sigtermEndsTheTill();
};

void TestTermination::sigtermEndsTheTill_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("clerk list") << "clerk list";
    QTest::newRow("start-up dialog open") << "modal";
    QTest::newRow("closing message open") << "message";
    QTest::newRow("display gone") << "display gone";
}

void TestTermination::sigtermEndsTheTill()
{
    QFETCH(QString, state);
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(state == "message" ? QString(" ") : fx.db.path);
    IniFile ini(fx.iniPath());
    ini.writeBool("GENERAL", "Debug mode", true);
    if (state == "modal") // no such printer: the printer setup opens modally during the start-up
        ini.writeString("Printer", "BonprinterNavn", "Ingen");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KOLVANI_INSTANCE_KEY", "kolvani-termination-" + QString::number(QCoreApplication::applicationPid()));
    QProcess xvfb;
    if (state == "display gone") {
        const QString exe = QStandardPaths::findExecutable("Xvfb");
        if (exe.isEmpty())
            QSKIP("Xvfb is not installed");
        xvfb.start(exe, {"-displayfd", "1", "-nolisten", "tcp"});
        QVERIFY(xvfb.waitForReadyRead(10000));
        env.insert("DISPLAY", ":" + QString::fromLatin1(xvfb.readLine()).trimmed());
        env.insert("QT_QPA_PLATFORM", "xcb");
    }
    QProcess till;
    till.setProcessEnvironment(env);
    till.setProcessChannelMode(QProcess::MergedChannels);
    till.start(program(), {fx.folder() + "/"});
    QVERIFY(till.waitForStarted());
    auto guard = qScopeGuard([&] {
        till.kill();
        till.waitForFinished();
        xvfb.kill();
        xvfb.waitForFinished();
    });
    // A failed start-up shows its closing message half a second after the window.
    QVERIFY2(logged(fx.folder(), state == "message" ? "DATABASE STI IKKE ANGIVET" : "Forbindelse til DB oprettet"),
             till.readAll().constData());
    QTest::qWait(state == "message" ? 1500 : 500); // the dialog, the message or the clerk list is up
    if (state == "display gone") {
        xvfb.terminate();
        QVERIFY(xvfb.waitForFinished(5000));
    }
    QElapsedTimer t;
    t.start();
    if (till.state() == QProcess::Running)
        ::kill(pid_t(till.processId()), SIGTERM);
    // The user-interface thread ends it, well before the waiting thread would have to.
    QVERIFY2(till.waitForFinished(4000), "the till ignored SIGTERM");
    QVERIFY(t.elapsed() < 4000);
    QCOMPARE(till.exitStatus(), QProcess::NormalExit);
    if (state != "display gone")
        QCOMPARE(till.exitCode(), 0);
    // The till released the database: it opens again at once.
    auto dm = fx.db.module();
    dm->Database1.connect();
    QVERIFY(dm->Database1.connected());
}

QTEST_MAIN(TestTermination)
#include "test_termination.moc"
