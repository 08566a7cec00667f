// The till itself with the control unit configured: the shipped simulated unit found and
// loaded as in a real run, opened when the main window is shown, tried from the settings'
// "Test " button on the same unit, closed when the window closes.
#include "apptest.h"
#include "dialogs.h"
#include "program.h"
#include "ufrmMain.h"
#include "ufrmTestCleanCash.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestTillCleanCash : public QObject {
    Q_OBJECT
private slots:
    void openTestAndCloseTheShippedUnit();
};

namespace {
QStringList journalOps(const QString &folder)
{
    QStringList out;
    QFile f(QDir(folder).filePath("CleanCashSim/journal.jsonl"));
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            const int i = line.indexOf("\"op\":\"");
            out << QString::fromUtf8(line.mid(i + 6, line.indexOf('"', i + 6) - i - 6));
        }
    return out;
}
}

void TestTillCleanCash::openTestAndCloseTheShippedUnit()
{
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    IniFile ini(fx.iniPath());
    ini.writeString("CleanCash", "Reg.number", "1234567890");
    ini.writeString("CleanCash", "COMPOrt", "COM31");

    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    p.show();
    QTRY_COMPARE(journalOps(fx.folder()), (QStringList{"Open", "RegisterPos", "CheckStatus"}));
    QVERIFY(p.context().CC_Ready);

    // "Test " on the CleanCash tab: the console starts with a status check of the open unit.
    ModalHandler h;
    QStringList console;
    h.armSequence({[](QWidget *w) {
                       auto *b = w->findChild<QPushButton *>("BitBtn1");
                       QVERIFY(b);
                       QTimer::singleShot(0, b, [b] { b->click(); });
                   },
                   [&](QWidget *w) {
                       auto *c = qobject_cast<TfrmTestCleanCash *>(w);
                       QVERIFY(c);
                       console = c->mmoInfo->toPlainText().split('\n');
                       console << c->edPosId->text();
                       c->reject();
                   },
                   [](QWidget *w) { QTimer::singleShot(0, w, [w] { static_cast<QDialog *>(w)->reject(); }); }});
    p.mainWindow().mnuSalg->trigger();
    QVERIFY(h.done());
    QCOMPARE(console, (QStringList{"Test routine started", "  ConnectionString: COM31:9600,DTR", "001"}));

    p.mainWindow().close();
    QCOMPARE(journalOps(fx.folder()).last(), QString("Close"));
    p.dm().trDefault.startIfInactive();
    p.dm().Qtemp.setSql("select ART, MASKINE from CLEANCASH order by ID");
    p.dm().Qtemp.open();
    QStringList arts;
    for (; !p.dm().Qtemp.eof(); p.dm().Qtemp.next())
        arts << p.dm().Qtemp.field("ART").asString() + " " + p.dm().Qtemp.field("MASKINE").asString();
    p.dm().Qtemp.close();
    p.dm().trDefault.commit();
    QCOMPARE(arts, (QStringList{"100 001", "101 001"}));
}

QTEST_MAIN(TestTillCleanCash)
#include "test_tillcleancash.moc"
