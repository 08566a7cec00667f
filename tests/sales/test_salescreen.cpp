// The sale screen: entering lines, the refusals and questions, the menu, cancelling.
#include "salescreen_helpers.h"
#include "ufrmEditBonlinie.h"
#include "ufrmGetVariants.h"
#include "ufrmExtraBontext.h"
#include "receiptlayout.h"

#include <QPlainTextEdit>
#include <QPushButton>

class TestSaleScreen : public QObject {
    Q_OBJECT
private slots:
    void linesWithStandardTextsAndDiscounts();
    void quantityRefusals();
    void zeroAndNegativePrices();
    void priceRangeQuestions_data();
    void priceRangeQuestions();
    void costFieldIsATabStopOnlyWithStopIKode();
    void emptyItemTextIsExplained_data();
    void emptyItemTextIsExplained();
    void focusPutBackAsksNothingMore_data();
    void focusPutBackAsksNothingMore();
    void editAndDeleteThroughTheMenu();
    void editAndDeleteByKeyboardAlone();
    void vatFreeDebtorAndExtraText();
    void cancellingAsksPrintsAndLogs();
    void declinedCancellationKeepsTheSale();
    void inactiveClerkClosesTheScreen();
    void cleanCashRefusesMixingSalesAndReturns();
};

void TestSaleScreen::linesWithStandardTextsAndDiscounts()
{
    SaleFixture f;
    f.ctx.settings.StdVareTekst = 1;
    f.ctx.settings.VareText[0] = "Diverse";
    f.ctx.settings.VareText[2] = "Bøger";
    Screen s(f);
    QCOMPARE(s.w.lblbonnr->text(), QString("Ekspedition ikke startet"));
    QCOMPARE(s.w.lbleksptyp2->text(), QString("Normal Ekspedition"));
    QCOMPARE(s.w.eksplabel->text(), QString("Hanne"));
    QVERIFY(!s.w.mnuDiverse->menuAction()->isEnabled());
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtVarenr));

    // The item number brings the chosen standard text, selected.
    typeInto(s.w.edtVarenr, "4711");
    pressEnter(s.w.edtVarenr);
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edVaretekst));
    QCOMPARE(s.w.edVaretekst->text(), QString("Diverse"));
    QCOMPARE(s.w.edVaretekst->selectedText(), QString("Diverse"));
    // A number 1..10 is replaced by that standard text; an empty standard text is kept as typed.
    typeInto(s.w.edVaretekst, "3");
    pressEnter(s.w.edVaretekst);
    QCOMPARE(s.w.edVaretekst->text(), QString("Bøger"));
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edVaretekst));
    pressEnter(s.w.edVaretekst);
    s.settle();
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtStkPris));
    typeInto(s.w.edtStkPris, "50");
    pressEnter(s.w.edtStkPris);
    s.settle();
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtAntal));
    typeInto(s.w.edtAntal, "2/10");
    pressEnter(s.w.edtAntal);
    s.settle();

    const int bonnr = f.store.state.AktuelBonNr;
    QVERIFY(bonnr > 0);
    QCOMPARE(s.w.lblbonnr->text(), QString::number(bonnr));
    QVERIFY(s.w.mnuDiverse->menuAction()->isEnabled());
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtVarenr));
    QCOMPARE(s.w.edtAntal->text(), QString("0"));

    s.line("4712", "Hæfte", "100", "1*10");
    s.line("4713", "Pen", "12,50", "-1");
    s.line("4714", "Lim", "10", "0"); // the untouched quantity is one piece

    const auto rows = f.rows("Select * From BonDetail Where Bonnr=:P1 Order By ID", bonnr);
    QCOMPARE(rows.size(), 4);
    const QList<std::tuple<QString, QString, double, double, double>> want = {
        {"4711", "Bøger", 2, 80, 16}, {"4712", "Hæfte", 1, 90, 18}, {"4713", "Pen", -1, -12.5, -2.5}, {"4714", "Lim", 1, 10, 2}};
    for (int i = 0; i < 4; ++i) {
        const auto &[nr, tekst, antal, pris, moms] = want[i];
        QCOMPARE(rows[i]["VARENUMMER"].toString(), nr);
        QCOMPARE(rows[i]["VARETEKST"].toString(), tekst);
        QCOMPARE(rows[i]["ANTAL"].toDouble(), antal);
        QCOMPARE(rows[i]["SALGSPRIS"].toDouble(), pris);
        QVERIFY(qAbs(rows[i]["MOMSLINIE"].toDouble() - moms) < 1e-9);
        QCOMPARE(rows[i]["ART"].toInt(), 0);
    }
    // Grid: one row per item, an empty row, the total; hidden ID and kind.
    QCOMPARE(s.w.GrBonDetail->rowCount(), 6);
    QCOMPARE(s.gridRow(0), (QStringList{"Bøger", "2,00", "80,00", rows[0]["ID"].toString(), "1"}));
    QCOMPARE(s.gridRow(2), (QStringList{"Pen", "-1,00", "-12,50", rows[2]["ID"].toString(), "1"}));
    QCOMPARE(s.gridRow(5), (QStringList{"Totalt", "3,00", "167,50", "", ""}));
    QVERIFY(s.w.GrBonDetail->isColumnHidden(3) && s.w.GrBonDetail->isColumnHidden(4));
    QCOMPARE(s.w.lbltotal->text(), QString("167,50"));
    QCOMPARE(s.w.edtBelob->value(), 167.5);

    // Enter on an empty item number goes to payment with the total.
    pressEnter(s.w.edtVarenr);
    s.settle();
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtModtaget));
    QCOMPARE(s.w.edtModtaget->text(), QString("167,50"));
    QCOMPARE(s.w.RestModtaget.kroner(), 167.5);
}

