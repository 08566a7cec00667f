#include "appcontext.h"
#include "clerks.h"
#include "dialogs.h"
#include "testdb.h"
#include "ufrmEditAfd.h"
#include "ufrmEditEkspedient.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

namespace {
struct Fixture {
    TestDb t;
    std::unique_ptr<TDMOffline> dm = t.module();
    AppContext ctx{*dm};

    void addClerk(const QString &nummer, const QString &navn)
    {
        dm->CmdInsertEksp.setParam("P1", nummer);
        dm->CmdInsertEksp.setParam("P2", navn);
        dm->CmdInsertEksp.setParam("P3", nummer.toInt());
        dm->CmdInsertEksp.exec();
        dm->trDefault.commit();
    }
    // NUMMER|NAVN|NUMMERINT per clerk, in ID order.
    QStringList clerks()
    {
        dm->Qtemp.setSql("select NUMMER, NAVN, NUMMERINT from EKSPEDIENTER order by ID");
        QStringList out;
        for (dm->Qtemp.open(); !dm->Qtemp.eof(); dm->Qtemp.next())
            out << dm->Qtemp.field(0).asString() + "|" + dm->Qtemp.field(1).asString() + "|"
                       + dm->Qtemp.field(2).asString();
        dm->Qtemp.close();
        dm->trDefault.commit();
        return out;
    }
    int clerkId(const QString &nummer)
    {
        dm->Qtemp.setSql("select ID from EKSPEDIENTER where NUMMER=:P1");
        dm->Qtemp.setParam("P1", nummer);
        dm->Qtemp.open();
        const int id = dm->Qtemp.eof() ? 0 : dm->Qtemp.field(0).asInteger();
        dm->Qtemp.close();
        dm->trDefault.commit();
        return id;
    }
    QStringList storeRows()
    {
        dm->Qtemp.setSql("select AFDELINGSNUMMER, KASSENUMMER, NAVN, ADRESSE1, POSTBY, TELEFON, CVRNUMMER, "
                         "SENUMMER from AFDELINGSOPLYSNINGER order by ID");
        QStringList out;
        for (dm->Qtemp.open(); !dm->Qtemp.eof(); dm->Qtemp.next()) {
            QStringList cols;
            for (int i = 0; i < 8; ++i)
                cols << dm->Qtemp.field(i).asString();
            out << cols.join('|');
        }
        dm->Qtemp.close();
        dm->trDefault.commit();
        return out;
    }
};

// Clicks "&Godkend" in the editor, answers the message box and returns its text
// (empty when none came), then leaves the editor with "&Fortryd" if it is still open.
QString godkendMessage(QWidget *editor, ModalHandler &h)
{
    const int before = h.seenTexts.size();
    h.armSequence({[](QWidget *mb) { clickButton(mb, "OK"); }}, 3000);
    editor->findChild<QPushButton *>("btnGodkend")->click();
    return h.seenTexts.size() > before ? h.seenTexts.last() : QString();
}
}

class TestClerks : public QObject {
    Q_OBJECT
private slots:
    void newClerkValidation_data();
    void newClerkValidation();
    void newClerkByKeyboardAndEditKeepsNumber();
    void startupModeTellsStartupToStop();
    void deleteAsksAndAFailureIsReported();
    void departmentValidation_data();
    void departmentValidation();
    void departmentInsertThenUpdateSetsStoreNumbers();
    void departmentKeyboard();
    void databaseErrorKeepsEditorAndInput_data();
    void databaseErrorKeepsEditorAndInput();
};

void TestClerks::newClerkValidation_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "  " << "Ib" << "Feltet Kortnummer skal udfyldes\r\n";
    QTest::newRow("letters") << "12a" << "Ib" << "Feltet Kortnummer skal udfyldes korrekt med et tal\r\n";
    QTest::newRow("zero") << "0" << "Ib" << "Feltet Kortnummer skal være et tal større end 0\r\n";
    QTest::newRow("negative") << "-4" << "Ib" << "Feltet Kortnummer skal være et tal større end 0\r\n";
    QTest::newRow("no name") << "5" << "   " << "Feltet Navn skal udfyldes\r\n";
    QTest::newRow("7 vs 007") << "007" << "Ib" << "Kortnummeret 007 er allerede brugt\r\n";
    QTest::newRow("taken, trimmed") << " 7 " << "Ib" << "Kortnummeret 7 er allerede brugt\r\n";
}

void TestClerks::newClerkValidation()
{
    QFETCH(QString, card);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Fixture f;
    f.addClerk("7", "Eva");
    ModalHandler h;
    QString shown;
    bool stillOpen = false;
    h.arm([&](QWidget *w) {
        shown = godkendMessage(w, h);
        stillOpen = w->isVisible();
        clickButton(w, "Fortryd");
    });
    QVERIFY(!EditClerk(f.ctx, nullptr, 0, 1, card, name));
    QCOMPARE(shown, message);
    QVERIFY(stillOpen);
    QCOMPARE(f.clerks(), QStringList{"7|Eva|7"});
    QVERIFY(f.ctx.SetupCancelled); // "&Fortryd" always tells the start-up
}

