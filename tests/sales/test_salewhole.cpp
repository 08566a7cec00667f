// Whole sales through the windows: lines, payment dialog, change, printout, drawer and
// registration, ending with the exact BONTRANS rows and the exact bytes sent to the printer.
#include "kroner.h"
#include "numberedit.h"
#include "receiptstore_fixture.h"
#include "receiptlayout.h"
#include "salescreen_helpers.h"
#include "ufrmBetValuta.h"
#include "ufrmBetvej.h"
#include "ufrmGetVariants.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>

namespace {

// Clicks a button after the handler has returned, so that a dialog it opens is answered
// by the next handler (a timer does not fire again inside its own callback).
ModalHandler::Fn clickLater(const QString &button, QString *caption = nullptr)
{
    return [button, caption](QWidget *w) {
        if (caption)
            *caption = w->windowTitle();
        QAbstractButton *found = nullptr;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            QString t = b->text(), want = button;
            t.remove('&');
            want.remove('&');
            if (t == want && b->isVisible())
                found = b;
        }
        QVERIFY2(found, qPrintable("no button " + button + " in " + w->windowTitle()));
        QTimer::singleShot(0, found, [found] { found->click(); });
    };
}

struct Row {
    int art;
    QString varenr;
    double kost, salg, antal, moms;
    QString betvej, tekst;
};

// The BONTRANS rows of one receipt against the expected rows; every row carries the
// head's date, clerk, debtor and the VAT-free mark.
void compareTrans(SaleFixture &f, int bonnr, const QList<Row> &want, int momsbon = 0, const QString &debitor = "0",
                  const QString &ekstra = {})
{
    const auto got = f.rows("Select * From BonTrans Order By ID");
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const QVariantMap &g = got[i];
        const Row &w = want[i];
        const QString at = QString("row %1").arg(i);
        QVERIFY2(g["ART"].toInt() == w.art, qPrintable(at));
        QCOMPARE(g["BONNR"].toInt(), bonnr);
        QCOMPARE(g["EKSPEDIENT"].toString(), QString("7"));
        QCOMPARE(g["DATO"].toDateTime(), f.now);
        QCOMPARE(g["DEBITORNUMMER"].toString(), debitor);
        QCOMPARE(g["EKSTRABONTEKST"].toString(), w.art == 99 ? ekstra : QString());
        QCOMPARE(g["VARENUMMER"].toString(), w.varenr);
        QCOMPARE(g["KOSTPRIS"].toDouble(), w.kost);
        QCOMPARE(g["SALGSPRIS"].toDouble(), w.salg);
        QCOMPARE(g["ANTAL"].toDouble(), w.antal);
        QVERIFY2(qAbs(g["MOMS"].toDouble() - w.moms) < 1e-9, qPrintable(at + " MOMS " + g["MOMS"].toString()));
        QCOMPARE(g["BETVEJ"].toString(), w.betvej);
        QCOMPARE(g["VARETEKST"].toString(), w.tekst);
        QCOMPARE(g["MOMSBON"].toInt(), momsbon);
    }
    QCOMPARE(f.rows("Select * From BonDetail").size(), 0);
    QCOMPARE(f.rows("Select * From BonMaster").size(), 0);
}

// What the printer must have received for the receipt: the layout of the receipt as it
// stood in the work tables when it was printed.
QByteArray receiptBytes(SaleFixture &f, int bonnr, int type, const QList<ReceiptLine> &lines, double belob,
                        const QString &mode = SaleModes::Normal, bool medMoms = true)
{
    ReceiptInput in;
    in.Bonnr = bonnr;
    in.UdskrivType = type;
    in.head.EKSPEDIENTNAVN = "Hanne";
    in.head.DATO = f.now;
    in.head.DEBITORNR = "0";
    in.lines = lines;
    in.store = {true, "Butik Nord", "Storegade 1", "", "", "8000 Aarhus C", "86121212", "DK12345678", "12", "3"};
    in.SaleMode = mode;
    in.MedMoms = medMoms;
    in.Belob = kr(belob);
    in.UnitReady = true; // no control unit configured
    in.StdBonText = f.ctx.settings.StdBonText;
    auto mem = std::make_shared<MemoryPrintBackend>();
    TRawprinter rp(mem, "Bonprinter 1");
    rp.StartRaw();
    ReceiptLayout(printerState(f.ctx).profile).Print(in, rp);
    rp.EndRaw();
    return mem->jobs.value(0).bytes;
}