void TestSaleScreen::quantityRefusals()
{
    SaleFixture f;
    Screen s(f);
    ModalHandler h;
    struct Case {
        QString antal, message;
    };
    const QList<Case> cases = {{"100", "Stk antal er for stort."},
                               {"2/1*5", "Ikke begge rabattyper samtidigt."},
                               {"2/x", "Ikke gyldigt rabatindtastning."}};
    for (const Case &c : cases) {
        QString text;
        h.arm(clicking("OK", &text));
        s.line("4711", "Vare", "20", c.antal);
        QVERIFY2(h.done(), qPrintable(c.antal));
        QCOMPARE(text, c.message);
        QVERIFY(!f.store.state.BonStartet); // nothing drawn, nothing written
    }
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtAntal)); // after "for stort"... and the others
    // An unreadable quantity is reported and booked as one piece.
    QString text;
    h.arm(clicking("OK", &text));
    s.line("4711", "Vare", "20", "abc");
    QCOMPARE(text, QString("Ikke gyldigt indtastning."));
    QVERIFY(f.store.state.BonStartet);
    auto rows = f.rows("Select * From BonDetail Where Bonnr=:P1", f.store.state.AktuelBonNr);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["ANTAL"].toDouble(), 1.0);
    QCOMPARE(rows[0]["SALGSPRIS"].toDouble(), 20.0);

    // 99, -150 and 150,5 are accepted.
    s.line("1", "a", "10", "99");
    s.line("2", "b", "10", "-150");
    s.line("3", "c", "10", "150,5");
    rows = f.rows("Select * From BonDetail Where Bonnr=:P1 Order By ID", f.store.state.AktuelBonNr);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[3]["ANTAL"].toDouble(), 150.5);

    // An empty item number.
    h.arm(clicking("OK", &text));
    s.w.edtVarenr->clear();
    s.w.edtAntal->setFocus();
    pressEnter(s.w.edtAntal);
    QCOMPARE(text, QString("Der skal indtastes i varenummer feltet"));
}

