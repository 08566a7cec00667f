#include "appcontext.h"
#include "dialogs.h"
#include "numberedit.h"
#include "settingsstore.h"
#include "testdb.h"
#include "ufrmSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

namespace {
struct Fixture {
    TestDb t;
    std::unique_ptr<TDMOffline> dm = t.module();
    AppContext ctx{*dm};

    Fixture(bool withRow = true)
    {
        ctx.StartupOK = true;
        ctx.KolvaniOffLineIni.setFileName(t.folder() + "/KolvaniOffline.ini");
        QFile ini(ctx.KolvaniOffLineIni.fileName());
        ini.open(QIODevice::WriteOnly);
        ini.write("[GENERAL]\r\nStopIKode=0\r\n[CleanCash]\r\nReg.number=REG1\r\nCOMPOrt=/dev/ttyS0\r\nOptiosn=\r\n");
        ini.close();
        if (!withRow)
            return;
        run("insert into AFDELINGSOPLYSNINGER (AFDELINGSNUMMER, KASSENUMMER, NAVN, MOMSSATS, STDBONTEXT, "
            "STDVARETEKST, VARETEXT1, VARETEXT10, BENYTALTVALUTA, ALTVALUTANAVN, ALTVALUTAKURS, BENYTALTVALUTA1, "
            "ALTVALUTANAVN1, ALTVALUTAKURS1, UDSKRIVDOBBELTBON, UDSKRIVANNULERETBON, BENYTDKKOFFLINE) values "
            "('12', '003', 'Butik', 25, 'Tak for besøget', 2, 'Diverse', 'Pose', 1, 'EUR', 745.5, 0, 'SEK', 70, "
            "1, 0, 1)");
    }
    void run(const QString &sql)
    {
        dm->Qtemp.setSql(sql);
        dm->Qtemp.exec();
        dm->trDefault.commit();
    }
    QVariant col(const QString &name)
    {
        dm->Qtemp.setSql("select " + name + " from AFDELINGSOPLYSNINGER");
        dm->Qtemp.open();
        const QVariant v = dm->Qtemp.field(0).value();
        dm->Qtemp.close();
        dm->trDefault.commit();
        return v;
    }
    int generator()
    {
        const int v = dm->RunNextBonNr(0);
        dm->trDefault.commit();
        return v;
    }
    QString iniText()
    {
        QFile f(ctx.KolvaniOffLineIni.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }
};

// Shows the dialog modally, runs fn on it, and returns the result.
int showSettings(TfrmSettings &dlg, ModalHandler &h, std::function<void()> fn)
{
    h.arm([fn](QWidget *) { fn(); });
    return dlg.exec();
}

QString godkendMessage(TfrmSettings &dlg, ModalHandler &h)
{
    const int before = h.seenTexts.size();
    h.armSequence({[](QWidget *mb) { clickButton(mb, "OK"); }}, 3000);
    dlg.btnGodkend->click();
    return h.seenTexts.size() > before ? h.seenTexts.last() : QString();
}
}

class TestSalesSettings : public QObject {
    Q_OBJECT
private slots:
    void creationLoadsAllSettings();
    void nothingLoadsWithoutRowOrStartup();
    void saveWritesRowIniKeysAndMemory();
    void receiptNumberFromTheGenerator();
    void validation_data();
    void validation();
    void fortrydRestoresStoredValuesButKeepsFileFields();
    void keyboard();
    void databaseErrorOnSave();
    void restoredFromMinimisedKeepsInput();
};

void TestSalesSettings::creationLoadsAllSettings()
{
    Fixture f;
    f.ctx.options.StopIKode = 1;
    f.ctx.options.DobbeltbonVGavekort = 0;
    f.ctx.options.KolvaniElektroniskGavekortLaengde = 13;
    TfrmSettings dlg(f.ctx);
    const SalesSettings &s = f.ctx.settings;
    QCOMPARE(s.ID, 1);
    QCOMPARE(s.MOMSSATS, 25.0);
    QCOMPARE(s.StdBonText, QString("Tak for besøget"));
    QCOMPARE(s.StdVareTekst, 2);
    QCOMPARE(s.VareText[0], QString("Diverse"));
    QCOMPARE(s.VareText[9], QString("Pose"));
    QCOMPARE(s.BenytAltValuta, (std::array<bool, 4>{true, false, false, false}));
    QCOMPARE(s.AltValutaNavn[1], QString("SEK"));
    QCOMPARE(s.AltValutaKurs[0], 745.5);
    QVERIFY(s.UdskrivDobbeltBon && !s.UdskrivAnnuleretBon && s.BenytDKKOffline);
    QCOMPARE(s.AfdelingsNummer, QString("12"));
    QCOMPARE(s.KasseNummer, QString("003"));
    // "BAUD" and "Flow" missing take their defaults; a present empty key stays empty.
    QCOMPARE(s.CCRegNumber, QString("REG1"));
    QCOMPARE(s.CCComPort, QString("/dev/ttyS0"));
    QCOMPARE(s.CCBaud, QString("9600"));
    QCOMPARE(s.CCFlow, QString("DTR"));
    QCOMPARE(s.CCOptions, QString());
    QVERIFY(f.ctx.CleanCashActive());
    // The fields show what was loaded, the file keys what the start-up read.
    QCOMPARE(dlg.edNextBonnr->value(), 1); // fresh generator
    QCOMPARE(dlg.edAltValutaKursN[0]->text(), QString("745,50"));
    QVERIFY(dlg.cbStopiKode->isChecked());
    QVERIFY(!dlg.cbDobbBonGavekort->isChecked());
    QCOMPARE(dlg.edElekGVLaengde->value(), 13);
    QCOMPARE(dlg.edBAUDRate->text(), QString("9600"));
    QCOMPARE(dlg.edAfdeling->text(), QString("12"));
    QVERIFY(dlg.edAfdeling->isHidden() && dlg.edHiddenBonnr->isHidden() && dlg.cbAlmindeligeGavekort->isHidden());
}

void TestSalesSettings::nothingLoadsWithoutRowOrStartup()
{
    {
        Fixture f(false);
        QVERIFY(!LoadAllSettings(f.ctx));
        TfrmSettings dlg(f.ctx);
        QCOMPARE(f.ctx.settings.CCRegNumber, QString()); // nothing at all is loaded
    }
    {
        Fixture f;
        f.ctx.StartupOK = false;
        TfrmSettings dlg(f.ctx);
        QCOMPARE(f.ctx.settings.ID, 0);
        QVERIFY(LoadAllSettings(f.ctx));
        QCOMPARE(f.ctx.settings.ID, 1);
    }
}

void TestSalesSettings::saveWritesRowIniKeysAndMemory()
{
    Fixture f;
    TfrmSettings dlg(f.ctx);
    ModalHandler h;
    const int r = showSettings(dlg, h, [&] {
        dlg.cbUDSKRIVANNULERETBON->setChecked(true);
        dlg.cbBENYTDKKOFFLINE->setChecked(false);
        dlg.edMomsSats->setText("12,5");
        dlg.cbStopiKode->setChecked(true);
        dlg.cbStregKoderIBonData->setChecked(true);
        dlg.cbElektroniskGV->setChecked(true);
        dlg.cbKolvaniElektroniskGV->setChecked(true);
        dlg.cbDobbBonTilg->setChecked(false);
        dlg.edElekGVLaengde->setValue(19);
        dlg.cbBenytAltValuta[3]->setChecked(true);
        dlg.edAltValutaNavnN[3]->setText(" NOK ");
        dlg.edAltValutaKursN[3]->setText("100"); // exactly 100 is accepted
        dlg.edSTDBONTEXT->setPlainText("Linie 1\nLinie 2");
        dlg.cbStdText->setCurrentIndex(10);
        for (int i = 0; i < 10; ++i)
            dlg.stdvare[i]->setText(QString("Tekst %1").arg(i + 1));
        dlg.stdvare[4]->setText("Gave");
        dlg.edAltValutaNavnN[1]->setText("SEK2");
        dlg.edAltValutaKursN[1]->setText("71,25");
        dlg.cbBenytAltValuta[2]->setChecked(true);
        dlg.edAltValutaNavnN[2]->setText("GBP");
        dlg.edAltValutaKursN[2]->setText("850");
        dlg.edRegNumber->setText("REG2");
        dlg.edFlow->setText("RTS");
        QTest::mouseDClick(dlg.lblCurrencyToTerminal, Qt::LeftButton);
        QVERIFY(dlg.cbCurrencyToTerminal->isEnabled());
        dlg.cbCurrencyToTerminal->setCurrentIndex(2);
        dlg.btnGodkend->click();
    });
    QCOMPARE(r, 1);
    QCOMPARE(f.col("UDSKRIVANNULERETBON").toInt(), 1);
    QCOMPARE(f.col("BENYTDKKOFFLINE").toInt(), 0);
    QCOMPARE(f.col("MOMSSATS").toDouble(), 12.5);
    QCOMPARE(f.col("BENYTALTVALUTA3").toInt(), 1);
    QCOMPARE(f.col("ALTVALUTANAVN3").toString(), QString("NOK"));
    QCOMPARE(f.col("ALTVALUTAKURS3").toDouble(), 100.0);
    QCOMPARE(f.col("ALTVALUTANAVN").toString(), QString("EUR")); // untouched values survive
    QCOMPARE(f.col("ALTVALUTAKURS").toDouble(), 745.5);
    QCOMPARE(f.col("STDBONTEXT").toString(), QString("Linie 1\nLinie 2"));
    QCOMPARE(f.col("STDVARETEKST").toInt(), 10);
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(f.col(QString("VARETEXT%1").arg(i)).toString(), i == 5 ? QString("Gave") : QString("Tekst %1").arg(i));
    // Every currency in its own columns: flag, name, rate.
    const QStringList currencies = {"1|EUR|745.5", "0|SEK2|71.25", "1|GBP|850", "1|NOK|100"};
    for (int i = 0; i < 4; ++i) {
        const QString n = i ? QString::number(i) : QString();
        QCOMPARE(QStringList({f.col("BENYTALTVALUTA" + n).toString(), f.col("ALTVALUTANAVN" + n).toString(),
                              QString::number(f.col("ALTVALUTAKURS" + n).toDouble())})
                     .join('|'),
                 currencies[i]);
    }
    QCOMPARE(f.col("NAVN").toString(), QString("Butik"));

    const IniFile &ini = f.ctx.KolvaniOffLineIni;
    QCOMPARE(ini.readInteger("GENERAL", "StopIKode", -1), 1);
    QCOMPARE(ini.readInteger("GENERAL", "StregKoderIBonData", -1), 1);
    QCOMPARE(ini.readInteger("GENERAL", "Elektronisk Gavekort2", -1), 1);
    QCOMPARE(ini.readInteger("GENERAL", "Kolvani Elektronisk Gavekort", -1), 1);
    QCOMPARE(ini.readInteger("GENERAL", "Kolvani Almindelige Gavekort", -1), 0);
    QCOMPARE(ini.readInteger("GENERAL", "Kolvani Elektronisk Gavekort længde", -1), 19);
    QCOMPARE(ini.readInteger("GENERAL", "Dobbeltbon v. gavekort", -1), 1);
    QCOMPARE(ini.readInteger("GENERAL", "Dobbeltbon v. tilgodeseddel", -1), 0);
    QCOMPARE(ini.readInteger("POINT", "Currency to terminal", -1), 2);
    QCOMPARE(ini.readString("CleanCash", "Reg.number"), QString("REG2"));
    QCOMPARE(ini.readString("CleanCash", "COMPOrt"), QString("/dev/ttyS0"));
    QCOMPARE(ini.readString("CleanCash", "BAUD"), QString("9600"));
    QCOMPARE(ini.readString("CleanCash", "Flow"), QString("RTS"));
    QVERIFY(f.iniText().contains("Optiosn=\r\n"));

    const OptionKeys &o = f.ctx.options;
    QCOMPARE(o.StopIKode, 1);
    QCOMPARE(o.KolvaniElektroniskGavekortLaengde, 19);
    QCOMPARE(o.DobbeltbonVTilgodeseddel, 0);
    QCOMPARE(o.CurrencyToTerminal, 2);
    const SalesSettings &s = f.ctx.settings;
    QCOMPARE(s.MOMSSATS, 12.5);
    QVERIFY(s.UdskrivAnnuleretBon && !s.BenytDKKOffline && s.BenytAltValuta[3]);
    QCOMPARE(s.AltValutaNavn[3], QString(" NOK ")); // in memory as typed
    QCOMPARE(s.StdVareTekst, 10);
    QCOMPARE(s.CCRegNumber, QString("REG2"));
    QCOMPARE(s.CCFlow, QString("RTS"));

    // A fresh load reads back what was saved.
    SalesSettings saved = s;
    f.ctx.settings = SalesSettings();
    QVERIFY(LoadAllSettings(f.ctx));
    QCOMPARE(f.ctx.settings.MOMSSATS, saved.MOMSSATS);
    QCOMPARE(f.ctx.settings.AltValutaNavn[3], QString("NOK"));
    QCOMPARE(f.ctx.settings.CCFlow, QString("RTS"));
}

void TestSalesSettings::receiptNumberFromTheGenerator()
{
    Fixture f;
    TfrmSettings dlg(f.ctx);
    ModalHandler h;
    QCOMPARE(f.generator(), 0);
    // Left unchanged: the generator is not set.
    f.dm->RunNextBonNr(1); // a receipt drawn meanwhile
    f.dm->trDefault.commit();
    int shown = 0;
    showSettings(dlg, h, [&] {
        shown = dlg.edNextBonnr->value();
        f.dm->RunNextBonNr(1); // and one while the dialog is open: it must not be handed out again
        f.dm->trDefault.commit();
        dlg.btnGodkend->click();
    });
    QCOMPARE(shown, 2);
    QCOMPARE(f.generator(), 2);

    showSettings(dlg, h, [&] {
        dlg.edNextBonnr->setValue(500);
        dlg.btnGodkend->click();
    });
    QCOMPARE(f.dm->RunNextBonNr(1), 500);
    f.dm->trDefault.commit();
    showSettings(dlg, h, [&] {
        shown = dlg.edNextBonnr->value();
        dlg.btnCancel->click();
    });
    QCOMPARE(shown, 501);
}

void TestSalesSettings::validation_data()
{
    QTest::addColumn<int>("next");      // 0 = leave
    QTest::addColumn<int>("currency");  // 1..4 set in use with name/rate below, 0 = none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QStringList>("names"); // the four names (empty entry = leave)
    QTest::addColumn<QString>("moms");  // typed VAT rate, empty = leave
    QTest::addColumn<QString>("rate3"); // typed rate of the unused currency 3, empty = leave
    QTest::addColumn<QString>("message");
    const QStringList keep = {"", "", "", ""};
    QTest::newRow("next lowered") << 1 << 0 << "" << "" << keep << "" << ""
                                  << "Næste Bonnummer skal være større eller lig med 8\r\n";
    QTest::newRow("currency 1") << 0 << 1 << " " << "99,99" << keep << "" << ""
                                << "Valutanavn 1skal udfyldes\r\nValuta  Kurs 1 skal angives";
    QTest::newRow("currency 2") << 0 << 2 << "" << "50" << keep << "" << ""
                                << "Valutanavn 2 skal udfyldes\r\nValuta Kurs 2 skal angives";
    QTest::newRow("colon in unused currencies") << 0 << 0 << "" << ""
                                                << QStringList{"", "", "A:B", "C:D"} << "" << ""
                                                << "\"Navn Alternativ Valuta 3\" må ikke indeholde \":\"";
    QTest::newRow("no number in VAT rate and unused rate 3")
        << 0 << 0 << "" << "" << keep << "25,,0" << "7,4,5"
        << "Feltet Momssats skal udfyldes korrekt med et tal\r\n"
           "Feltet Alternativ valuta Kurs 3 skal udfyldes korrekt med et tal\r\n";
    QTest::newRow("colon replaces the other messages") << 1 << 2 << "" << "50" << QStringList{"E:R", "", "", ""} << "" << ""
                                                       << "\"Navn Alternativ Valuta 1\" må ikke indeholde \":\"";
}

void TestSalesSettings::validation()
{
    QFETCH(int, next);
    QFETCH(int, currency);
    QFETCH(QString, name);
    QFETCH(QString, rate);
    QFETCH(QStringList, names);
    QFETCH(QString, moms);
    QFETCH(QString, rate3);
    QFETCH(QString, message);
    Fixture f;
    f.dm->SetNextBonNr(8);
    TfrmSettings dlg(f.ctx);
    ModalHandler h;
    QString shown;
    bool open = false;
    int nextAfter = 0;
    showSettings(dlg, h, [&] {
        if (next)
            dlg.edNextBonnr->setValue(next);
        if (currency) {
            dlg.cbBenytAltValuta[currency - 1]->setChecked(true);
            dlg.edAltValutaNavnN[currency - 1]->setText(name);
            dlg.edAltValutaKursN[currency - 1]->setText(rate);
        }
        for (int i = 0; i < 4; ++i)
            if (!names[i].isEmpty())
                dlg.edAltValutaNavnN[i]->setText(names[i]);
        if (!moms.isEmpty())
            dlg.edMomsSats->setText(moms);
        if (!rate3.isEmpty())
            dlg.edAltValutaKursN[2]->setText(rate3);
        shown = godkendMessage(dlg, h);
        open = dlg.isVisible();
        nextAfter = dlg.edNextBonnr->value();
        dlg.btnCancel->click();
    });
    QCOMPARE(shown, message);
    QVERIFY(open);
    QCOMPARE(nextAfter, 8); // a lowered number is put back
    QCOMPARE(f.col("ALTVALUTANAVN").toString(), QString("EUR"));
    QCOMPARE(f.col("BENYTALTVALUTA1").toInt(), 0);
    QCOMPARE(f.generator(), 7);
}

void TestSalesSettings::fortrydRestoresStoredValuesButKeepsFileFields()
{
    Fixture f;
    TfrmSettings dlg(f.ctx);
    ModalHandler h;
    const AppContext before = f.ctx;
    const QString iniBefore = f.iniText();
    showSettings(dlg, h, [&] {
        dlg.edAltValutaKursN[1]->setText("99");
        dlg.edMomsSats->setText("5");
        dlg.cbStopiKode->setChecked(true);
        dlg.edRegNumber->setText("");
        dlg.edNextBonnr->setValue(40);
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(dlg.result(), 2);
    QCOMPARE(f.iniText(), iniBefore);
    QCOMPARE(f.ctx.options.StopIKode, before.options.StopIKode);
    QCOMPARE(f.ctx.settings.AltValutaKurs, before.settings.AltValutaKurs);
    QCOMPARE(f.ctx.settings.CCRegNumber, QString("REG1"));
    QVERIFY(f.ctx.CleanCashActive());
    QCOMPARE(f.col("ALTVALUTAKURS1").toDouble(), 70.0);
    QCOMPARE(f.generator(), 0);

    // The next show: stored values back, the file's check boxes and CleanCash fields as typed.
    QString rate2, moms, reg, page;
    bool stop = false;
    int next = 0;
    showSettings(dlg, h, [&] {
        rate2 = dlg.edAltValutaKursN[1]->text();
        moms = dlg.edMomsSats->text();
        stop = dlg.cbStopiKode->isChecked();
        reg = dlg.edRegNumber->text();
        next = dlg.edNextBonnr->value();
        page = dlg.PageControl1->currentWidget()->objectName();
        dlg.edRegNumber->setText("REG1");
        dlg.btnGodkend->click();
    });
    QCOMPARE(rate2, QString("70,00"));
    QCOMPARE(moms, QString("25,00"));
    QVERIFY(stop);
    QCOMPARE(reg, QString());
    QCOMPARE(next, 1);
    QCOMPARE(page, QString("tsStandard"));
    QCOMPARE(f.ctx.KolvaniOffLineIni.readInteger("GENERAL", "StopIKode", -1), 1);
    QCOMPARE(f.ctx.options.StopIKode, 1);
}

void TestSalesSettings::keyboard()
{
    Fixture f;
    TfrmSettings dlg(f.ctx);
    ModalHandler h;
    QStringList trail;
    showSettings(dlg, h, [&] {
        auto releaseUp = [&](QWidget *w) {
            w->setFocus();
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(w, &up);
            trail << (dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString());
        };
        trail << dlg.focusWidget()->objectName();
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Return); // Enter moves on
        trail << dlg.focusWidget()->objectName();
        releaseUp(dlg.edMomsSats);
        releaseUp(dlg.cbStopiKode); // onto the "Valuta" page
        trail << dlg.PageControl1->currentWidget()->objectName();
        releaseUp(dlg.cbBenytAltValuta[2]);
        dlg.PageControl1->setCurrentIndex(2);
        releaseUp(dlg.stdvare[3]);
        // Enter through the last fields of the first page ends on "&Godkend", and Enter there saves.
        dlg.PageControl1->setCurrentIndex(0);
        dlg.edElekGVLaengde->setFocus();
        QTest::keyClick(dlg.edElekGVLaengde, Qt::Key_Return);
        trail << dlg.focusWidget()->objectName();
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
        if (dlg.isVisible())
            dlg.btnCancel->click();
    });
    QCOMPARE(trail, (QStringList{"edNextBonnr", "cbUDSKRIVDOBBELTBON", "cbBENYTDKKOFFLINE", "edALTVALUTAKURS",
                                 "tsValuta", "edALTVALUTAKURS1", "stdvare3", "btnGodkend"}));
    QCOMPARE(dlg.result(), 1);
}

void TestSalesSettings::databaseErrorOnSave()
{
    Fixture f;
    TfrmSettings dlg(f.ctx);
    ModalHandler h;
    QString shown, rate;
    bool open = false;
    showSettings(dlg, h, [&] {
        dlg.cbStopiKode->setChecked(true);
        dlg.edAltValutaKursN[0]->setText("800");
        dlg.edSTDBONTEXT->setPlainText(QString(4001, 'x')); // longer than the column: the update fails
        shown = godkendMessage(dlg, h);
        open = dlg.isVisible();
        rate = dlg.edAltValutaKursN[0]->text();
        dlg.btnCancel->click();
    });
    QCOMPARE(shown, QString("Fejl under Opdatering af indstillinger"));
    QVERIFY(open);
    QCOMPARE(rate, QString("800"));
    // What reached the file and memory before the row failed stays.
    QCOMPARE(f.ctx.KolvaniOffLineIni.readInteger("GENERAL", "StopIKode", -1), 1);
    QCOMPARE(f.ctx.settings.AltValutaKurs[0], 800.0);
    QCOMPARE(f.ctx.settings.CCRegNumber, QString("REG1"));
    QCOMPARE(f.col("ALTVALUTAKURS").toDouble(), 745.5);
}

void TestSalesSettings::restoredFromMinimisedKeepsInput()
{
    Fixture f;
    TfrmSettings dlg(f.ctx);
    ModalHandler h;
    QString rate;
    int next = 0, page = -1;
    showSettings(dlg, h, [&] {
        dlg.PageControl1->setCurrentIndex(1);
        dlg.edAltValutaKursN[1]->setText("99");
        dlg.edNextBonnr->setValue(40);
        QShowEvent restored; // what the window system sends when the window comes back
        QSpontaneKeyEvent::setSpontaneous(&restored);
        static_cast<QObject &>(dlg).event(&restored);
        rate = dlg.edAltValutaKursN[1]->text();
        next = dlg.edNextBonnr->value();
        page = dlg.PageControl1->currentIndex();
        dlg.btnCancel->click();
    });
    QCOMPARE(rate, QString("99"));
    QCOMPARE(next, 40);
    QCOMPARE(page, 1);
}

QTEST_MAIN(TestSalesSettings)
#include "test_salessettings.moc"
