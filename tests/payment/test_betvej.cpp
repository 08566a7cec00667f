#include "paymenttill.h"
#include "danish.h"
#include "dialogs.h"
#include "numberedit.h"
#include "ufrmBetValuta.h"
#include "ufrmBetvej.h"
#include "ufrmreturvaluta.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>

namespace {
struct Till : PaymentTill {
    explicit Till(const std::function<void(const QString &)> &beforeConnect = {}) : PaymentTill(beforeConnect)
    {
        nyBonMedVare();
        dlg = std::make_unique<TfrmBetvej>(*ctx, *store);
        dlg->hooks.Modtaget = [this] { return modtaget; };
        dlg->hooks.RestModtaget = [this] { return rest; };
    }
    void open()
    {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    }
    std::unique_ptr<TfrmBetvej> dlg;
};

void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}
} // namespace

class TestBetvej : public QObject {
    Q_OBJECT
private slots:
    void roundingOfTheChange_data();
    void roundingOfTheChange();
    void currencyButtonCaptions();
    void currencyDialogConvertsWhatIsTyped();
    void cashPaymentThenCashChange();
    void changeRoleOffersOnlyWaysToPayBack();
    void foreignCurrencyPayment();
    void changeInAlternativeCurrency();
    void giftCardAsksForItsNumber();
    void eachMethodWritesItsText_data();
    void eachMethodWritesItsText();
    void debtorAndCardTypeAskFirst();
    void vatToggleBackAndCancel();
    void failedLineKeepsTheDialogOpen();
};

void TestBetvej::roundingOfTheChange_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("12,12") << 12.12 << "12,00";
    QTest::newRow("12,13") << 12.13 << "12,25";
    QTest::newRow("12,37") << 12.37 << "12,25";
    QTest::newRow("12,38") << 12.38 << "12,50";
    QTest::newRow("12,62") << 12.62 << "12,50";
    QTest::newRow("12,63") << 12.63 << "12,75";
    QTest::newRow("12,87") << 12.87 << "12,75";
    QTest::newRow("12,88") << 12.88 << "13,00";
    QTest::newRow("thousands") << 1234.99 << "1.235,00";
    QTest::newRow("zero") << 0.0 << "0,00";
    QTest::newRow("binary 0,29") << 0.29 << "0,25";
    QTest::newRow("not a number") << std::nan("") << "?.???,??";
}

void TestBetvej::roundingOfTheChange()
{
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QCOMPARE(TfrmBetvej::Afrundet(amount), shown);
    if (std::isfinite(amount))
        QCOMPARE(TfrmBetvej::Afrundet(dk::formatAmount(amount)), shown);
    QCOMPARE(TfrmBetvej::Afrundet(QString("abc")), QString("?.???,??"));
}

void TestBetvej::currencyButtonCaptions()
{
    const struct {
        std::array<bool, 4> use;
        std::array<const char *, 4> want;
    } cases[] = {
        {{false, false, true, true}, {"", "", "SEK [&7]", "NOK [&8]"}},
        {{true, true, true, true}, {"EUR [&7]", "USD [&8]", "SEK [&9]", "NOK [1&0]"}},
        {{false, true, false, true}, {"", "USD [&7]", "", "NOK [&8]"}},
        {{true, false, false, false}, {"EUR [&7]", "", "", ""}},
        {{false, false, false, false}, {"", "", "", ""}},
    };
    for (const auto &c : cases) {
        SalesSettings s;
        s.AltValutaNavn = {"EUR", "USD", "SEK", "NOK"};
        s.BenytAltValuta = c.use;
        const auto got = TfrmBetvej::ValutaKnapTekster(s);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(got[i], QString(c.want[i]));
    }
}