void TestSaleScreen::zeroAndNegativePrices()
{
    SaleFixture f;
    Screen s(f);
    ModalHandler h;
    QString q1, q2;
    // 0 is below 5: "Salgpris korrekt?" on leaving, then "Salgspris er nul" when the line is added.
    h.armSequence({clicking("Ja", &q1), clicking("Fortryd", &q2)});
    s.line("4711", "Gratis", "0", "1");
    QVERIFY(h.done());
    QCOMPARE(q1, QString("Salgpris korrekt?"));
    QCOMPARE(q2, QString("Din salgspris er 0.00 er dette korrekt ?"));
    QVERIFY(!f.store.state.BonStartet);
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtStkPris));

    s.w.edtStkPris->setValue(10); // leaves the refused field without a question
    h.armSequence({clicking("Ja"), clicking("Godkend")});
    s.line("4711", "Gratis", "0", "1");
    QVERIFY(h.done());
    QVERIFY(f.store.state.BonStartet);
    QCOMPARE(f.rows("Select * From BonDetail Where Bonnr=:P1", f.store.state.AktuelBonNr).value(0)["SALGSPRIS"].toDouble(),
             0.0);

    // A negative price is refused on leaving the field and never booked.
    QString msg;
    h.arm(clicking("OK", &msg));
    typeInto(s.w.edtVarenr, "4712");
    pressEnter(s.w.edtVarenr);
    typeInto(s.w.edVaretekst, "Minus");
    pressEnter(s.w.edVaretekst);
    s.settle();
    typeInto(s.w.edtStkPris, "-25");
    pressEnter(s.w.edtStkPris);
    s.settle();
    QVERIFY(h.done());
    QCOMPARE(msg, QString("Pris skal altid være større eller lig 0"));
    QCOMPARE(s.w.edtStkPris->value(), 0.0);
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtStkPris));

    // A discount bigger than the price gives a negative price: the line is refused.
    typeInto(s.w.edtStkPris, "50");
    pressEnter(s.w.edtStkPris);
    s.settle();
    typeInto(s.w.edtAntal, "1/60");
    pressEnter(s.w.edtAntal);
    s.settle();
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtStkPris));
    QCOMPARE(s.w.edtStkPris->value(), -10.0);
    QCOMPARE(f.rows("Select * From BonDetail Where Bonnr=:P1", f.store.state.AktuelBonNr).size(), 1);
}

void TestSaleScreen::priceRangeQuestions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<bool>("yes");
    QTest::addColumn<double>("after");
    QTest::newRow("price 4,99 no") << "edtStkPris" << "4,99" << "Salgpris korrekt?" << false << 0.0;
    QTest::newRow("price 10000 yes") << "edtStkPris" << "10000" << "Salgpris korrekt?" << true << 10000.0;
    QTest::newRow("price 5") << "edtStkPris" << "5" << "" << false << 5.0;
    QTest::newRow("price 9999") << "edtStkPris" << "9999" << "" << false << 9999.0;
    QTest::newRow("cost 3 no") << "edtKostPris" << "3" << "Kostpris korrekt?" << false << 0.0;
    QTest::newRow("cost 10000 yes") << "edtKostPris" << "10000" << "Kostpris korrekt?" << true << 10000.0;
    QTest::newRow("cost 0") << "edtKostPris" << "0" << "" << false << 0.0;
}

void TestSaleScreen::priceRangeQuestions()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    QFETCH(double, after);
    SaleFixture f;
    f.ctx.options.StopIKode = 1;
    Screen s(f);
    auto *edit = s.w.findChild<NumberEdit *>(field);
    QVERIFY(edit);
    ModalHandler h;
    QString asked, caption;
    if (!question.isEmpty())
        h.arm([&](QWidget *w) {
            caption = w->windowTitle();
            clicking(yes ? "Ja" : "Nej", &asked)(w);
        });
    edit->setFocus();
    typeInto(edit, value);
    pressEnter(edit);
    s.settle();
    QTRY_VERIFY(h.done());
    QCOMPARE(asked, question);
    if (!question.isEmpty())
        QCOMPARE(caption, QString("Spørgsmål"));
    QCOMPARE(edit->value(), after);
    // Refused: the focus stays in the field.
    QCOMPARE(s.focus() == edit, !question.isEmpty() && !yes);
}

void TestSaleScreen::costFieldIsATabStopOnlyWithStopIKode()
{
    for (int stop : {0, 1}) {
        SaleFixture f;
        f.ctx.options.StopIKode = stop;
        Screen s(f);
        typeInto(s.w.edtVarenr, "4711");
        pressEnter(s.w.edtVarenr);
        typeInto(s.w.edVaretekst, "Vare");
        pressEnter(s.w.edVaretekst);
        s.settle();
        QCOMPARE(s.focus(), stop ? static_cast<QWidget *>(s.w.edtKostPris) : static_cast<QWidget *>(s.w.edtStkPris));
        // Arrow-up on release goes back: price -> cost -> text -> item number.
        s.w.edtStkPris->setFocus();
        s.w.edtStkPris->setValue(50); // 0 would ask "Salgpris korrekt?" on leaving
        QTest::keyRelease(s.w.edtStkPris, Qt::Key_Up);
        s.settle();
        QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtKostPris));
    }
}