void TestClerks::newClerkByKeyboardAndEditKeepsNumber()
{
    Fixture f;
    ModalHandler h;
    QStringList focusTrail;
    h.arm([&](QWidget *w) {
        auto *card = w->findChild<QLineEdit *>("edKortNummer");
        focusTrail << w->focusWidget()->objectName();
        QTest::keyClicks(card, "0071234"); // at most 5 characters
        QTest::keyClick(card, Qt::Key_Return);
        focusTrail << w->focusWidget()->objectName();
        QTest::keyClicks(w->focusWidget(), "  Søren Ø ");
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
        focusTrail << w->focusWidget()->objectName();
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
    });
    QVERIFY(EditClerk(f.ctx, nullptr, 0, 1, "", ""));
    QCOMPARE(focusTrail, (QStringList{"edKortNummer", "edNavn", "btnGodkend"}));
    QCOMPARE(f.clerks(), QStringList{"00712|Søren Ø|712"});
    QVERIFY(!f.ctx.SetupCancelled);

    // Editing: the number is fixed, the name focused with all of it selected.
    const int id = f.clerkId("00712");
    bool cardEnabled = true;
    QString selected, emptyNameMsg;
    h.arm([&](QWidget *w) {
        auto *navn = w->findChild<QLineEdit *>("edNavn");
        cardEnabled = w->findChild<QLineEdit *>("edKortNummer")->isEnabled();
        selected = w->focusWidget() == navn ? navn->selectedText() : QString();
        navn->setText("  ");
        emptyNameMsg = godkendMessage(w, h);
        navn->setText(" Søren Nyt ");
        clickButton(w, "Godkend");
    });
    QVERIFY(EditClerk(f.ctx, nullptr, id, 1, "00712", "Søren Ø"));
    QVERIFY(!cardEnabled);
    QCOMPARE(selected, QString("Søren Ø"));
    QCOMPARE(emptyNameMsg, QString("Feltet Navn skal udfyldes\r\n"));
    QCOMPARE(f.clerks(), QStringList{"00712|Søren Nyt|712"});
}

void TestClerks::startupModeTellsStartupToStop()
{
    Fixture f;
    ModalHandler h;
    // Closing in start-up mode, by Escape or after saving, stops the start-up from asking again.
    h.arm([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    QVERIFY(!EditClerk(f.ctx, nullptr, 0, 0, "", ""));
    QVERIFY(f.ctx.SetupCancelled);
    f.ctx.SetupCancelled = false;
    h.arm([](QWidget *w) { clickButton(w, "Godkend"); });
    QVERIFY(EditClerk(f.ctx, nullptr, 0, 0, "1", "Ib"));
    QVERIFY(f.ctx.SetupCancelled);
    QCOMPARE(f.clerks().size(), 1);

    // The department editor lets the start-up go on after it inserted the row.
    f.ctx.SetupCancelled = false;
    h.arm([](QWidget *w) { clickButton(w, "Fortryd"); });
    QVERIFY(!EditDepartment(f.ctx, nullptr, 0, 0));
    QVERIFY(f.ctx.SetupCancelled);
    QVERIFY(f.storeRows().isEmpty());
    f.ctx.SetupCancelled = false;
    h.arm([](QWidget *w) {
        w->findChild<QLineEdit *>("edAFDELINGSNUMMER")->setText("12");
        w->findChild<QLineEdit *>("edKasseNummer")->setText("001");
        w->findChild<QLineEdit *>("edNavn")->setText("Butik");
        clickButton(w, "Godkend");
    });
    QVERIFY(EditDepartment(f.ctx, nullptr, 0, 0));
    QVERIFY(!f.ctx.SetupCancelled);
    QCOMPARE(f.storeRows().size(), 1);
}

void TestClerks::deleteAsksAndAFailureIsReported()
{
    Fixture f;
    f.addClerk("1", "Ib");
    f.addClerk("2", "Eva");
    const int id = f.clerkId("2");
    ModalHandler h;
    QString caption, question;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        question = w->findChild<QLabel *>("lblMessage")->text();
        clickButton(w, "Fortryd");
    });
    QCOMPARE(DeleteClerk(f.ctx, nullptr, id, "Eva"), DeleteClerkResult::NotDeleted);
    QCOMPARE(caption, QString("Sletning af ekspedient"));
    QCOMPARE(question, QString("Skal Eva fjernes fra listen ?"));
    QCOMPARE(f.clerks().size(), 2);

    h.arm([](QWidget *w) { clickButton(w, "Godkend"); });
    QCOMPARE(DeleteClerk(f.ctx, nullptr, id, "Eva"), DeleteClerkResult::Deleted);
    QCOMPARE(f.clerks(), QStringList{"1|Ib|1"});

    // A database that has gone away: the error's own text follows the fixed one.
    const int ibId = f.clerkId("1");
    f.dm->Database1.disconnect();
    f.dm->Database1.setParams(f.t.folder() + "/gone.fdb", "Offline", "x");
    h.armSequence({[](QWidget *w) { clickButton(w, "Godkend"); }, [](QWidget *mb) { clickButton(mb, "OK"); }});
    QCOMPARE(DeleteClerk(f.ctx, nullptr, ibId, "Ib"), DeleteClerkResult::Failed);
    QCOMPARE(h.seenTexts.size(), 1);
    QVERIFY(h.seenTexts[0].startsWith("Fejl under sletning af Ekspedient.\r\n"));
    QVERIFY(h.seenTexts[0].size() > QString("Fejl under sletning af Ekspedient.\r\n").size());
}

