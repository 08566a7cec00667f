#include "dialogs.h"
#include "inifile.h"
#include "printfixture.h"
#include "ufrmPrinterSetup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

class TestPrinterSetup : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheStoredChoiceAndProfile();
    void godkendStoresChoiceAndProfile();
    void builtInCodesFollowTheTypeShown();
    void fortrydDropsEditsAndCancelsStartup();
    void godkendWithoutTypeWarns();
    void loadPrinterChoice();
    void udskrivAsciiPrints();
    void keyboardMovesBetweenFields();
};

namespace {
IniFile profiles(PrintFixture &f) { return IniFile(OfflinePrintersIniPath(f.ctx)); }
}

void TestPrinterSetup::opensOnTheStoredChoiceAndProfile()
{
    PrintFixture f;
    IniFile p = profiles(f);
    p.writeString("Citizen IDP3221", "edFedOn", "#1");
    p.writeString("Citizen IDP3221", "edTegnLinie", "48");
    auto &st = printerState(f.ctx);
    st.BonprinterNavn = "Bonprinter 2";
    st.BonprinterType = "Citizen IDP3221";
    st.profile.edStregKode = "#29#107";
    TfrmPrinterSetup dlg(f.ctx);
    QCOMPARE(dlg.windowTitle(), QString("Printeropsætning"));
    QCOMPARE(dlg.cbBonprinter->count(), 2);
    QCOMPARE(dlg.cbBonprinter->currentText(), QString("Bonprinter 2"));
    QCOMPARE(dlg.cbPrinterType->count(), 6);
    QCOMPARE(dlg.cbPrinterType->currentText(), QString("Citizen IDP3221"));
    QCOMPARE(dlg.edFedOn->text(), QString("#1"));
    QCOMPARE(dlg.edFedOff->text(), QString());
    QCOMPARE(dlg.edTegnLinie->value(), 48);
    QCOMPARE(dlg.edStregKode->text(), QString("#29#107")); // kept for the run, not stored
    // The fields are the profile in force.
    QCOMPARE(st.profile.edFedOn, QString("#1"));
    QCOMPARE(int(st.profile.edTegnLinie), 48);
    dlg.edFedOn->setText("#2");
    QCOMPARE(st.profile.edFedOn, QString("#2"));
    for (const char *n : {"cbBonprinter", "cbPrinterType", "edFedOn", "edFedOff", "edBredOn", "edBredOff", "edKursivOn",
                          "edKursivOff", "edInit", "edSideSkift", "ed17TegnTomme", "edStregKode", "edTegnLinie",
                          "edPengeSkuffe", "btnCancel", "btnGodkend", "Button1", "Button2"})
        QVERIFY2(dlg.findChild<QWidget *>(n), n);

    // An unknown stored printer and type: nothing selected.
    PrintFixture g;
    printerState(g.ctx).BonprinterNavn = "Væk";
    printerState(g.ctx).BonprinterType = "";
    TfrmPrinterSetup none(g.ctx);
    QCOMPARE(none.cbBonprinter->currentIndex(), -1);
    QCOMPARE(none.cbPrinterType->currentIndex(), -1);
}

void TestPrinterSetup::godkendStoresChoiceAndProfile()
{
    PrintFixture f;
    TfrmPrinterSetup dlg(f.ctx);
    dlg.show();
    dlg.cbBonprinter->setCurrentIndex(1);
    dlg.cbPrinterType->setCurrentText("Samsung TRP-350");
    QVERIFY(clickButton(&dlg, "Hent Printerkoder"));
    dlg.edPengeSkuffe->setText("#27#112#0#50");
    dlg.edTegnLinie->setValue(44);
    dlg.edStregKode->setText("#29");
    QVERIFY(clickButton(&dlg, "Godkend"));
    QCOMPARE(dlg.result(), 1);
    QVERIFY(dlg.Accepted());
    QCOMPARE(f.ctx.KolvaniOffLineIni.readString("Printer", "BonprinterNavn"), QString("Bonprinter 2"));
    QCOMPARE(f.ctx.KolvaniOffLineIni.readString("Printer", "BonprinterType"), QString("Samsung TRP-350"));
    QCOMPARE(printerState(f.ctx).BonprinterNavn, QString("Bonprinter 2"));
    QCOMPARE(printerState(f.ctx).BonprinterType, QString("Samsung TRP-350"));
    IniFile p = profiles(f);
    QCOMPARE(p.readString("Samsung TRP-350", "edBredOn"), QString("#27#45"));
    QCOMPARE(p.readString("Samsung TRP-350", "edPengeSkuffe"), QString("#27#112#0#50"));
    QCOMPARE(p.readString("Samsung TRP-350", "edTegnLinie"), QString("44"));
    QVERIFY(p.hasKey("Samsung TRP-350", "edSideSkift"));
    QVERIFY(!p.hasKey("Samsung TRP-350", "edStregKode"));
    QCOMPARE(printerState(f.ctx).profile.edStregKode, QString("#29"));

    // A type but no printer: an empty name is stored.
    TfrmPrinterSetup again(f.ctx);
    again.show();
    again.cbBonprinter->setCurrentIndex(-1);
    QVERIFY(clickButton(&again, "Godkend"));
    QCOMPARE(f.ctx.KolvaniOffLineIni.readString("Printer", "BonprinterNavn", "x"), QString());
}