void TestSaleScreen::emptyItemTextIsExplained_data()
{
    QTest::addColumn<QString>("tekst");
    QTest::newRow("empty") << "";
    QTest::newRow("only spaces") << "   ";
}

void TestSaleScreen::emptyItemTextIsExplained()
{
    QFETCH(QString, tekst);
    SaleFixture f;
    Screen s(f);
    typeInto(s.w.edtVarenr, "4711");
    pressEnter(s.w.edtVarenr);
    ModalHandler h;
    QString heading, memo, caption;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        heading = w->findChild<QLabel *>("pnlOverskrift") ? w->findChild<QLabel *>("pnlOverskrift")->text() : QString();
        memo = w->findChild<QPlainTextEdit *>("Memo1") ? w->findChild<QPlainTextEdit *>("Memo1")->toPlainText() : QString();
        clicking("Fortsæt")(w);
    });
    typeInto(s.w.edVaretekst, tekst);
    pressEnter(s.w.edVaretekst);
    s.settle();
    QTRY_VERIFY(h.done());
    QCOMPARE(caption, QString("INFORMATION"));
    QCOMPARE(heading, QString("Information vedr. varebeskrivelse"));
    QVERIFY(memo.startsWith("Det er vigtigt, at der indtastes en beskrivelse af varen.  \nHvis varen ikke kan findes"));
    s.settle();
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edVaretekst));
    QCOMPARE(s.w.edVaretekst->text(), QString());

    // Going back to the item number does not ask.
    QTest::keyRelease(s.w.edVaretekst, Qt::Key_Up);
    s.settle();
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtVarenr));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestSaleScreen::focusPutBackAsksNothingMore_data()
{
    // The refusal that puts the focus back, its button, and where the focus must end.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty item text") << "text" << "Fortsæt" << "edVaretekst";
    QTest::newRow("cost refused") << "cost" << "Nej" << "edtKostPris";
    QTest::newRow("cancellation declined in the text") << "escape" << "Fortryd" << "edtVarenr";
}

void TestSaleScreen::focusPutBackAsksNothingMore()
{
    QFETCH(QString, refusal);
    QFETCH(QString, button);
    QFETCH(QString, focus);
    SaleFixture f;
    f.ctx.options.StopIKode = refusal == "cost" ? 1 : 0; // else the text moves on to the price
    Screen s(f);
    if (refusal == "escape")
        s.line("4711", "Krus", "50", "1");
    auto desktop = std::make_unique<ReactivateAfterDialogs>(&s.w);
    QStringList seen;
    ModalHandler h;
    h.armSequence({[&](QWidget *w) {
                       seen << w->windowTitle();
                       clicking(button)(w);
                   },
                   [&](QWidget *w) {
                       desktop->on = false; // a dialog too many: stop one that would call the next
                       noting(seen)(w);
                   }},
                  1500);
    if (refusal == "cost") {
        s.w.edtKostPris->setFocus();
        typeInto(s.w.edtKostPris, "3");
        pressEnter(s.w.edtKostPris);
    } else {
        typeInto(s.w.edtVarenr, "4712");
        pressEnter(s.w.edtVarenr);
        s.w.edVaretekst->clear();
        if (refusal == "text")
            pressEnter(s.w.edVaretekst);
        else
            QTest::keyClick(s.w.edVaretekst, Qt::Key_Escape);
    }
    for (int i = 0; i < 25; ++i) {
        QTest::qWait(20);
        ::settle();
    }
    // One dialog: the refusal's own; leaving the field the focus was taken from asks nothing.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(s.w.focusWidget()->objectName(), focus);
    QCOMPARE(f.rows("Select * From BonDetail").size(), refusal == "escape" ? 1 : 0);
}