ReceiptLine item(const QString &nr, const QString &tekst, double antal, double pris)
{
    ReceiptLine l;
    l.ART = 0;
    l.VARENUMMER = nr;
    l.VARETEKST = tekst;
    l.ANTAL = antal;
    l.SALGSPRIS = kr(pris);
    l.MOMSLINIE = *kr(pris).vatContained(25);
    return l;
}
ReceiptLine pay(int art, const QString &betvej, double beloeb)
{
    ReceiptLine l;
    l.ART = art;
    l.BETVEJ = betvej;
    l.SALGSPRIS = kr(beloeb);
    return l;
}

const QString kDrawer = QStringLiteral("Kolvani Åbne pengeskuffe");
}

class TestSaleWhole : public QObject {
    Q_OBJECT
private slots:
    void cashWithChange();
    void giftCardAndCurrencyPrintACopy();
    void currencyOffersWhatIsOwedWhenTheFieldIsReachedByTab();
    void backToSaleFromTheChangeDialogThenVatFree();
    void zeroTotalNeedsConfirmation();
    void returnIsPaidBack();
    void exactPaymentOfAnInexactTotal_data();
    void exactPaymentOfAnInexactTotal();
    void copyRules_data();
    void copyRules();
    void failedRegistrationIsRetriedWithoutPrintingAgain();
    void printerFaultDoesNotLoseTheSale();
    void pointPaymentMustCoverTheRemainder();
    void pointRefusals_data();
    void pointRefusals();
};

void TestSaleWhole::cashWithChange()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "49,95", "2");
    s.line("4712", "Fad", "50,10", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr); // to payment
    s.settle();
    QCOMPARE(s.w.edtModtaget->text(), QString("150,00"));
    typeInto(s.w.edtModtaget, "200");
    QCOMPARE(s.w.edtTilbage->text(), QString("50,00")); // while typing

    ModalHandler h;
    QString cap1, cap2, retur;
    h.armSequence({clickLater("Kontant [&1]", &cap1), [&](QWidget *w) {
                       retur = static_cast<TfrmBetvej *>(w)->labRetur->text();
                       clickLater("Kontant [&1]", &cap2)(w);
                   }});
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(cap1, QString("Valg af Betalingsvej"));
    QCOMPARE(cap2, QString("Valg af Returvej"));
    QCOMPARE(retur, QString("50,00"));
    QVERIFY(!s.w.isVisible());
    QCOMPARE(s.w.result(), 1);
    QVERIFY(!f.store.state.BonStartet);

    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""},
                  {0, "4711", 0, 99.9, 2, 99.9 * 25 / 125, "", "Krus"},
                  {0, "4712", 0, 50.1, 1, 50.1 * 25 / 125, "", "Fad"},
                  {16, "", 0, 200, 0, 0, "Kontant", ""},
                  {20, "", 0, 50, 0, 0, "Kontant", ""}});

    // Receipt, then the drawer; no copy.
    QCOMPARE(f.mem->jobs.size(), 2);
    QCOMPARE(f.mem->jobs[0].title, ReceiptLayout::Title(0, bonnr));
    QCOMPARE(f.mem->jobs[1].title, kDrawer);
    const QByteArray want = receiptBytes(
        f, bonnr, 0,
        {item("4711", "Krus", 2, 99.9), item("4712", "Fad", 1, 50.1), pay(16, "Kontant", 200), pay(20, "Kontant", 50)},
        150);
    QCOMPARE(f.mem->jobs[0].bytes, want);
    QVERIFY(want.contains("Kontant") && want.contains("200,00") && want.contains("50,00"));
    const auto log = f.rows("Select * From LogPengeSkuffe");
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0]["LOGTYPE"].toString(), QString("Åben Pengeskuffe"));
}

