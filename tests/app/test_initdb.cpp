// kolvani-initdb as the README uses it: the demo folder lands a new user on the clerk list.
#include "dialogs.h"
#include "program.h"
#include "ufrmMain.h"

#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

class TestInitDb : public QObject {
    Q_OBJECT
private slots:
    void demoFolderStartsOnTheClerkList();
    void plainDatabaseAndRefusals();
};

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
    TDMOffline dm;
    dm.Database1.setParams(path, "Offline", "x");
    QCOMPARE(dm.RunNextBonNr(0), 0);
    dm.trDefault.commit();
    dm.Database1.disconnect();
    QCOMPARE(QProcess::execute(tool(), {path}), 1);                       // exists already
    QCOMPARE(QProcess::execute(tool(), {dir.filePath("no/such/dir/X.FDB")}), 1);
}

QTEST_MAIN(TestInitDb)
#include "test_initdb.moc"