void TestSaleScreen::editAndDeleteThroughTheMenu()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "49,95", "3");
    s.line("4712", "Fad", "100", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    auto rows = f.rows("Select * From BonDetail Where Bonnr=:P1 Order By ID", bonnr);

    // Edit the first line: the editor shows the unit price; quantity 2 is stored.
    ModalHandler h;
    QString shown;
    h.arm([&](QWidget *w) {
        auto *dlg = qobject_cast<TfrmEditBonlinie *>(w);
        QVERIFY(dlg);
        shown = dlg->edtStkPris->text() + " " + dlg->edtAntal->text();
        typeInto(dlg->edtAntal, "2");
        dlg->btnGodkend->click();
    });
    s.w.GrBonDetail->selectRow(0);
    s.w.actRetLinie->trigger();
    QVERIFY(h.done());
    QCOMPARE(shown, QString("49,95 3,00"));
    QCOMPARE(s.gridRow(0).mid(0, 3), (QStringList{"Krus", "2,00", "99,90"}));
    QCOMPARE(s.w.lbltotal->text(), QString("199,90"));

    // Only item lines can be deleted or edited.
    QString text;
    h.arm(clicking("OK", &text));
    s.w.GrBonDetail->selectRow(3); // "Totalt"
    s.w.actSletLinie->trigger();
    QCOMPARE(text, QString("Du kan kun slette varelinier"));
    QCOMPARE(s.w.GrBonDetail->currentRow(), 1); // the redraw makes the newest line current
    h.arm(clicking("OK", &text));
    s.w.GrBonDetail->selectRow(3);
    s.w.actRetLinie->trigger();
    QCOMPARE(text, QString("Du kan kun redigere varelinier"));

    s.w.GrBonDetail->selectRow(1);
    s.w.actSletLinie->trigger();
    rows = f.rows("Select * From BonDetail Where Bonnr=:P1 Order By ID", bonnr);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["VARETEKST"].toString(), QString("Krus"));
    QCOMPARE(s.w.lbltotal->text(), QString("99,90"));
    QCOMPARE(s.w.GrBonDetail->rowCount(), 3);

    // A line after the edit and the deletion stands under the edited line, as the database has them.
    s.line("4713", "Kop", "10", "1");
    rows = f.rows("Select * From BonDetail Where Bonnr=:P1 Order By ID", bonnr);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(s.gridRow(0), (QStringList{"Krus", "2,00", "99,90", rows[0]["ID"].toString(), "1"}));
    QCOMPARE(s.gridRow(1), (QStringList{"Kop", "1,00", "10,00", rows[1]["ID"].toString(), "1"}));
    QCOMPARE(s.gridRow(3), (QStringList{"Totalt", "3,00", "109,90", "", ""}));
    QCOMPARE(s.w.GrBonDetail->rowCount(), 4);
}

void TestSaleScreen::editAndDeleteByKeyboardAlone()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "49,95", "3");
    s.line("4712", "Fad", "100", "1");
    s.line("4713", "Ske", "10", "2");
    auto current = [&] { return s.gridRow(s.w.GrBonDetail->currentRow()).value(0); };
    QCOMPARE(current(), QString("Ske")); // the newest line
    QCOMPARE(s.focus(), s.w.edtVarenr);

    // Up from the item number moves the current line, never past the first line.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(s.w.edtVarenr, Qt::Key_Up);
    QCOMPARE(current(), QString("Krus"));
    QCOMPARE(s.focus(), s.w.edtVarenr);

    // Ctrl+P edits it; the keypad's Enter in the quantity saves.
    ModalHandler h;
    QString edited;
    h.arm([&](QWidget *w) {
        auto *dlg = qobject_cast<TfrmEditBonlinie *>(w);
        QVERIFY2(dlg, qPrintable(dialogText(w)));
        edited = dlg->edVaretekst->text();
        QTest::keyClicks(dlg->edtAntal, "2"); // the quantity is selected on opening
        QTest::keyClick(dlg->edtAntal, Qt::Key_Enter, Qt::KeypadModifier);
    });
    QTest::keyClick(s.w.edtVarenr, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(h.done());
    s.settle();
    QCOMPARE(edited, QString("Krus"));
    QCOMPARE(s.gridRow(0).mid(0, 3), (QStringList{"Krus", "2,00", "99,90"}));
    QCOMPARE(current(), QString("Krus")); // the edited line stays current
    QCOMPARE(s.focus(), s.w.edtVarenr);

    // Down to the next line; Shift+Ctrl+S deletes it, and the newest line is current again.
    QTest::keyClick(s.w.edtVarenr, Qt::Key_Down);
    QCOMPARE(current(), QString("Fad"));
    QStringList seen;
    {
        ModalHandler none;
        none.arm(noting(seen), 2000);
        QTest::keyClick(s.w.edtVarenr, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
    }
    QCOMPARE(seen, QStringList());
    const auto rows = f.rows("Select VARETEKST From BonDetail Where Bonnr=:P1 Order By ID", f.store.state.AktuelBonNr);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1]["VARETEKST"].toString(), QString("Ske"));
    QCOMPARE(current(), QString("Ske"));
    QTest::keyClick(s.w.edtVarenr, Qt::Key_Down); // not onto the empty row or "Totalt"
    QCOMPARE(current(), QString("Ske"));
}