void TestSaleWhole::giftCardAndCurrencyPrintACopy()
{
    SaleFixture f;
    f.ctx.settings.BenytAltValuta[0] = true;
    f.ctx.settings.AltValutaNavn[0] = "Euro";
    f.ctx.settings.AltValutaKurs[0] = 745;
    Screen s(f);
    QVERIFY(s.w.lblValuta->isVisible());
    QCOMPARE(s.w.lblValuta->text(), QString("Euro"));
    s.line("4711", "Krus", "49,95", "2");
    s.line("4712", "Fad", "50,10", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    QCOMPARE(s.w.lblValBelob->text(), QString("20,13")); // 150 kr at 745 per 100
    pressEnter(s.w.edtVarenr);
    s.settle();
    typeInto(s.w.edtModtaget, "100");

    // 100 kr on a gift card; 50 kr remain.
    ModalHandler h;
    QString varCaption;
    h.armSequence({clickLater("Gavekort [&3]"), [&](QWidget *w) {
                       varCaption = w->windowTitle();
                       typeInto(static_cast<TfrmGetVariants *>(w)->edVarName, "GK-778");
                       clickLater("Godkend")(w);
                   }});
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(varCaption, QString("Gavekort"));
    QVERIFY(s.w.isVisible());
    QCOMPARE(s.w.edtModtaget->value(), 50.0);
    QCOMPARE(s.w.RestModtaget.kroner(), 50.0);
    QCOMPARE(s.w.edtTilbage->value(), -50.0);
    QVERIFY(!s.w.edtVarenr->isEnabled()); // paying: no more lines
    QVERIFY(!s.w.mnuDiverse->menuAction()->isEnabled());
    QCOMPARE(s.gridRow(3).mid(0, 3), (QStringList{"Modtaget", "", ""}));
    QCOMPARE(s.gridRow(4).mid(0, 3), (QStringList{"Gavekort: GK-778", "", "100,00"}));
    QCOMPARE(s.gridRow(6).mid(0, 3), (QStringList{"Totalt", "3,00", "150,00"}));

    // The rest in euro, the amount shown confirmed unchanged: exactly 50 kr.
    QString valBelob;
    h.armSequence({clickLater("Euro [&7]"), [&](QWidget *w) {
                       auto *v = qobject_cast<TfrmBetValuta *>(w);
                       QVERIFY(v);
                       valBelob = v->edtModtaget->text();
                       QTimer::singleShot(0, v, [v] { QTest::keyClick(v->edtModtaget, Qt::Key_Return); });
                   }});
    s.settle();
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(valBelob, QString("6,71"));
    QVERIFY(!s.w.isVisible());
    QCOMPARE(s.w.result(), 1);

    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""},
                  {0, "4711", 0, 99.9, 2, 99.9 * 25 / 125, "", "Krus"},
                  {0, "4712", 0, 50.1, 1, 50.1 * 25 / 125, "", "Fad"},
                  {16, "", 0, 100, 0, 0, "Gavekort: GK-778", ""},
                  {16, "", 0, 50, 0, 0, "Euro  :  6,71", ""}});

    // Receipt, drawer, and the copy that a gift card asks for.
    QCOMPARE(f.mem->jobs.size(), 3);
    QCOMPARE(f.mem->jobs[0].title, ReceiptLayout::Title(0, bonnr));
    QCOMPARE(f.mem->jobs[1].title, kDrawer);
    QCOMPARE(f.mem->jobs[2].title, ReceiptLayout::Title(1, bonnr));
    const QList<ReceiptLine> lines = {item("4711", "Krus", 2, 99.9), item("4712", "Fad", 1, 50.1),
                                      pay(16, "Gavekort: GK-778", 100), pay(16, "Euro  :  6,71", 50)};
    QCOMPARE(f.mem->jobs[0].bytes, receiptBytes(f, bonnr, 0, lines, 150));
    QCOMPARE(f.mem->jobs[2].bytes, receiptBytes(f, bonnr, 1, lines, 150));
    QVERIFY(f.mem->jobs[0].bytes != f.mem->jobs[2].bytes);
}