void TestBetvej::currencyDialogConvertsWhatIsTyped()
{
    QCOMPARE(TfrmBetValuta::IKroner("100,00", 745), QString("745,00"));
    QCOMPARE(TfrmBetValuta::IKroner("", 745), QString("0,00"));
    QCOMPARE(TfrmBetValuta::IKroner("x1", 745), QString("0,00"));

    TfrmBetValuta d;
    d.edtModtaget->setValue(100);
    d.ValutaBrugt = 745;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.lblValbelobiKr->text(), QString("745,00"));
    QCOMPARE(d.edtModtaget->selectedText(), QString("100,00"));
    QTest::keyClicks(d.edtModtaget, "120");
    QCOMPARE(d.lblValbelobiKr->text(), QString("894,00"));
    QCOMPARE(d.lblValBelob->text(), QString("120,00"));
    QTest::keyClick(d.edtModtaget, Qt::Key_Return);
    QCOMPARE(d.result(), 1);
    QVERIFY(d.ValChanged);

    // Retyping the same amount is no change; neither is less than half an øre.
    d.edtModtaget->setValue(100);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    typeInto(d.edtModtaget, "100,004");
    QTest::keyClick(d.edtModtaget, Qt::Key_Return);
    QCOMPARE(d.result(), 1);
    QVERIFY(!d.ValChanged);

    // Twelve digits (a bar code in the wrong field) are held to the field's maximum.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    typeInto(d.edtModtaget, "123456789012");
    QTest::keyClick(d.edtModtaget, Qt::Key_Return);
    QCOMPARE(d.result(), 1);
    QCOMPARE(d.edtModtaget->value(), 9999999.0);
    QCOMPARE(d.lblValbelobiKr->text(), QString("74.499.992,55"));
    QCOMPARE(d.lblValBelob->text(), QString("9.999.999,00"));

    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.edtModtaget->clear();
    QCOMPARE(d.lblValbelobiKr->text(), QString("0,00"));
    QTest::mouseClick(d.btnFortryd, Qt::LeftButton);
    QCOMPARE(d.result(), 2);
}

