// The line editor and the entry dialogs, driven through their windows on a real database.
#include "numberedit.h"
#include "salefixture.h"
#include "ufrmEditBonlinie.h"
#include "ufrmExtraBontext.h"
#include "ufrmGetVariants.h"
#include "ufrmgeteksp.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

class TestSaleDialogs : public QObject {
    Q_OBJECT
private slots:
    void editorShowsUnitPriceAndStoresTheNewQuantity();
    void editorAcceptsTheQuantityItShows();
    void editorRefusalsKeepTheLineAndTheDialog();
    void editorDiscountAndZeroPrice();
    void extraTextIsCutTo400();
    void variantsRefuseEmptyAndFollowTheirType();
    void clerkCardEntry();
};

namespace {
QVariantMap lineRow(SaleFixture &f, int bonnr)
{
    const auto r = f.rows("Select * From BonDetail Where Bonnr=:P1 Order By ID", bonnr);
    return r.value(0);
}
}

void TestSaleDialogs::editorShowsUnitPriceAndStoresTheNewQuantity()
{
    SaleFixture f;
    const int bonnr = f.receiptWith({{3, 49.95, "Krus"}});
    const QString id = lineRow(f, bonnr)["ID"].toString();

    TfrmEditBonlinie dlg(f.store);
    dlg.Bonnr = bonnr;
    dlg.LinieNr = id;
    QVERIFY(dlg.LoadLine());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QString("Redigering af Bonlinie"));
    QCOMPARE(dlg.edtVarenr->text(), QString("4711"));
    QCOMPARE(dlg.edVaretekst->text(), QString("Krus"));
    QCOMPARE(dlg.edtStkPris->text(), QString("49,95"));
    QCOMPARE(dlg.edtAntal->text(), QString("3,00"));
    QVERIFY(!(dlg.edtKostPris->focusPolicy() & Qt::TabFocus));
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.edtAntal));
    QCOMPARE(dlg.edtAntal->selectedText(), QString("3,00"));
    QTest::keyRelease(dlg.edtAntal, Qt::Key_Up); // back one field
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.edtStkPris));
    pressEnter(dlg.edtStkPris);
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.edtAntal));

    typeInto(dlg.edtAntal, "2");
    pressEnter(dlg.edtAntal); // Enter in the quantity saves
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), 1);
    const QVariantMap row = lineRow(f, bonnr);
    QCOMPARE(row["ANTAL"].toDouble(), 2.0);
    QCOMPARE(row["SALGSPRIS"].toDouble(), 99.90);
    QVERIFY(qAbs(row["MOMSLINIE"].toDouble() - 19.98) < 1e-9);
}

void TestSaleDialogs::editorAcceptsTheQuantityItShows()
{
    SaleFixture f;
    const int bonnr = f.receiptWith({{1000.5, 2, "Skruer"}});
    TfrmEditBonlinie dlg(f.store);
    dlg.Bonnr = bonnr;
    dlg.LinieNr = lineRow(f, bonnr)["ID"].toString();
    QVERIFY(dlg.LoadLine());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.edtAntal->text(), QString("1.000,50"));
    QStringList messages;
    {
        ModalHandler h;
        h.arm([&](QWidget *w) {
            messages << dialogText(w);
            static_cast<QDialog *>(w)->reject();
        }, 2000);
        pressEnter(dlg.edtAntal); // saved as shown
    }
    QCOMPARE(messages, QStringList());
    QCOMPARE(dlg.result(), 1);
    QCOMPARE(lineRow(f, bonnr)["ANTAL"].toDouble(), 1000.5);
}

