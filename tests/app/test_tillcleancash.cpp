// The till itself with the control unit configured: the shipped simulated unit found and
// loaded as in a real run, opened when the main window is shown, tried from the settings'
// "Test " button on the same unit, closed when the window closes.
#include "apptest.h"
#include "kroner.h"
#include "dialogs.h"
#include "program.h"
#include "ufrmMain.h"
#include "ufrmTestCleanCash.h"
#include "receiptstore.h"
#include "ufrmSalg.h"
#include "numberedit.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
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
    void aResumedReceiptIsCheckedBeforeItsRegistration();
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
    fx.useControlUnit();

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

// The unit's port is busy at the start, and the clerk resumes a receipt left by the last run:
// its first line is long taken, so only the check before its registration can find the unit
// missing. The receipt is printed with "ERROR!!!", and the failure is shown and logged.
void TestTillCleanCash::aResumedReceiptIsCheckedBeforeItsRegistration()
{
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    fx.useControlUnit();
    QDir().mkpath(fx.folder() + "/CleanCashSim");
    QFile sc(fx.folder() + "/CleanCashSim/scenario.json");
    QVERIFY(sc.open(QIODevice::WriteOnly));
    sc.write(R"({"busyPorts": ["COM31"]})");
    sc.close();
    int bonnr = 0;
    {
        auto dm = fx.db.module();
        AppContext ctx(*dm);
        ctx.clerk = {"1", "Ole", 1, true};
        ReceiptStore store(ctx);
        bonnr = store.StartBon();
        store.IndsaetBonLinie(bonnr, LinieType::Vare, BonArt::Vare, 1, kr(40), Money(), "Vare en", "100");
    }

    ModalHandler h;
    QStringList shown;
    const auto okBox = [&](QWidget *w) {
        shown << dialogText(w);
        QTimer::singleShot(0, w, [w] { static_cast<QDialog *>(w)->accept(); });
    };
    // The printout's wait window lets events run before the unit's answer: the sale screen may
    // come to the top again there, before the box that tells the unit is not ready.
    std::function<void(QWidget *)> notReady = [&](QWidget *w) {
        if (!qobject_cast<QMessageBox *>(w))
            return h.arm(notReady, 20000);
        okBox(w);
    };
    h.armSequence({okBox, // the unit not opened
                   [&](QWidget *w) { QVERIFY(clickButton(w, "&Genoptag")); },
                   [&](QWidget *w) {
                       auto *s = qobject_cast<TsfrmSalg *>(w);
                       QVERIFY(s);
                       // Paid from the amount received once the screen stands in its first field
                       // (the unit's wait window may have taken the activation).
                       auto *t = new QTimer(s);
                       t->setInterval(20);
                       QObject::connect(t, &QTimer::timeout, s, [s, t] {
                           if (!s->isActiveWindow())
                               s->activateWindow();
                           if (!s->edtVarenr->hasFocus())
                               return;
                           t->stop();
                           QTest::keyClick(s->edtVarenr, Qt::Key_Return);
                           QTest::keyClick(s->edtModtaget, Qt::Key_Return);
                       });
                       t->start();
                   },
                   [](QWidget *w) { QTest::keyClick(w, Qt::Key_1); }, // Kontant
                   notReady},
                  20000);
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    p.show();
    QTRY_VERIFY_WITH_TIMEOUT(h.done(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].startsWith("CleanCash er ikke åbnet."), qPrintable(shown[0]));
    QVERIFY2(shown[1].startsWith("CleanCash er ikke klar. \r\nFEJL!   Resultcode: 1  CleanCash Closed"),
             qPrintable(shown[1]));
    QVERIFY(!journalOps(fx.folder()).contains("StartReceipt"));
    QFile prn(fx.folder() + "/Skaermprinter.prn");
    QVERIFY(prn.open(QIODevice::ReadOnly));
    const QByteArray printed = prn.readAll();
    QVERIFY2(printed.contains("ERROR!!!") && printed.contains("Vare en"), printed.constData());
    p.dm().trDefault.startIfInactive();
    p.dm().Qtemp.setSql("select ART, CONTROLCODE from CLEANCASH where ART=255 order by ID");
    p.dm().Qtemp.open();
    QStringList errors;
    for (; !p.dm().Qtemp.eof(); p.dm().Qtemp.next())
        errors << p.dm().Qtemp.field("CONTROLCODE").asString();
    p.dm().Qtemp.close();
    p.dm().Qtemp.setSql(QString("select count(*) from BONTRANS where ART=99 and BONNR=%1").arg(bonnr));
    p.dm().Qtemp.open();
    const int heads = p.dm().Qtemp.field(0).asInteger();
    p.dm().Qtemp.close();
    p.dm().trDefault.commit();
    QCOMPARE(heads, 1);
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[1].startsWith("CleanCash not ready - Fejl FEJL!   Resultcode: 1"), qPrintable(errors[1]));
}

QTEST_MAIN(TestTillCleanCash)
#include "test_tillcleancash.moc"
