// kolvani-initdb as the README uses it: the demo folder lands a new user on the clerk list.
#include "dialogs.h"
#include "ownfirebird.h"
#include "program.h"
#include "ufrmMain.h"

#include <QDialog>
#include <QDirIterator>
#include <QProcess>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class TestInitDb : public QObject {
    Q_OBJECT
private slots:
    void demoFolderStartsOnTheClerkList();
    void plainDatabaseAndRefusals();
    void serverDatabaseGetsTheTillsUser();
    void unreachableServerIsNamed();
};

static bool ownerOnly(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFileInfo(path).permissions() & others) == 0;
}

// Runs kolvani-initdb; its exit code, its error output in `err`.
static int run(const QStringList &args, QString *err = nullptr, const QString &adminPassword = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KOLVANI_ADMIN_PASSWORD", adminPassword);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KOLVANI_BUILD_DIR") + "/tools/kolvani-initdb", args);
    if (!p.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

static QString tool()
{
    return qEnvironmentVariable("KOLVANI_BUILD_DIR") + "/tools/kolvani-initdb";
}

void TestInitDb::demoFolderStartsOnTheClerkList()
{
    if (!QFile::exists(tool()))
        QSKIP("kolvani-initdb is not built next to the tests");
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo");
    QCOMPARE(QProcess::execute(tool(), {"--demo", demo}), 0);
    // The folder holds the database and its password: nothing in it is for other users.
    QDirIterator it(demo, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QVERIFY(ownerOnly(demo));
    while (it.hasNext()) {
        const QString f = it.next();
        QVERIFY2(ownerOnly(f), qPrintable(f));
    }
    ModalHandler h;
    bool asked = false;
    h.arm([&](QWidget *w) { asked = true; static_cast<QDialog *>(w)->reject(); });
    KolvaniProgram p({demo});
    QVERIFY(!asked); // no question, no editor, no printer setup
    QVERIFY(p.context().StartupOK);
    p.show();
    QTRY_VERIFY(p.mainWindow().GrEksp->item(0, 1));
    QCOMPARE(p.mainWindow().GrEksp->item(0, 0)->text(), QString("1"));
    QCOMPARE(p.context().settings.MOMSSATS, 25.0);
    // A second run refuses to overwrite the demo database.
    QCOMPARE(QProcess::execute(tool(), {"--demo", demo}), 1);
}

void TestInitDb::plainDatabaseAndRefusals()
{
    if (!QFile::exists(tool()))
        QSKIP("kolvani-initdb is not built next to the tests");
    QTemporaryDir dir;
    const QString path = dir.filePath("NY.FDB");
    QCOMPARE(QProcess::execute(tool(), {path}), 0);
    QVERIFY(ownerOnly(path));
    TDMOffline dm;
    dm.Database1.setParams(path, "Offline", "x");
    QCOMPARE(dm.RunNextBonNr(0), 0);
    dm.trDefault.commit();
    dm.Database1.disconnect();
    QCOMPARE(QProcess::execute(tool(), {path}), 1);                       // exists already
    QCOMPARE(QProcess::execute(tool(), {dir.filePath("no/such/dir/X.FDB")}), 1);
}

void TestInitDb::serverDatabaseGetsTheTillsUser()
{
    if (!QFile::exists(tool()))
        QSKIP("kolvani-initdb is not built next to the tests");
    OwnFirebird fb;
    if (!fb.start())
        QSKIP(qPrintable(fb.why()));
    db::Connection::deleteUser(fb.host(), "SYSDBA", fb.adminPassword(), "Offline");
    const auto tillLogsIn = [&](const QString &database) {
        TDMOffline dm;
        dm.DataBaseUser = "Offline";
        dm.DataBasePwd = "Kasseno"; // the till's default
        return dm.TestConnection(database);
    };
    QString err;
    // A wrong administrator password makes nothing.
    QCOMPARE(run({fb.databaseString("KASSE0.FDB")}, &err, "forkert"), 1);
    QVERIFY2(!err.isEmpty(), qPrintable(err));

    // The first till's database makes the user; the second finds it there.
    for (const QString file : {"KASSE1.FDB", "KASSE2.FDB"}) {
        QVERIFY2(run({fb.databaseString(file)}, &err, fb.adminPassword()) == 0, qPrintable(err));
        QVERIFY(tillLogsIn(fb.databaseString(file)));
    }
}

void TestInitDb::unreachableServerIsNamed()
{
    if (!QFile::exists(tool()))
        QSKIP("kolvani-initdb is not built next to the tests");
    QTcpServer probe; // a port nobody listens on once the probe is closed
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString host = QString("127.0.0.1/%1").arg(probe.serverPort());
    probe.close();
    QString err;
    QCOMPARE(run({host + ":/nowhere/KASSE.FDB"}, &err, "x"), 1);
    QVERIFY2(err.contains("kolvani-initdb: databaseserveren " + host +
                          " kan ikke nås (kører den, og lytter den på netværket?)\n"),
             qPrintable(err));
    QVERIFY2(!err.contains("afbrudt"), qPrintable(err)); // it was never connected
}

QTEST_MAIN(TestInitDb)
#include "test_initdb.moc"