void TestBetvej::cashPaymentThenCashChange()
{
    Till till;
    auto &d = *till.dlg;
    d.VisSomBetaling();
    QCOMPARE(d.windowTitle(), QString("Valg af Betalingsvej"));
    till.open();
    QVERIFY(!d.pnlretur->isVisible());
    QCOMPARE(d.focusWidget(), d.btnKontant);
    // The clerk sees where Enter goes before any Tab: the style draws the focus frame.
    QStyleOption shown;
    shown.initFrom(d.btnKontant);
    QVERIFY(shown.state & QStyle::State_HasFocus);
    QVERIFY(shown.state & QStyle::State_KeyboardFocusChange);
    QTest::keyClick(&d, Qt::Key_Return); // Enter anywhere books cash
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), 1);
    QCOMPARE(d.BetvejValg, 1);
    QVERIFY(!d.BetvejAfbrudt);
    QVERIFY(till.store->state.BetalingFindes);
    QCOMPARE(till.lines(), QStringList{"16|Kontant|200.00"});

    till.ctx->settings.BenytAltValuta[0] = true;
    till.ctx->settings.AltValutaNavn[0] = "EUR";
    till.ctx->settings.AltValutaKurs[0] = 745;
    d.VisSomRetur(kr(1234.56));
    QCOMPARE(d.windowTitle(), QString("Valg af Returvej"));
    QCOMPARE(d.labRetur->text(), QString("1.234,56"));
    QCOMPARE(d.lblValTekst->text(), QString("EUR"));
    QCOMPARE(d.lblValBelob->text(), QString("165,71"));
    QCOMPARE(d.lblAfrundBelob->text(), QString("1.234,50"));
    till.open();
    QVERIFY(d.pnlretur->isVisible());
    QTest::mouseClick(d.btnKontant, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    // Written with the exact change, read back from the label.
    QCOMPARE(till.lines(), (QStringList{"16|Kontant|200.00", "20|Kontant|1234.56"}));

    // Two thousands points in the change are read back too.
    d.VisSomRetur(kr(1234567.89));
    QCOMPARE(d.labRetur->text(), QString("1.234.567,89"));
    till.open();
    QTest::mouseClick(d.btnKontant, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(till.lines().last(), QString("20|Kontant|1234567.89"));
}

void TestBetvej::changeRoleOffersOnlyWaysToPayBack()
{
    Till till;
    auto &d = *till.dlg;
    d.VisSomRetur(kr(50));
    till.open();
    QVERIFY(!d.btnCheck->isEnabled());
    QVERIFY(!d.btnDebitor->isEnabled());
    QVERIFY(!d.btnDankort->isEnabled());
    QTest::keyClick(&d, Qt::Key_4); // the disabled cheque button's digit does nothing
    QTest::keyClick(&d, Qt::Key_5);
    QVERIFY(d.isVisible());
    QVERIFY(!d.btnTerminal->isVisible()); // no terminal configured
    d.hide();

    till.ctx->settings.BenytDKKOffline = true;
    d.hooks.TerminalTilgaengelig = [] { return true; };
    d.VisSomBetaling();
    till.open();
    QVERIFY(d.btnCheck->isEnabled());
    QVERIFY(!d.btnDankort->isVisible());
    QVERIFY(d.btnTerminal->isVisible());
    QVERIFY(d.btnTerminal->isEnabled());
    QTest::keyClick(&d, Qt::Key_T);
    QVERIFY(!d.isVisible());
    QVERIFY(d.DoDKTrans);
    QCOMPARE(d.BetvejValg, 1);
    QVERIFY(till.lines().isEmpty()); // the sale screen runs the terminal payment

    till.store->state.KortBetalt = true;
    till.open();
    QVERIFY(!d.btnTerminal->isEnabled());
    QVERIFY(!d.DoDKTrans);
}

void TestBetvej::foreignCurrencyPayment()
{
    Till till;
    auto &s = till.ctx->settings;
    s.BenytAltValuta[1] = true;
    s.AltValutaNavn[1] = "Euro";
    s.AltValutaKurs[1] = 745;
    auto &d = *till.dlg;
    d.VisSomBetaling();
    till.open();
    QCOMPARE(d.btnAltValuta1->text(), QString("Euro [&7]"));
    QVERIFY(!d.btnAltValuta->isVisible());

    // Accepted unchanged: exactly the amount owed in kroner.
    ModalHandler h;
    QString seen;
    h.arm([&](QWidget *w) {
        auto *v = qobject_cast<TfrmBetValuta *>(w);
        QVERIFY(v);
        seen = v->lblVal->text() + "|" + v->lblValBelob->text() + "|" + v->lblKrBelob->text() + "|" +
               v->edtModtaget->text() + "|" + v->lblValbelobiKr->text();
        QTest::keyClick(v->edtModtaget, Qt::Key_Return);
    });
    QTest::keyClick(&d, Qt::Key_7);
    QVERIFY(h.done());
    QCOMPARE(seen, QString("Euro|20,13|150,00|20,13|149,97"));
    QVERIFY(!d.isVisible());
    QCOMPARE(till.lines(), QStringList{"16|Euro  :  20,13|150.00"});

    // A typed amount is converted at the rate.
    till.rest = Money();
    till.open();
    h.arm([&](QWidget *w) {
        auto *v = qobject_cast<TfrmBetValuta *>(w);
        QVERIFY(v);
        typeInto(v->edtModtaget, "10");
        QTest::keyClick(v->edtModtaget, Qt::Key_Return);
    });
    QTest::mouseClick(d.btnAltValuta1, Qt::LeftButton);
    QVERIFY(h.done());
    QCOMPARE(till.lines().last(), QString("16|Euro  :  10,00|74.50"));

    // Nothing, 0 or a negative amount is refused with the field's hint; the dialog stays open.
    for (const QString &typed : {QString(), QString("0"), QString("-10")}) {
        till.open();
        QString msg;
        QPointer<QWidget> valuta;
        h.armSequence({[&](QWidget *w) {
                           valuta = w;
                           auto *v = qobject_cast<TfrmBetValuta *>(w);
                           QVERIFY(v);
                           typeInto(v->edtModtaget, typed);
                           QTimer::singleShot(0, v, [v] { QTest::keyClick(v->edtModtaget, Qt::Key_Enter, Qt::KeypadModifier); });
                       },
                       [&](QWidget *w) {
                           msg = dialogText(w);
                           QVERIFY(valuta && valuta->isVisible());
                           QTimer::singleShot(0, w, [w] { QTest::keyClick(w, Qt::Key_Return); });
                       },
                       [&](QWidget *w) {
                           QCOMPARE(w, valuta.data()); // the same dialog, still open
                           QVERIFY(clickButton(w, "Tilbage til salg"));
                       }});
        QTest::mouseClick(d.btnAltValuta1, Qt::LeftButton);
        QVERIFY2(h.done(), qPrintable(typed));
        QCOMPARE(msg, QString("Indtast det modtagne beløb"));
        QCOMPARE(till.lines().size(), 2);
    }

    // "Tilbage til salg" books nothing and the sale is not finished.
    till.open();
    h.arm([&](QWidget *w) { QVERIFY(clickButton(w, "Tilbage til salg")); });
    QTest::mouseClick(d.btnAltValuta1, Qt::LeftButton);
    QVERIFY(h.done());
    QVERIFY(!d.isVisible());
    QVERIFY(d.BetvejAfbrudt);
    QCOMPARE(till.lines().size(), 2);

    // At a rate with decimals the row holds whole øre, as the dialog showed them:
    // 33 × 745,33 / 100 is 245,9589 kr.
    s.AltValutaKurs[1] = 745.33;
    till.open();
    QString shown;
    h.arm([&](QWidget *w) {
        auto *v = qobject_cast<TfrmBetValuta *>(w);
        QVERIFY(v);
        typeInto(v->edtModtaget, "33");
        shown = v->lblValbelobiKr->text();
        QTest::keyClick(v->edtModtaget, Qt::Key_Enter, Qt::KeypadModifier);
    });
    QTest::mouseClick(d.btnAltValuta1, Qt::LeftButton);
    QVERIFY(h.done());
    QCOMPARE(shown, QString("245,96"));
    const BonLinie last = till.store->LaesBon(till.store->state.AktuelBonNr).Linier.last();
    QCOMPARE(last.Betvej, QString("Euro  :  33,00"));
    QCOMPARE(last.Salgspris, Money::fromOere(24596));
}

void TestBetvej::changeInAlternativeCurrency()
{
    Till till;
    auto &s = till.ctx->settings;
    s.BenytAltValuta = {true, false, true, false};
    s.AltValutaNavn = {"EUR", "", "SEK", ""};
    s.AltValutaKurs = {745, 0, 65, 0};
    auto &d = *till.dlg;
    d.VisSomRetur(kr(50));
    till.open();
    QCOMPARE(d.btnAltValuta2->text(), QString("SEK [&8]"));

    ModalHandler h;
    QString seen;
    h.arm([&](QWidget *w) {
        auto *r = qobject_cast<Tfrmreturvaluta *>(w);
        QVERIFY(r);
        seen = r->lblVal->text() + "|" + r->lblValBelob->text() + "|" + r->lblKrBelob->text();
        QVERIFY(clickButton(w, "Anden returvej"));
    });
    QTest::keyClick(&d, Qt::Key_8);
    QVERIFY(h.done());
    QCOMPARE(seen, QString("SEK|-76,92|-50,00"));
    QVERIFY(d.isVisible()); // another way back is chosen in the same dialog
    QVERIFY(till.lines().isEmpty());

    h.arm([&](QWidget *w) { QVERIFY(clickButton(w, "Ok")); });
    QTest::mouseClick(d.btnAltValuta2, Qt::LeftButton);
    QVERIFY(h.done());
    QVERIFY(!d.isVisible());
    QCOMPARE(till.lines(), QStringList{"20|SEK  :  76,92|50.00"});

    // The settings-row currency uses the change the sale screen already converted.
    till.open();
    QTest::keyClick(&d, Qt::Key_7);
    QCOMPARE(till.lines().last(), QString("20|EUR  :  6,71|50.00"));
}

void TestBetvej::giftCardAsksForItsNumber()
{
    Till till;
    auto &d = *till.dlg;
    d.VisSomBetaling();
    till.open();
    ModalHandler h;
    QString caption, prefill;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        auto *e = w->findChild<QLineEdit *>("edVarName");
        QVERIFY(e);
        prefill = e->text();
        e->setText("GK-4711");
        QVERIFY(clickButton(w, "Godkend"));
    });
    QTest::keyClick(&d, Qt::Key_3);
    QVERIFY(h.done());
    QCOMPARE(caption, QString("Gavekort"));
    QCOMPARE(prefill, QString());
    QVERIFY(!d.isVisible());
    QVERIFY(till.store->state.GavekortBrugt);
    QCOMPARE(till.lines(), QStringList{"16|Gavekort: GK-4711|200.00"});

    // Paying back onto a gift card: pre-filled with the receipt number; "Fortryd" keeps the
    // dialog open and writes nothing.
    d.VisSomRetur(kr(50));
    till.open();
    h.arm([&](QWidget *w) {
        prefill = w->findChild<QLineEdit *>("edVarName")->text();
        QVERIFY(clickButton(w, "Fortryd"));
    });
    QTest::mouseClick(d.btnGavekort, Qt::LeftButton);
    QVERIFY(h.done());
    QCOMPARE(prefill, QString::number(till.store->state.AktuelBonNr));
    QVERIFY(d.isVisible());
    QCOMPARE(till.lines().size(), 1);
    // Closing it now is not a finished payment.
    d.close();
    QVERIFY(!d.isVisible());
    QVERIFY(d.BetvejAfbrudt);
}