void TestSaleScreen::vatFreeDebtorAndExtraText()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "50", "1");
    const int bonnr = f.store.state.AktuelBonNr;

    // The menu's shortcut works while an entry field has the focus.
    s.w.edtVarenr->setFocus();
    QTest::keyClick(s.w.edtVarenr, Qt::Key_M, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(s.w.lbleksptyp2->text(), QString("Momsfri Ekspedition"));
    QCOMPARE(s.w.lbleksptyp2->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(s.w.actMomsfri->isChecked());
    QVERIFY(!f.store.state.MedMoms);
    s.w.actMomsfri->trigger();
    QCOMPARE(s.w.lbleksptyp2->text(), QString("Normal Ekspedition"));
    QVERIFY(f.store.state.MedMoms);
    s.w.actMomsfri->trigger();

    ModalHandler h;
    QString caption;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        typeInto(static_cast<TfrmGetVariants *>(w)->edVarName, "5001");
        clicking("Godkend")(w);
    });
    s.w.actDebitor->trigger();
    QVERIFY(h.done());
    QCOMPARE(caption, QString("Debitorbetaling"));
    QCOMPARE(s.w.debcap->text(), QString("5001"));
    QCOMPARE(f.store.state.DebitorNr, QString("5001"));

    h.arm([&](QWidget *w) {
        static_cast<TfrmExtraBontext *>(w)->edEKSTRABONTEXT->setPlainText("Byttes inden 30 dage");
        clicking("Godkend")(w);
    });
    s.w.actEkstraBontext->trigger();
    QVERIFY(h.done());
    QCOMPARE(s.w.Memo1->toPlainText(), QString("Byttes inden 30 dage"));
    const auto head = f.rows("Select * From BonMaster Where Bonnr=:P1", bonnr).value(0);
    QCOMPARE(head["DEBITORNR"].toString(), QString("5001"));
    QCOMPARE(head["EKSTRABONTEXT"].toString(), QString("Byttes inden 30 dage"));
    QVERIFY(!f.store.state.MedMoms);

    // Ctrl+A opens the drawer rather than selecting the field's text.
    s.settle();
    s.w.edtVarenr->setFocus();
    QTest::keyClick(s.w.edtVarenr, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.mem->jobs.size(), 1);
    QCOMPARE(f.mem->jobs[0].title, QString("Kolvani Åbne pengeskuffe"));
    QCOMPARE(f.rows("Select * From LogPengeSkuffe").value(0)["EKSPNAVN"].toString(), QString("Hanne"));
}

void TestSaleScreen::cancellingAsksPrintsAndLogs()
{
    SaleFixture f;
    f.ctx.settings.UdskrivAnnuleretBon = true;
    Screen s(f);
    s.line("4711", "Krus", "50", "2");
    const int bonnr = f.store.state.AktuelBonNr;
    ModalHandler h;
    QString caption, text;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        clicking("Godkend", &text)(w);
    });
    s.w.btnAnnulerEksp->click();
    QVERIFY(h.done());
    QCOMPARE(caption, QString("Annulering af Ekspedition"));
    QVERIFY(text.contains("Er du sikker på at du vil annulere ekspeditionen ?"));
    QVERIFY(!s.w.isVisible());
    QVERIFY(!f.ctx.clerk.SalgAktiv);

    const auto trans = f.rows("Select * From BonTrans Order By ID");
    QCOMPARE(trans.size(), 1);
    QCOMPARE(trans[0]["ART"].toInt(), 255);
    QCOMPARE(trans[0]["BONNR"].toInt(), bonnr);
    QCOMPARE(trans[0]["EKSPEDIENT"].toString(), QString("7"));
    QCOMPARE(trans[0]["EKSTRABONTEKST"].toString(), QString("Bon Annulleret"));
    QCOMPARE(trans[0]["DATO"].toDateTime(), f.now);
    const auto log = f.rows("Select * From LogPengeSkuffe Order By ID");
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0]["LOGTYPE"].toString(), QString("Annullerer Bon :%1").arg(bonnr));
    QCOMPARE(log[0]["EKSPID"].toString(), QString("7"));
    QCOMPARE(log[0]["EKSPNAVN"].toString(), QString("Hanne"));
    QCOMPARE(f.rows("Select * From BonDetail").size(), 0);
    QCOMPARE(f.rows("Select * From BonMaster").size(), 0);
    // The cancelled receipt was printed from the work rows before they were deleted.
    QCOMPARE(f.mem->jobs.size(), 1);
    QCOMPARE(f.mem->jobs[0].title, ReceiptLayout::Title(2, bonnr));
    QVERIFY(f.mem->jobs[0].bytes.contains("4711"));
}