void TestSaleWhole::currencyOffersWhatIsOwedWhenTheFieldIsReachedByTab()
{
    SaleFixture f;
    f.ctx.settings.BenytAltValuta[0] = true;
    f.ctx.settings.AltValutaNavn[0] = "Euro";
    f.ctx.settings.AltValutaKurs[0] = 745;
    Screen s(f);
    s.line("4711", "Krus", "150", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    // To payment and back to the lines, another line, then to the received field by Shift+Tab.
    pressEnter(s.w.edtVarenr);
    s.settle();
    s.w.edtModtaget->clear();
    pressEnter(s.w.edtModtaget);
    s.settle();
    QCOMPARE(s.focus(), s.w.edtVarenr);
    s.line("4712", "Fad", "100", "1");
    QTest::keyClick(s.w.edtVarenr, Qt::Key_Backtab, Qt::ShiftModifier);
    s.settle();
    QCOMPARE(s.focus(), s.w.edtModtaget);
    typeInto(s.w.edtModtaget, "250");

    // The currency dialog offers the 250 kr owed, not the 150 kr of the first visit.
    ModalHandler h;
    QString valBelob, krBelob;
    h.armSequence({clickLater("Euro [&7]"), [&](QWidget *w) {
                       auto *v = qobject_cast<TfrmBetValuta *>(w);
                       QVERIFY(v);
                       valBelob = v->edtModtaget->text();
                       krBelob = v->lblKrBelob->text();
                       QTimer::singleShot(0, v, [v] { QTest::keyClick(v->edtModtaget, Qt::Key_Return); });
                   }});
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(krBelob, QString("250,00"));
    QCOMPARE(valBelob, QString("33,56"));
    QVERIFY(!s.w.isVisible());
    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""},
                  {0, "4711", 0, 150, 1, 30, "", "Krus"},
                  {0, "4712", 0, 100, 1, 20, "", "Fad"},
                  {16, "", 0, 250, 0, 0, "Euro  :  33,56", ""}});
}

void TestSaleWhole::backToSaleFromTheChangeDialogThenVatFree()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "150", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();

    // Two cash payments, the second one too large; the clerk goes back from the change dialog.
    ModalHandler h;
    typeInto(s.w.edtModtaget, "100");
    h.arm(clickLater("Kontant [&1]"));
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(s.w.edtModtaget->value(), 50.0);
    typeInto(s.w.edtModtaget, "60");
    h.armSequence({clickLater("Kontant [&1]"), clickLater("Tilbage til Salg")});
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QVERIFY(s.w.isVisible());
    QVERIFY(f.store.state.BonStartet);
    QCOMPARE(f.rows("Select * From BonTrans").size(), 0);
    QCOMPARE(f.mem->jobs.size(), 0);
    QCOMPARE(s.w.edtTilbage->value(), 10.0);
    // The 60 are booked: back in the sale they are no longer in the field to be booked again.
    QVERIFY(s.w.edtModtaget->text().isEmpty());
    QCOMPARE(f.rows("Select * From BonDetail Where Art=16").size(), 2);

    // Enter books nothing new: the change dialog again, where the sale is made VAT-free.
    QString typeShown;
    h.armSequence({[&](QWidget *w) {
        static_cast<TfrmBetvej *>(w)->btnMomsEksp->click(); // does not close
        typeShown = s.w.lbleksptyp2->text();
        clickLater("Kontant [&1]")(w);
    }});
    s.settle();
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(typeShown, QString("Momsfri Ekspedition"));
    QVERIFY(!s.w.isVisible());
    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""},
                  {0, "4711", 0, 150, 1, 0, "", "Krus"},
                  {16, "", 0, 100, 0, 0, "Kontant", ""},
                  {16, "", 0, 60, 0, 0, "Kontant", ""},
                  {20, "", 0, 10, 0, 0, "Kontant", ""}},
                 1);
    QCOMPARE(f.mem->jobs.size(), 2);
    const QList<ReceiptLine> lines = {item("4711", "Krus", 1, 150), pay(16, "Kontant", 100), pay(16, "Kontant", 60),
                                      pay(20, "Kontant", 10)};
    QCOMPARE(f.mem->jobs[0].bytes, receiptBytes(f, bonnr, 0, lines, 150, SaleModes::Momsfri, false));
}