void TestSaleDialogs::editorRefusalsKeepTheLineAndTheDialog()
{
    SaleFixture f;
    const int bonnr = f.receiptWith({{3, 49.95, "Krus"}});
    TfrmEditBonlinie dlg(f.store);
    dlg.Bonnr = bonnr;
    dlg.LinieNr = lineRow(f, bonnr)["ID"].toString();
    QVERIFY(dlg.LoadLine());
    dlg.show();

    // Quantity 0 and an empty item number are collected into one message; the old quantity returns.
    ModalHandler h;
    QString text;
    h.arm(clicking("OK", &text));
    dlg.edtVarenr->setText("  ");
    typeInto(dlg.edtAntal, "0");
    dlg.btnGodkend->click();
    QVERIFY(h.done());
    QCOMPARE(text, QString("Varenummer skal udfyldes\r\nAntal Skal være større end 0\r\n"));
    QCOMPARE(dlg.edtAntal->text(), QString("3,00"));
    QVERIFY(dlg.isVisible());

    // A negative unit price is set to 0 and refused.
    dlg.edtVarenr->setText("4711");
    h.arm(clicking("OK", &text));
    dlg.edtStkPris->setText("-5,00");
    dlg.btnGodkend->click();
    QCOMPARE(text, QString("Salgspris må ikke være mindre end 0\r\n"));
    QCOMPARE(dlg.edtStkPris->value(), 0.0);

    // A quantity that is not a number saves nothing.
    dlg.edtStkPris->setValue(49.95);
    h.arm(clicking("OK", &text));
    typeInto(dlg.edtAntal, "x");
    dlg.btnGodkend->click();
    QCOMPARE(text, QString("Ikke gyldigt indtastning."));

    // Both discount kinds at once.
    h.arm(clicking("OK", &text));
    typeInto(dlg.edtAntal, "2/1*5");
    dlg.btnGodkend->click();
    QCOMPARE(text, QString("Ikke begge rabattyper samtidigt."));
    QVERIFY(dlg.isVisible());

    const QVariantMap row = lineRow(f, bonnr);
    QCOMPARE(row["ANTAL"].toDouble(), 3.0);
    QCOMPARE(row["SALGSPRIS"].toDouble(), 3 * 49.95);
    QCOMPARE(row["VARENUMMER"].toString(), QString("4711"));
}

void TestSaleDialogs::editorDiscountAndZeroPrice()
{
    SaleFixture f;
    const int bonnr = f.receiptWith({{1, 20, "Kort"}});
    TfrmEditBonlinie dlg(f.store);
    dlg.Bonnr = bonnr;
    dlg.LinieNr = lineRow(f, bonnr)["ID"].toString();
    QVERIFY(dlg.LoadLine());
    dlg.show();

    // A zero price that is not confirmed saves nothing and keeps the dialog.
    ModalHandler h;
    QString text;
    h.arm(clicking("Fortryd", &text));
    dlg.edtStkPris->setValue(0);
    dlg.btnGodkend->click();
    QVERIFY(h.done());
    QCOMPARE(text, QString("Din salgspris er 0.00 er dette korrekt ?"));
    QVERIFY(dlg.isVisible());
    QCOMPARE(lineRow(f, bonnr)["SALGSPRIS"].toDouble(), 20.0);

    // 2/5 on 20,00 stores two pieces at 15,00.
    dlg.edtStkPris->setValue(20);
    typeInto(dlg.edtAntal, "2/5");
    dlg.edVaretekst->setText("Kort rabat");
    dlg.btnGodkend->click();
    QCOMPARE(dlg.result(), 1);
    const QVariantMap row = lineRow(f, bonnr);
    QCOMPARE(row["ANTAL"].toDouble(), 2.0);
    QCOMPARE(row["SALGSPRIS"].toDouble(), 30.0);
    QCOMPARE(row["VARETEKST"].toString(), QString("Kort rabat"));
    QCOMPARE(dlg.edtAntal->text(), QString("2"));
    QCOMPARE(dlg.edtStkPris->text(), QString("15,00"));
}