void TestBetvej::eachMethodWritesItsText_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("asked"); // "type|prefill", "#" for the receipt number; empty: no question
    QTest::addColumn<QString>("line");
    QTest::newRow("cash") << 16 << int(Qt::Key_1) << "" << "16|Kontant|200.00";
    QTest::newRow("voucher") << 16 << int(Qt::Key_2) << "1|" << "16|Tilgodeseddel: TS-9|200.00";
    QTest::newRow("cheque") << 16 << int(Qt::Key_4) << "" << "16|Check|200.00";
    QTest::newRow("cash back") << 20 << int(Qt::Key_1) << "" << "20|Kontant|50.00";
    QTest::newRow("voucher back") << 20 << int(Qt::Key_2) << "1|#" << "20|Tilgodeseddel: TS-9|50.00";
    QTest::newRow("gift card back") << 20 << int(Qt::Key_3) << "2|#" << "20|Gavekort: TS-9|50.00";
}

void TestBetvej::eachMethodWritesItsText()
{
    QFETCH(int, role);
    QFETCH(int, key);
    QFETCH(QString, asked);
    QFETCH(QString, line);
    Till till;
    auto &d = *till.dlg;
    QString seen;
    d.hooks.HentVariant = [&](int type, const QString &prefill) -> std::optional<QString> {
        seen = QString("%1|%2").arg(type).arg(prefill);
        return QString("TS-9");
    };
    if (role == 16)
        d.VisSomBetaling();
    else
        d.VisSomRetur(kr(50));
    till.open();
    QTest::keyClick(&d, Qt::Key(key));
    QVERIFY(!d.isVisible());
    QCOMPARE(d.BetvejValg, 1);
    QCOMPARE(seen, QString(asked).replace("#", QString::number(till.store->state.AktuelBonNr)));
    QCOMPARE(till.lines(), QStringList{line});
    QCOMPARE(till.store->state.TilgodesedelBrugt, line.contains("Tilgodeseddel"));
    QCOMPARE(till.store->state.GavekortBrugt, line.contains("Gavekort"));
}