void TestSaleWhole::zeroTotalNeedsConfirmation()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "50", "1");
    s.line("4711", "Krus retur", "50", "-1");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    QCOMPARE(s.w.edtModtaget->value(), 0.0);
    ModalHandler h;
    QString caption, text;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        text = dialogText(w);
        clickLater("Fortryd")(w);
    });
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(caption, QString("Nul i Total"));
    QVERIFY(text.contains("Bontotal er kr. 0.00 er dette korrekt?"));
    QVERIFY(s.w.isVisible());
    QCOMPARE(f.rows("Select * From BonTrans").size(), 0);

    h.arm(clickLater("Godkend"));
    s.settle();
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QVERIFY(!s.w.isVisible());
    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""},
                  {0, "4711", 0, 50, 1, 10, "", "Krus"},
                  {0, "4711", 0, -50, -1, -10, "", "Krus retur"}});
    QCOMPARE(f.mem->jobs.size(), 2);
}

void TestSaleWhole::returnIsPaidBack()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus retur", "49,95", "-2");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    QCOMPARE(s.w.edtModtaget->value(), -99.9);
    ModalHandler h;
    QString caption, retur;
    h.arm([&](QWidget *w) {
        retur = static_cast<TfrmBetvej *>(w)->labRetur->text();
        clickLater("Kontant [&1]", &caption)(w);
    });
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(caption, QString("Valg af Returvej"));
    QCOMPARE(retur, QString("99,90"));
    QVERIFY(!s.w.isVisible());
    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""},
                  {0, "4711", 0, -99.9, -2, -99.9 * 25 / 125, "", "Krus retur"},
                  {20, "", 0, 99.9, 0, 0, "Kontant", ""}});
}

void TestSaleWhole::exactPaymentOfAnInexactTotal_data()
{
    // Line totals whose double lies just above or just below the amount shown, and totals
    // of half an øre (a fractional quantity) shown rounded: paying what is shown is exact.
    QTest::addColumn<QString>("pris");
    QTest::addColumn<QString>("antal");
    QTest::addColumn<double>("total");
    QTest::newRow("3 x 49,95 lies above 149,85") << "49,95" << "3" << 149.85;
    QTest::newRow("3 x 19,95 lies below 59,85") << "19,95" << "3" << 59.85;
    QTest::newRow("2,5 x 19,99 is 49,975") << "19,99" << "2,5" << 49.98;
    QTest::newRow("1,5 x 9,99 is 14,985") << "9,99" << "1,5" << 14.99;
    QTest::newRow("0,5 x 12,25 is 6,125") << "12,25" << "0,5" << 6.13;
}

void TestSaleWhole::exactPaymentOfAnInexactTotal()
{
    QFETCH(QString, pris);
    QFETCH(QString, antal);
    QFETCH(double, total);
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", pris, antal);
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    QCOMPARE(s.w.edtModtaget->value(), total);
    // Only the payment dialog: no change dialog for 0,00, and the sale is finished.
    ModalHandler h;
    QStringList captions;
    h.armSequence({[&](QWidget *w) {
                       captions << w->windowTitle();
                       clickLater("Kontant [&1]")(w);
                   },
                   [&](QWidget *w) {
                       captions << w->windowTitle();
                       clickLater("Kontant [&1]")(w);
                   }},
                  1500);
    pressEnter(s.w.edtModtaget);
    QTest::qWait(300);
    QCOMPARE(captions, QStringList{"Valg af Betalingsvej"});
    QVERIFY(!s.w.isVisible());
    QCOMPARE(s.w.result(), 1);
    const auto trans = f.rows("Select * From BonTrans Order By ID");
    QCOMPARE(trans.size(), 3);
    QCOMPARE(trans[2]["ART"].toInt(), 16);
    QCOMPARE(trans[2]["SALGSPRIS"].toDouble(), total);
    QCOMPARE(trans[0]["BONNR"].toInt(), bonnr);
}

void TestSaleWhole::copyRules_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("udskrivDobbelt");
    QTest::addColumn<int>("vGavekort");
    QTest::addColumn<int>("vTilgodeseddel");
    QTest::addColumn<bool>("copy");
    QTest::newRow("cash") << "Kontant [&1]" << false << 1 << 1 << false;
    QTest::newRow("cash, UdskrivDobbeltBon") << "Kontant [&1]" << true << 0 << 0 << true;
    QTest::newRow("gift card, setting 0") << "Gavekort [&3]" << false << 0 << 1 << false;
    QTest::newRow("voucher, setting 1") << "Tilgodeseddel [&2]" << false << 0 << 1 << true;
    QTest::newRow("voucher, setting 0") << "Tilgodeseddel [&2]" << false << 1 << 0 << false;
}