void TestSaleDialogs::extraTextIsCutTo400()
{
    SaleFixture f;
    const int bonnr = f.receiptWith({{1, 10, "Vare"}});
    f.store.state.EkstraBontekst = "gammel";
    TfrmExtraBontext dlg(f.store);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QString("Extra Bontext"));
    QCOMPARE(dlg.edEKSTRABONTEXT->toPlainText(), QString("gammel"));

    const QString pasted = QString(450, 'x');
    dlg.edEKSTRABONTEXT->setPlainText(pasted);
    QTest::keyRelease(dlg.edEKSTRABONTEXT, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dlg.edEKSTRABONTEXT->toPlainText().size(), 400);
    // Typing on at the full text adds nothing, and eats nothing of what is there.
    dlg.edEKSTRABONTEXT->moveCursor(QTextCursor::End);
    QTest::keyClicks(dlg.edEKSTRABONTEXT, "ab");
    QCOMPARE(dlg.edEKSTRABONTEXT->toPlainText(), QString(400, 'x'));
    dlg.btnGodkend->click();
    QCOMPARE(dlg.result(), 1);
    QCOMPARE(f.store.state.EkstraBontekst, QString(400, 'x'));
    QCOMPARE(f.rows("Select * From BonMaster Where Bonnr=:P1", bonnr).value(0)["EKSTRABONTEXT"].toString(),
             QString(400, 'x'));
}

void TestSaleDialogs::variantsRefuseEmptyAndFollowTheirType()
{
    TfrmGetVariants dlg;
    ModalHandler h;
    QString text, caption, label;
    // Only spaces: refused with the type's message, the dialog stays; then a number is accepted.
    h.armSequence({[&](QWidget *w) {
                       caption = w->windowTitle();
                       label = static_cast<TfrmGetVariants *>(w)->lblvarName->text();
                       typeInto(dlg.edVarName, "   ");
                       h.arm(clicking("OK", &text));
                       dlg.btnGodkend->click();
                       QVERIFY(dlg.isVisible());
                       typeInto(dlg.edVarName, " 12345 ");
                       pressEnter(dlg.edVarName); // Enter moves to "&Godkend"
                       QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.btnGodkend));
                       dlg.btnGodkend->click();
                   }});
    QVERIFY(dlg.Ask(2));
    QCOMPARE(caption, QString("Gavekort"));
    QCOMPARE(label, QString("Indtast nummer på gavekort"));
    QCOMPARE(text, QString("Der skal indtastes et gavekort nummer"));
    QCOMPARE(dlg.Text(), QString("12345"));

    // "&Fortryd" closes without checking; the pre-filled text is shown.
    QString shown;
    h.arm([&](QWidget *) {
        shown = dlg.edVarName->text();
        dlg.edVarName->clear();
        dlg.btnFortryd->click();
    });
    QVERIFY(!dlg.Ask(1, "501"));
    QCOMPARE(shown, QString("501"));
    QCOMPARE(dlg.windowTitle(), QString("Tilgodeseddel"));

    QCOMPARE(TfrmGetVariants::CaptionFor(4), QString("Debitorbetaling"));
    QCOMPARE(TfrmGetVariants::LabelFor(3), QString("Indtast type på kort"));
    QCOMPARE(TfrmGetVariants::EmptyMessageFor(4), QString("Der skal indtastes et debitor nummer"));
    QCOMPARE(TfrmGetVariants::EmptyMessageFor(1), QString("Der skal indtastes et tilgodeseddel nummer"));
    QCOMPARE(TfrmGetVariants::EmptyMessageFor(3), QString("Der skal indtastes en kort type"));
}

void TestSaleDialogs::clerkCardEntry()
{
    Tfrmgeteksp dlg;
    dlg.edKortNummer->setText("old");
    ModalHandler h;
    h.arm([&](QWidget *) {
        QVERIFY(dlg.edKortNummer->text().isEmpty()); // emptied on show
        QTest::keyClicks(dlg.edKortNummer, "1234567");
        dlg.btnFortryd->setFocus();
        pressEnter(dlg.btnFortryd); // Enter anywhere is "Godkend"
    });
    QCOMPARE(dlg.exec(), 1);
    QCOMPARE(dlg.windowTitle(), QString("Indtast kortnummer"));
    QCOMPARE(dlg.KortNummer(), QString("12345"));
}

QTEST_MAIN(TestSaleDialogs)
#include "test_saledialogs.moc"