void TestSaleScreen::declinedCancellationKeepsTheSale()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "50", "2");
    ModalHandler h;
    h.arm(clicking("Fortryd"));
    QTest::keyClick(s.w.edtVarenr, Qt::Key_Escape);
    QVERIFY(h.done());
    QVERIFY(s.w.isVisible());
    QVERIFY(f.store.state.BonStartet);
    QCOMPARE(f.rows("Select * From BonTrans").size(), 0);
    QCOMPARE(f.mem->jobs.size(), 0); // "Udskriv Bon ved annulering" is off
    QCOMPARE(s.w.edtVarenr->text(), QString());
    QVERIFY(s.w.edtVarenr->isEnabled());
    // The sale goes on.
    s.line("4712", "Fad", "100", "1");
    QCOMPARE(f.rows("Select * From BonDetail").size(), 2);

    // With nothing started the screen closes without a question.
    SaleFixture g;
    Screen t(g);
    t.w.actAfslut->setEnabled(true);
    t.w.btnAnnulerEksp->click();
    QVERIFY(!t.w.isVisible());
    QCOMPARE(g.rows("Select * From BonTrans").size(), 0);
}

void TestSaleScreen::inactiveClerkClosesTheScreen()
{
    SaleFixture f;
    f.ctx.clerk.SalgAktiv = false;
    ModalHandler h;
    QString text;
    h.arm(clicking("OK", &text));
    TsfrmSalg w(f.ctx, f.store);
    w.show();
    QTRY_VERIFY(h.done());
    QCOMPARE(text, QString("Salg er ikke aktiv"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 3000);
    QCOMPARE(w.result(), 2);
}

void TestSaleScreen::cleanCashRefusesMixingSalesAndReturns()
{
    SaleFixture f;
    f.ctx.settings.CCRegNumber = "REG1";
    f.ctx.settings.CCComPort = "/dev/null";
    bool ready = false;
    int checks = 0;
    Screen s(f);
    s.w.hooks.TjekCleanCash = [&] {
        ++checks;
        f.ctx.CC_Ready = ready;
    };
    ModalHandler h;
    QString l1, l2;
    const auto infoOK = [&](QWidget *w) {
        l1 = w->findChild<QLabel *>("lLinie1")->text();
        l2 = w->findChild<QLabel *>("lLinie2")->text();
        clicking("OK")(w);
    };
    h.arm(infoOK);
    s.line("4711", "Krus", "50", "1");
    QVERIFY(h.done());
    QCOMPARE(l1, QString("CleanCash status"));
    QCOMPARE(l2, QString("CleanCash modullet er ikke klart. Der kan ikke sælges"));
    QVERIFY(!f.store.state.BonStartet);

    ready = true;
    s.line("4711", "Krus", "50", "1");
    QVERIFY(f.store.state.BonStartet);
    QCOMPARE(checks, 2); // only before the first line
    h.arm(infoOK);
    s.line("4712", "Retur", "50", "-1");
    QVERIFY(h.done());
    QCOMPARE(l1, QString("Ombytning"));
    QCOMPARE(l2, QString("der kan ikke både sælges og tages retur i samme espedition!"));
    QCOMPARE(checks, 2);
    QCOMPARE(f.rows("Select * From BonDetail").size(), 1);
}

QTEST_MAIN(TestSaleScreen)
#include "test_salescreen.moc"