void TestSaleWhole::copyRules()
{
    QFETCH(QString, method);
    QFETCH(bool, udskrivDobbelt);
    QFETCH(int, vGavekort);
    QFETCH(int, vTilgodeseddel);
    QFETCH(bool, copy);
    SaleFixture f;
    f.ctx.settings.UdskrivDobbeltBon = udskrivDobbelt;
    f.ctx.options.DobbeltbonVGavekort = vGavekort;
    f.ctx.options.DobbeltbonVTilgodeseddel = vTilgodeseddel;
    Screen s(f);
    s.line("4711", "Krus", "50", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    ModalHandler h;
    QList<ModalHandler::Fn> answers{clickLater(method)};
    if (!method.startsWith("Kontant"))
        answers << [](QWidget *w) {
            typeInto(static_cast<TfrmGetVariants *>(w)->edVarName, "77");
            clickLater("Godkend")(w);
        };
    h.armSequence(answers);
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QVERIFY(!s.w.isVisible());
    QStringList titles;
    for (const auto &j : f.mem->jobs)
        titles << j.title;
    QStringList want{ReceiptLayout::Title(0, bonnr), kDrawer};
    if (copy)
        want << ReceiptLayout::Title(1, bonnr);
    QCOMPARE(titles, want);
}

void TestSaleWhole::failedRegistrationIsRetriedWithoutPrintingAgain()
{
    // The second BONTRANS insert (the first item row) fails once.
    SaleFixture f([](const QString &path) { installFailingInsert(path, "BONTRANS", 2); });
    Screen s(f);
    s.line("4711", "Krus", "50", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    ModalHandler h;
    h.arm(clickLater("Kontant [&1]"));
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(f.storeMessages, QStringList{"Fejl i registrering af bon"});
    QVERIFY(s.w.isVisible()); // paid and printed, but not registered: the screen stays
    QCOMPARE(f.rows("Select * From BonTrans").size(), 0);
    QCOMPARE(f.rows("Select * From BonDetail").size(), 2);
    QCOMPARE(f.mem->jobs.size(), 2);

    s.settle();
    pressEnter(s.w.edtModtaget); // tries again
    QVERIFY(!s.w.isVisible());
    QCOMPARE(s.w.result(), 1);
    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""}, {0, "4711", 0, 50, 1, 10, "", "Krus"}, {16, "", 0, 50, 0, 0, "Kontant", ""}});
    QCOMPARE(f.mem->jobs.size(), 2); // neither printed nor the drawer opened again
}

void TestSaleWhole::printerFaultDoesNotLoseTheSale()
{
    SaleFixture f;
    Screen s(f);
    s.line("4711", "Krus", "50", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    f.mem->failWith = "Printeren svarer ikke";
    ModalHandler h;
    QString printMsg, drawerMsg;
    h.armSequence({clickLater("Kontant [&1]"), clicking("OK", &printMsg), clicking("OK", &drawerMsg)});
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QVERIFY(printMsg.contains("Printeren svarer ikke"));
    QCOMPARE(drawerMsg, QString("Fejl under åbning af printer. Kontroller opsætning !"));
    QVERIFY(!s.w.isVisible());
    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""}, {0, "4711", 0, 50, 1, 10, "", "Krus"}, {16, "", 0, 50, 0, 0, "Kontant", ""}});
}