void TestBetvej::debtorAndCardTypeAskFirst()
{
    Till till;
    auto &d = *till.dlg;
    QList<int> asked;
    QString shownDebtor;
    std::optional<QString> answer = QString("4455");
    d.hooks.HentVariant = [&](int type, const QString &prefill) -> std::optional<QString> {
        asked << type;
        if (type == 3 && answer)
            return prefill + "/Visa";
        return answer;
    };
    d.hooks.VisDebitor = [&](const QString &nr) { shownDebtor = nr; };
    d.VisSomBetaling();
    till.open();
    QTest::mouseClick(d.btnDebitor, Qt::LeftButton);
    QCOMPARE(shownDebtor, QString("4455"));
    QCOMPARE(till.store->LaesBon(till.store->state.AktuelBonNr).Hoved->DebitorNr, QString("4455"));
    till.open();
    QTest::mouseClick(d.btnDebitor, Qt::LeftButton); // known debtor: no question
    till.open();
    QTest::mouseClick(d.btnDankort, Qt::LeftButton);
    QCOMPARE(asked, (QList<int>{4, 3}));
    QCOMPARE(till.lines(),
             (QStringList{"16|Debitor: 4455|200.00", "16|Debitor: 4455|200.00", "16|Dankort/Visa|200.00"}));

    answer.reset();
    till.open();
    QTest::mouseClick(d.btnDankort, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QVERIFY(d.BetvejAfbrudt);
    QCOMPARE(till.lines().size(), 3);
}

void TestBetvej::vatToggleBackAndCancel()
{
    Till till;
    auto &d = *till.dlg;
    int redraws = 0, backs = 0;
    d.hooks.EkspeditionstypeSkiftet = [&] { ++redraws; };
    d.hooks.TilbageTilSalg = [&] { ++backs; };
    d.VisSomBetaling();
    till.open();
    QCOMPARE(d.btnMomsEksp->text(), QString("Momsfri Ekspedition"));
    QTest::mouseClick(d.btnMomsEksp, Qt::LeftButton);
    QVERIFY(d.isVisible());
    QVERIFY(!till.store->state.MedMoms);
    QCOMPARE(EkspeditionstypeTekst(till.store->state.Type), QString("Momsfri Ekspedition"));
    QCOMPARE(d.btnMomsEksp->text(), QString("Normal Ekspedition"));
    QVERIFY(d.btnMomsEksp->isChecked());
    QCOMPARE(redraws, 1);

    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.BetvejValg, 3);
    QCOMPARE(backs, 1);
    QVERIFY(!d.BetvejAfbrudt);
    QVERIFY(till.lines().isEmpty());

    till.open();
    QCOMPARE(d.btnMomsEksp->text(), QString("Normal Ekspedition")); // shows the way back
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    QCOMPARE(d.result(), 2);
    QVERIFY(d.BetvejAfbrudt);
    QVERIFY(till.lines().isEmpty());
}

void TestBetvej::failedLineKeepsTheDialogOpen()
{
    // The item line is the first BONDETAIL insert, the cash line the second.
    Till till([](const QString &path) { installFailingInsert(path, "BONDETAIL", 2); });
    auto &d = *till.dlg;
    d.VisSomBetaling();
    till.open();
    ModalHandler h;
    QString text;
    h.arm([&](QWidget *w) {
        text = dialogText(w);
        QVERIFY(clickButton(w, "OK"));
    });
    QTest::keyClick(&d, Qt::Key_Return);
    QVERIFY(h.done());
    QVERIFY(text.contains("Testfejl"));
    QVERIFY(d.isVisible());
    QVERIFY(!till.store->state.BetalingFindes);
    QVERIFY(till.lines().isEmpty());
    QTest::keyClick(&d, Qt::Key_Return); // the next attempt goes through
    QVERIFY(!d.isVisible());
    QCOMPARE(till.lines(), QStringList{"16|Kontant|200.00"});
}

QTEST_MAIN(TestBetvej)
#include "test_betvej.moc"