void TestPrinterSetup::builtInCodesFollowTheTypeShown()
{
    PrintFixture f;
    TfrmPrinterSetup dlg(f.ctx);
    dlg.show();
    dlg.cbPrinterType->setCurrentText("NCR 3105-9001");
    dlg.edPengeSkuffe->setText("#1#2#3");
    QVERIFY(clickButton(&dlg, "Hent Printerkoder"));
    QCOMPARE(dlg.edPengeSkuffe->text(), QString("#1#2#3"));
    QCOMPARE(dlg.edBredOn->text(), QString("#18"));
    dlg.cbPrinterType->setCurrentText("STAR TSP-700");
    dlg.Button1->click();
    QCOMPARE(dlg.edTegnLinie->value(), 41);
    QCOMPARE(dlg.edPengeSkuffe->text(), QString("#7"));
    QCOMPARE(int(printerState(f.ctx).profile.edTegnLinie), 41);
    // Switching the type reloads its stored profile: never saved reads empty.
    dlg.cbPrinterType->setCurrentText("Citizen CBM 1000");
    QCOMPARE(dlg.edBredOn->text(), QString());
    QCOMPARE(dlg.edTegnLinie->value(), 42);
    QVERIFY(!profiles(f).exists()); // nothing saved yet
}

void TestPrinterSetup::fortrydDropsEditsAndCancelsStartup()
{
    PrintFixture f;
    IniFile p = profiles(f);
    p.writeString("Epson Thermo TM-88", "edInit", "#27#64");
    printerState(f.ctx).BonprinterType = "Epson Thermo TM-88";
    TfrmPrinterSetup dlg(f.ctx);
    dlg.show();
    dlg.edInit->setText("#1");
    dlg.cbPrinterType->setCurrentText("Epson Thermo TM-88");
    QVERIFY(!f.ctx.SetupCancelled);
    QVERIFY(clickButton(&dlg, "Fortryd"));
    QCOMPARE(dlg.result(), 2);
    QVERIFY(f.ctx.SetupCancelled);
    QCOMPARE(dlg.edInit->text(), QString("#27#64"));
    QCOMPARE(printerState(f.ctx).profile.edInit, QString("#27#64"));
    QCOMPARE(p.readString("Epson Thermo TM-88", "edInit"), QString("#27#64"));
    QVERIFY(!f.ctx.KolvaniOffLineIni.hasKey("Printer", "BonprinterType"));

    // Escape is "&Fortryd"; the close box drops the edits without cancelling the start-up.
    f.ctx.SetupCancelled = false;
    dlg.show();
    dlg.edInit->setText("#2");
    QTest::keyClick(dlg.edInit, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), 2);
    QVERIFY(f.ctx.SetupCancelled);
    QCOMPARE(dlg.edInit->text(), QString("#27#64"));
    f.ctx.SetupCancelled = false;
    dlg.show();
    dlg.edInit->setText("#3");
    dlg.close();
    QVERIFY(!dlg.isVisible());
    QVERIFY(!f.ctx.SetupCancelled);
    QCOMPARE(dlg.edInit->text(), QString("#27#64"));
    QCOMPARE(p.readString("Epson Thermo TM-88", "edInit"), QString("#27#64"));
}

void TestPrinterSetup::godkendWithoutTypeWarns()
{
    PrintFixture f;
    printerState(f.ctx).BonprinterType.clear();
    TfrmPrinterSetup dlg(f.ctx);
    dlg.show();
    ModalHandler h;
    h.arm([](QWidget *w) { QVERIFY(clickButton(w, "OK")); });
    QVERIFY(clickButton(&dlg, "Godkend"));
    QVERIFY(h.done());
    QCOMPARE(h.seenTexts.value(0), QString("Der skal vælges en printer"));
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.Accepted());
}