void TestSaleWhole::pointPaymentMustCoverTheRemainder()
{
    SaleFixture f;
    f.ctx.settings.BenytDKKOffline = true;
    f.ctx.TerminalMode = 1;
    Screen s(f);
    // The Point terminal of a later issue plugs in here; this one approves what it is given.
    QList<Money> asked;
    s.w.hooks.PointAaben = [] { return true; };
    s.w.hooks.RunPointBet = [&](Money belob, int timeout, int bonnr) {
        asked << belob;
        PointOutcome o;
        o.DKOK = true;
        o.OvfBelob = belob;
        o.KreditKortNr = "4571 1234 5678 9012";
        o.KreditkortNrType = "DANKORT";
        o.OpdBetVej = "DANKORT 4571XXXXXXXX9012";
        Q_UNUSED(timeout);
        Q_UNUSED(bonnr);
        return o;
    };
    s.line("4711", "Krus", "150", "1");
    const int bonnr = f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    typeInto(s.w.edtModtaget, "100");
    ModalHandler h;
    QString l1, l2;
    h.armSequence({clickLater("Terminal [&T]"), [&](QWidget *w) {
                       l1 = w->findChild<QLabel *>("lLinie1")->text();
                       l2 = w->findChild<QLabel *>("lLinie2")->text();
                       clickLater("OK")(w);
                   }});
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(l1, QString("Point transaktion !"));
    QCOMPARE(l2, QString("En transaktion på skal altid være på hele restbeløbet (150,00)"));
    QVERIFY(asked.isEmpty());
    QCOMPARE(s.w.edtModtaget->value(), 150.0);

    h.arm(clickLater("Terminal [&T]"));
    s.settle();
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(asked, QList<Money>{kr(150)});
    QVERIFY(!s.w.isVisible());
    QVERIFY(f.store.state.KortBetalt);
    compareTrans(f, bonnr,
                 {{99, "", 0, 0, 0, 0, "", ""},
                  {0, "4711", 0, 150, 1, 30, "", "Krus"},
                  {16, "DANKORT 457", 0, 150, 0, 0, "Kort : 4571XXXXXXXXXXXX,DANKORT", ""}});
}

void TestSaleWhole::pointRefusals_data()
{
    QTest::addColumn<int>("ekspFuldfort");
    QTest::addColumn<bool>("afbrudt");
    QTest::addColumn<bool>("afvist");
    QTest::addColumn<QString>("linie1"); // empty: no message
    QTest::addColumn<QString>("linie2");
    QTest::newRow("abandoned") << 1 << false << false << "" << "";
    QTest::newRow("SLET ALT") << 2 << false << false << "Transaktionen ikke gennemført.!" << "Kunden har trykket SLET ALT !";
    QTest::newRow("signature") << 3 << false << false << "Transaktion ikke gennemført !" << "Sigantur afvist !";
    QTest::newRow("error 255") << 255 << false << false << "Transaktion ikke gennemført !" << "Terminalfejl 17";
    QTest::newRow("interrupted") << 0 << true << false << "Transaktion ikke gennemført !" << "Terminalfejl 17";
    QTest::newRow("declined") << 0 << false << true << "Transaktion ikke gennemført !" << "Terminalfejl 17";
}

void TestSaleWhole::pointRefusals()
{
    QFETCH(int, ekspFuldfort);
    QFETCH(bool, afbrudt);
    QFETCH(bool, afvist);
    QFETCH(QString, linie1);
    QFETCH(QString, linie2);
    SaleFixture f;
    f.ctx.settings.BenytDKKOffline = true;
    f.ctx.TerminalMode = 1;
    Screen s(f);
    s.w.hooks.PointAaben = [] { return true; };
    s.w.hooks.RunPointBet = [&](Money belob, int, int) {
        PointOutcome o;
        o.DKAfbrudt = afbrudt;
        o.DKAfvist = afvist;
        o.EkspFuldfort = ekspFuldfort;
        o.OvfBelob = belob;
        o.FejlTekst = "Terminalfejl 17";
        return o;
    };
    s.line("4711", "Krus", "150", "1");
    pressEnter(s.w.edtVarenr);
    s.settle();
    ModalHandler h;
    QString l1, l2;
    QList<ModalHandler::Fn> answers{clickLater("Terminal [&T]")};
    if (!linie1.isEmpty())
        answers << [&](QWidget *w) {
            l1 = w->findChild<QLabel *>("lLinie1")->text();
            l2 = w->findChild<QLabel *>("lLinie2")->text();
            clickLater("OK")(w);
        };
    h.armSequence(answers);
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());
    QCOMPARE(l1, linie1);
    QCOMPARE(l2, linie2);
    // Nothing paid: the sale stays open for another payment.
    QVERIFY(s.w.isVisible());
    QVERIFY(!f.store.state.KortBetalt);
    QCOMPARE(f.rows("Select * From BonDetail Where Art=16").size(), 0);
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edtModtaget));
}

QTEST_MAIN(TestSaleWhole)
#include "test_salewhole.moc"