void TestClerks::departmentValidation_data()
{
    QTest::addColumn<QString>("afd");
    QTest::addColumn<QString>("kasse");
    QTest::addColumn<QString>("navn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("three at once")
        << "" << "12" << "" << "Feltet Afdelingsnummer: skal udfyldes\r\nFeltet Kassenummer skal udfyldes med 3 Tegn\r\n"
                               "Feltet Navn skal udfyldes\r\n"
        << "edAFDELINGSNUMMER";
    QTest::newRow("letters") << "1x" << "001" << "B" << "Feltet Afdelingsnummer skal udfyldes korrekt med et tal\r\n"
                             << "edAFDELINGSNUMMER";
    QTest::newRow("zero") << "0" << "001" << "B" << "Feltet Afdelingsnummer: skal være et tal større end 0\r\n"
                          << "edAFDELINGSNUMMER";
    QTest::newRow("till of two and a space") << "12" << "01 " << "B"
                                             << "Feltet Kassenummer skal udfyldes med 3 Tegn\r\n" << "edKasseNummer";
    QTest::newRow("no name") << "12" << "001" << " " << "Feltet Navn skal udfyldes\r\n" << "edNavn";
}

void TestClerks::departmentValidation()
{
    QFETCH(QString, afd);
    QFETCH(QString, kasse);
    QFETCH(QString, navn);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Fixture f;
    ModalHandler h;
    QString shown, focusAfter;
    h.arm([&](QWidget *w) {
        w->findChild<QLineEdit *>("edAFDELINGSNUMMER")->setText(afd);
        w->findChild<QLineEdit *>("edKasseNummer")->setText(kasse);
        w->findChild<QLineEdit *>("edNavn")->setText(navn);
        w->findChild<QLineEdit *>("edSENUMMER")->setFocus();
        shown = godkendMessage(w, h);
        focusAfter = w->focusWidget() ? w->focusWidget()->objectName() : QString();
        clickButton(w, "Fortryd");
    });
    QVERIFY(!EditDepartment(f.ctx, nullptr, 0, 1));
    QCOMPARE(shown, message);
    QCOMPARE(focusAfter, focus);
    QVERIFY(f.storeRows().isEmpty());
}

void TestClerks::departmentInsertThenUpdateSetsStoreNumbers()
{
    Fixture f;
    ModalHandler h;
    auto fill = [](QWidget *w, const QStringList &vals) {
        const QStringList names = {"edAFDELINGSNUMMER", "edNavn",      "edAdresse1", "edPOSTBY",
                                   "edTelefon",         "edCVRNUMMER", "edSENUMMER", "edKasseNummer"};
        for (int i = 0; i < names.size(); ++i)
            w->findChild<QLineEdit *>(names[i])->setText(vals[i]);
    };
    h.arm([&](QWidget *w) {
        fill(w, {" 12 ", " Butik ", "Gade 1", "8000 Aarhus", "8612", "CVR1", "SE1", "001"});
        clickButton(w, "Godkend");
    });
    QVERIFY(EditDepartment(f.ctx, nullptr, 1, 1)); // "&Afdeling" with no row yet makes one
    QCOMPARE(f.storeRows(), QStringList{"12|001|Butik|Gade 1|8000 Aarhus|8612|CVR1|SE1"});
    QVERIFY(f.ctx.settings.AfdelingsNummer.isEmpty()); // only an update of the row sets them

    // "&Afdeling" edits the existing row, whatever ID it has.
    QString shownAfd, shownPostBy, selected;
    h.arm([&](QWidget *w) {
        auto *afd = w->findChild<QLineEdit *>("edAFDELINGSNUMMER");
        shownAfd = afd->text();
        selected = afd->selectedText();
        shownPostBy = w->findChild<QLineEdit *>("edPOSTBY")->text();
        fill(w, {"13", "Butik 2", "Gade 2", "8200 Aarhus N", "8613", "CVR2", "SE2", "002"});
        clickButton(w, "Godkend");
    });
    QVERIFY(EditDepartment(f.ctx, nullptr, 1, 0));
    QCOMPARE(shownAfd, QString("12"));
    QCOMPARE(selected, QString("12"));
    QCOMPARE(shownPostBy, QString("8000 Aarhus"));
    QCOMPARE(f.storeRows(), QStringList{"13|002|Butik 2|Gade 2|8200 Aarhus N|8613|CVR2|SE2"});
    QCOMPARE(f.ctx.settings.AfdelingsNummer, QString("13"));
    QCOMPARE(f.ctx.settings.KasseNummer, QString("002"));

    // Restored from minimised, the window gets a spontaneous show: the row is not read over the input.
    QString navn;
    h.arm([&](QWidget *w) {
        w->findChild<QLineEdit *>("edNavn")->setText("Skrevet");
        QShowEvent restored;
        QSpontaneKeyEvent::setSpontaneous(&restored);
        static_cast<QObject *>(w)->event(&restored);
        navn = w->findChild<QLineEdit *>("edNavn")->text();
        clickButton(w, "Fortryd");
    });
    QVERIFY(!EditDepartment(f.ctx, nullptr, 1, 1));
    QCOMPARE(navn, QString("Skrevet"));
}

void TestClerks::departmentKeyboard()
{
    Fixture f;
    ModalHandler h;
    QStringList trail;
    h.arm([&](QWidget *w) {
        for (int i = 0; i < 10; ++i) {
            trail << w->focusWidget()->objectName();
            QTest::keyClick(w->focusWidget(), Qt::Key_Return);
        }
        trail << w->focusWidget()->objectName();
        clickButton(w, "Fortryd");
    });
    EditDepartment(f.ctx, nullptr, 0, 1);
    // The till number comes before "SE Nummer:", so that Enter there lands on "&Godkend".
    QCOMPARE(trail, (QStringList{"edAFDELINGSNUMMER", "edNavn", "edAdresse1", "edAdresse2", "edAdresse3", "edPOSTBY",
                                 "edTelefon", "edCVRNUMMER", "edKasseNummer", "edSENUMMER", "btnGodkend"}));
}

void TestClerks::databaseErrorKeepsEditorAndInput_data()
{
    QTest::addColumn<int>("kind"); // 0 new clerk, 1 existing clerk, 2 new store row, 3 existing store row
    QTest::addColumn<QString>("message");
    QTest::newRow("new clerk") << 0 << "Fejl under Oprettelse af Ekspedient";
    QTest::newRow("existing clerk") << 1 << "Fejl under Opdatering af Ekspedient";
    QTest::newRow("new store row") << 2 << "Fejl under Oprettelse af Afdeling";
    QTest::newRow("existing store row") << 3 << "Fejl under Opdatering af Afdeling";
}

void TestClerks::databaseErrorKeepsEditorAndInput()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    Fixture f;
    f.addClerk("7", "Eva");
    if (kind == 3) {
        f.dm->Qtemp.setSql("insert into AFDELINGSOPLYSNINGER (AFDELINGSNUMMER, KASSENUMMER, NAVN) values ('12', '001', 'B')");
        f.dm->Qtemp.exec();
        f.dm->trDefault.commit();
    }
    ModalHandler h;
    QString shown, navn;
    bool open = false;
    h.arm([&](QWidget *w) {
        auto *ed = w->findChild<QLineEdit *>("edNavn");
        ed->setText("Ny");
        if (kind == 0)
            w->findChild<QLineEdit *>("edKortNummer")->setText("8");
        if (kind == 2) {
            w->findChild<QLineEdit *>("edAFDELINGSNUMMER")->setText("12");
            w->findChild<QLineEdit *>("edKasseNummer")->setText("001");
        }
        f.dm->Database1.disconnect();
        f.dm->Database1.setParams(f.t.folder() + "/gone.fdb", "Offline", "x");
        shown = godkendMessage(w, h);
        open = w->isVisible();
        navn = ed->text();
        clickButton(w, "Fortryd");
    });
    if (kind < 2)
        QVERIFY(!EditClerk(f.ctx, nullptr, kind == 1 ? f.clerkId("7") : 0, 1, kind == 1 ? "7" : "", kind == 1 ? "Eva" : ""));
    else
        QVERIFY(!EditDepartment(f.ctx, nullptr, kind == 3 ? 1 : 0, 1));
    QCOMPARE(shown, message);
    QVERIFY(open);
    QCOMPARE(navn, QString("Ny"));
    QVERIFY(f.ctx.settings.AfdelingsNummer.isEmpty());
}

QTEST_MAIN(TestClerks)
#include "test_clerks.moc"
