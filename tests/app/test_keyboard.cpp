// Both Enter keys across the dialogs: the main one (Key_Return) and the keypad's (Key_Enter with
// KeypadModifier), which bar-code scanners and keypads send.
#include "appcontext.h"
#include "kroner.h"
#include "clerks.h"
#include "dialogs.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "receiptstore.h"
#include "testdb.h"
#include "ufrmBetValuta.h"
#include "ufrmEditBonlinie.h"
#include "ufrmExtraBontext.h"
#include "ufrmGetVariants.h"
#include "ufrmPrinterSetup.h"
#include "ufrmSettings.h"
#include "ufrmgeteksp.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
};

// Presses the key `presses` times on the focused control; the focus before and after each
// press, "closed" once the dialog has closed. A dialog still open afterwards is cancelled.
// A message the key brings up (a save refused) is noted in the trail and closed.
QStringList walk(QWidget *w, int presses, Keys k)
{
    QStringList trail{w->focusWidget() ? w->focusWidget()->objectName() : QString()};
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && m != w) {
            trail << "message: " + dialogText(m);
            static_cast<QDialog *>(m)->done(0);
        }
    });
    other.start(50);
    for (int i = 0; i < presses && w->isVisible(); ++i) {
        QTest::keyClick(w->focusWidget(), k.key, k.mods);
        trail << (!w->isVisible() ? QStringLiteral("closed") : w->focusWidget() ? w->focusWidget()->objectName() : QString());
    }
    if (w->isVisible())
        static_cast<QDialog *>(w)->done(2);
    return trail;
}

int count(TDMOffline &dm, const QString &table)
{
    dm.Qtemp.setSql("select count(*) from " + table);
    dm.Qtemp.open();
    const int n = dm.Qtemp.field(0).asInteger();
    dm.Qtemp.close();
    dm.trDefault.commit();
    return n;
}
}

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void enterMovesToTheNextField_data();
    void enterMovesToTheNextField();
    void enterOnTheCancelButtonCancels_data();
    void enterOnTheCancelButtonCancels();
};