void TestPrinterSetup::loadPrinterChoice()
{
    PrintFixture f;
    IniFile p = profiles(f);
    p.writeString("STAR TSP-700", "edBredOn", "#14");
    p.writeString("STAR TSP-700", "edTegnLinie", "41");
    f.ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterNavn", "Bonprinter 2");
    f.ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterType", "STAR TSP-700");
    QVERIFY(LoadPrinterChoice(f.ctx));
    QCOMPARE(printerState(f.ctx).BonprinterNavn, QString("Bonprinter 2"));
    QCOMPARE(printerState(f.ctx).profile.edBredOn, QString("#14"));
    QCOMPARE(printerState(f.ctx).profile.W(), 41);
    QCOMPARE(SelectedPrinterName(f.ctx), QString("Bonprinter 2"));
    QCOMPARE(PrinterIndexByName(f.ctx, "Bonprinter 2"), 2);
    QCOMPARE(PrinterIndexByName(f.ctx, "bonprinter 2"), 0);

    // A printer that is gone: the setup opens; "&Fortryd" ends the start-up loop.
    f.ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterNavn", "Væk");
    QCOMPARE(SelectedPrinterName(f.ctx), QString("Bonprinter 2"));
    ModalHandler h;
    h.arm([](QWidget *w) {
        QCOMPARE(w->windowTitle(), QString("Printeropsætning"));
        QVERIFY(clickButton(w, "Fortryd"));
    });
    QVERIFY(!LoadPrinterChoice(f.ctx));
    QVERIFY(h.done());
    QVERIFY(f.ctx.SetupCancelled);
    QCOMPARE(SelectedPrinterName(f.ctx), QString("Bonprinter 1")); // the default printer

    // The start-up loop: choose a printer in the dialog, and the next call succeeds.
    f.ctx.SetupCancelled = false;
    h.arm([](QWidget *w) {
        auto *dlg = qobject_cast<TfrmPrinterSetup *>(w);
        QVERIFY(dlg);
        dlg->cbBonprinter->setCurrentIndex(0);
        QVERIFY(clickButton(w, "Godkend"));
    });
    QVERIFY(!LoadPrinterChoice(f.ctx));
    QVERIFY(h.done());
    QVERIFY(!f.ctx.SetupCancelled);
    QVERIFY(LoadPrinterChoice(f.ctx));
    QCOMPARE(printerState(f.ctx).BonprinterNavn, QString("Bonprinter 1"));
}

void TestPrinterSetup::udskrivAsciiPrints()
{
    PrintFixture f;
    TfrmPrinterSetup dlg(f.ctx);
    dlg.show();
    QVERIFY(clickButton(&dlg, "Udskriv Ascii"));
    QCOMPARE(f.mem->jobs.size(), 1);
    QCOMPARE(f.mem->jobs[0].title, QString("Kolvani. Ascii tegn"));
    QVERIFY(f.mem->jobs[0].bytes.startsWith("DETTE ER EN TEST\r\n"));
    // A printer failure is shown, not thrown into the event loop.
    f.mem->failWith = "Printeren er slukket";
    ModalHandler h;
    h.arm([](QWidget *w) { QVERIFY(clickButton(w, "OK")); });
    QVERIFY(clickButton(&dlg, "Udskriv Ascii"));
    QVERIFY(h.done());
    QCOMPARE(h.seenTexts.value(0), QString("Printeren er slukket"));
}

void TestPrinterSetup::keyboardMovesBetweenFields()
{
    PrintFixture f;
    TfrmPrinterSetup dlg(f.ctx);
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.cbBonprinter);
    dlg.edFedOn->setFocus();
    QTest::keyClick(dlg.edFedOn, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.edFedOff);
    QVERIFY(dlg.isVisible()); // Enter does not accept the dialog
    QTest::keyClick(dlg.edFedOff, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), dlg.edFedOn);
    QCOMPARE(dlg.edFedOn->palette().color(QPalette::Base), QColor(Qt::yellow));
    // Either Enter key on a focused button presses it.
    dlg.Button2->setFocus();
    QTest::keyClick(dlg.Button2, Qt::Key_Return);
    QCOMPARE(f.mem->jobs.size(), 1); // "Udskriv Ascii"
    dlg.btnGodkend->setFocus();
    QTest::keyClick(dlg.btnGodkend, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), 1);
}

QTEST_MAIN(TestPrinterSetup)
#include "test_printersetup.moc"