void TestKeyboard::enterMovesToTheNextField_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    for (const char *d : {"clerk editor", "department editor", "sales settings", "printer setup", "line editor",
                          "identifying text", "clerk card number"}) {
        QTest::addRow("%s, Return", d) << QString(d) << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s, keypad Enter", d) << QString(d) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

void TestKeyboard::enterMovesToTheNextField()
{
    QFETCH(QString, dialog);
    QFETCH(int, key);
    QFETCH(int, mods);
    const Keys k{Qt::Key(key), Qt::KeyboardModifiers(mods)};
    TestDb db;
    auto dm = db.module();
    AppContext ctx(*dm);
    ctx.ConfigFolder = db.folder();
    ctx.KolvaniOffLineIni.setFileName(db.folder() + "/KolvaniOffline.ini");
    ModalHandler h;
    QStringList trail;
    // Every field filled: Enter still moves on, and only Enter on "&Godkend" (or in the last
    // field, where that saves) closes the dialog.
    auto fillAndWalk = [&](int presses, QWidget *first = nullptr) {
        h.arm([&, presses, first](QWidget *w) {
            for (QLineEdit *e : w->findChildren<QLineEdit *>())
                if (e->isEnabled() && !e->isReadOnly() && e->text().isEmpty() && e->objectName().startsWith("ed"))
                    e->setText("1");
            if (first)
                first->setFocus();
            trail = walk(w, presses, k);
        });
    };

    if (dialog == "clerk editor") {
        fillAndWalk(3);
        QVERIFY(EditClerk(ctx, nullptr, 0, 1, QString(), QString()));
        QCOMPARE(trail, (QStringList{"edKortNummer", "edNavn", "btnGodkend", "closed"}));
        QCOMPARE(count(*dm, "EKSPEDIENTER"), 1);
    } else if (dialog == "department editor") {
        fillAndWalk(10);
        QVERIFY(!EditDepartment(ctx, nullptr, 0, 1));
        QCOMPARE(trail, (QStringList{"edAFDELINGSNUMMER", "edNavn", "edAdresse1", "edAdresse2", "edAdresse3", "edPOSTBY",
                                     "edTelefon", "edCVRNUMMER", "edKasseNummer", "edSENUMMER", "btnGodkend"}));
        QCOMPARE(count(*dm, "AFDELINGSOPLYSNINGER"), 0);
    } else if (dialog == "sales settings") {
        TfrmSettings dlg(ctx);
        fillAndWalk(4);
        dlg.exec();
        QCOMPARE(trail, (QStringList{"edNextBonnr", "cbUDSKRIVDOBBELTBON", "cbUDSKRIVANNULERETBON", "cbDobbBonGavekort", "cbDobbBonTilg"}));
    } else if (dialog == "printer setup") {
        installPrintBackend(ctx, std::make_shared<MemoryPrintBackend>());
        TfrmPrinterSetup dlg(ctx);
        fillAndWalk(4);
        dlg.exec();
        QCOMPARE(trail, (QStringList{"cbBonprinter", "cbPrinterType", "edFedOn", "edFedOff", "edBredOn"}));
    } else if (dialog == "line editor") {
        ctx.clerk = {QStringLiteral("7"), QStringLiteral("Hanne"), 1, true};
        ReceiptStore store(ctx);
        const int bonnr = store.StartBon();
        store.IndsaetBonLinie(bonnr, LinieType::Vare, BonArt::Vare, 3, kr(49.95), Money(), "Krus", "4711");
        TfrmEditBonlinie dlg(store);
        dlg.Bonnr = bonnr;
        dlg.LinieNr = QString::number(store.LaesBon(bonnr).Linier.value(0).ID);
        QVERIFY(dlg.LoadLine());
        fillAndWalk(4, dlg.edtVarenr);
        QCOMPARE(dlg.exec(), 1); // Enter in the quantity saves
        QCOMPARE(trail, (QStringList{"edtVarenr", "edVaretekst", "edtStkPris", "edtAntal", "closed"}));
    } else if (dialog == "identifying text") {
        TfrmGetVariants dlg;
        fillAndWalk(2);
        QVERIFY(dlg.Ask(2, "123"));
        QCOMPARE(trail, (QStringList{"edVarName", "btnGodkend", "closed"}));
    } else if (dialog == "clerk card number") {
        Tfrmgeteksp dlg;
        fillAndWalk(1);
        QCOMPARE(dlg.exec(), 1); // Enter anywhere clicks "Godkend"
        QCOMPARE(trail, (QStringList{"edKortNummer", "closed"}));
    }
    QVERIFY(h.done());
}

void TestKeyboard::enterOnTheCancelButtonCancels_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    for (const char *d : {"line editor", "identifying text", "extra text", "currency"}) {
        QTest::addRow("%s, Return", d) << QString(d) << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s, keypad Enter", d) << QString(d) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

void TestKeyboard::enterOnTheCancelButtonCancels()
{
    // A clerk who tabs to "&Fortryd" and presses Enter cancels: the dialog's default button
    // must not take the key.
    QFETCH(QString, dialog);
    QFETCH(int, key);
    QFETCH(int, mods);
    TestDb db;
    auto dm = db.module();
    AppContext ctx(*dm);
    ctx.ConfigFolder = db.folder();
    ctx.KolvaniOffLineIni.setFileName(db.folder() + "/KolvaniOffline.ini");
    ctx.clerk = {QStringLiteral("7"), QStringLiteral("Hanne"), 1, true};
    ReceiptStore store(ctx);
    ModalHandler h;
    h.arm([&](QWidget *w) {
        QWidget *cancel = w->findChild<QWidget *>(dialog == "line editor" ? "btnCancel" : "btnFortryd");
        QVERIFY(cancel);
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key(key), Qt::KeyboardModifiers(mods));
        if (w->isVisible())
            static_cast<QDialog *>(w)->done(9);
    });
    if (dialog == "line editor") {
        const int bonnr = store.StartBon();
        store.IndsaetBonLinie(bonnr, LinieType::Vare, BonArt::Vare, 3, kr(49.95), Money(), "Krus", "4711");
        TfrmEditBonlinie dlg(store);
        dlg.Bonnr = bonnr;
        dlg.LinieNr = QString::number(store.LaesBon(bonnr).Linier.value(0).ID);
        QVERIFY(dlg.LoadLine());
        QVERIFY(dlg.exec() != 1 && dlg.result() != 9);
        QCOMPARE(store.LaesBon(bonnr).Linier.value(0).Antal, 3.0);
    } else if (dialog == "identifying text") {
        TfrmGetVariants dlg;
        QVERIFY(!dlg.Ask(2, "123"));
    } else if (dialog == "extra text") {
        store.state.EkstraBontekst = "uændret";
        TfrmExtraBontext dlg(store);
        QCOMPARE(dlg.exec(), 2);
        QCOMPARE(store.state.EkstraBontekst, QString("uændret"));
    } else if (dialog == "currency") {
        TfrmBetValuta dlg;
        QCOMPARE(dlg.exec(), 2);
    }
    QVERIFY(h.done());
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
