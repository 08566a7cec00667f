// The gift card sale types of the "Gavekort" menu, driven through the sale screen with the
// hooks the program sets, ending with the exact BONTRANS rows.
#include "gavekort.h"
#include "kroner.h"
#include "salescreen_helpers.h"
#include "ufrmBetvej.h"
#include "ufrmBonDirekte.h"
#include "ufrmInfo.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
// An information window: its caption, heading and lines, then the button.
ModalHandler::Fn readInfo(QStringList &seen, const QString &button = "Fortsæt")
{
    return [&seen, button](QWidget *w) {
        auto *i = qobject_cast<TfrmInfo *>(w);
        QVERIFY2(i, qPrintable("not an information window: " + w->windowTitle()));
        seen << i->windowTitle() << i->pnlOverskrift->text() << i->Memo1->toPlainText().split('\n');
        clickButtonLater(button)(w);
    };
}

struct GiftTill {
    SaleFixture &f;
    Screen s;
    TfrmBonDirekte bon;
    explicit GiftTill(SaleFixture &fx) : f(fx), s((fx.ctx.options.ElektroniskGavekort2 = 1,
                                                  fx.ctx.options.KolvaniElektroniskGavekort = 1, fx)),
                                         bon(fx.ctx)
    {
        s.w.BonDirekte = &bon;
        bon.RandomText = [](int n) { return TilfaeldigTekst(n); };
        Gavekort::Attach(s.w, f.store);
        // The menu follows the hooks and settings when the screen is shown.
        s.w.hide();
        s.w.show();
        s.w.activateWindow();
        QApplication::setActiveWindow(&s.w);
        s.settle();
    }
    // Enter in the price field adds the line at once.
    void amount(const QString &v)
    {
        typeInto(s.w.edtStkPris, v);
        pressEnter(s.w.edtStkPris);
        s.settle();
    }
};

// BONTRANS as "ART|VARENUMMER|KOSTPRIS|SALGSPRIS|ANTAL|BETVEJ|VARETEKST|EKSTRABONTEKST".
QStringList trans(SaleFixture &f)
{
    QStringList out;
    for (const QVariantMap &r : f.rows("Select * From BonTrans Order By ID"))
        out << QStringList{r["ART"].toString(), r["VARENUMMER"].toString(), r["KOSTPRIS"].toString(),
                           r["SALGSPRIS"].toString(), r["ANTAL"].toString(), r["BETVEJ"].toString(),
                           r["VARETEKST"].toString(), r["EKSTRABONTEKST"].toString()}
                   .join('|');
    return out;
}

const QString kCard = QStringLiteral("6300112233445566");
}

class TestGiftCards : public QObject {
    Q_OBJECT
private slots:
    void menuEntriesSetUpTheirSaleTypes_data();
    void menuEntriesSetUpTheirSaleTypes();
    void menuFollowsTheSettings();
    void issueAmountOutsideTheRangeIsQuestioned_data();
    void issueAmountOutsideTheRangeIsQuestioned();
    void kolvaniCardNumberIsChecked();
    void kolvaniCardIssuedWithItsWebshopCode();
    void transferPaysTheAmountOut();
    void issuedCardRemindsOfTheTransfer();
};

void TestGiftCards::menuEntriesSetUpTheirSaleTypes_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("varenr");
    QTest::addColumn<QString>("tekst");
    QTest::addColumn<bool>("tekstAaben");
    QTest::addColumn<QString>("antal");
    QTest::addColumn<QString>("fokus");
    QTest::newRow("issue") << 0 << "UDSTEDELSE AF ELEKTRONISK GAVEKORT" << "EGV Betaling" << "EGV" << true << "1"
                           << "edVaretekst";
    QTest::newRow("transfer") << 1 << "OVERØRER PENGE TIL ELEKTRONISK GAVEKORT" << "EGV Overførsel" << "EGV Overførsel"
                              << false << "-1" << "edtStkPris";
    QTest::newRow("Kolvani") << 2 << "UDSTEDELSE AF KOLVANI ELEKTRONISK GAVEKORT" << "Elektronisk gavekortsbetaling" << ""
                             << true << "1" << "edVaretekst";
}

void TestGiftCards::menuEntriesSetUpTheirSaleTypes()
{
    QFETCH(int, entry);
    QFETCH(QString, type);
    QFETCH(QString, varenr);
    QFETCH(QString, tekst);
    QFETCH(bool, tekstAaben);
    QFETCH(QString, antal);
    QFETCH(QString, fokus);
    SaleFixture f;
    GiftTill t(f);
    TsfrmSalg &w = t.s.w;
    w.debcap->setText("4444");
    QAction *act = QList<QAction *>{w.actUdstedEGV, w.actOverfoerEGV, w.actUdstedKolvaniEGV}[entry];
    QVERIFY(act->isVisible() && act->isEnabled());
    ModalHandler h;
    QStringList warning;
    if (entry == 1) {
        // The transfer warns first; "Afbryd" leaves the sale as it was.
        h.arm(readInfo(warning, "Afbryd"));
        act->trigger();
        QVERIFY(h.done());
        QCOMPARE(w.lbleksptyp2->text(), QString("Normal Ekspedition"));
        QVERIFY(w.edtVarenr->isEnabled());
        QCOMPARE(warning, (QStringList{"OVERFØRSEL TIL ELEKTRONISK GAVEKORT", "OVERFØRSEL TIL ELEKTRONISK GAVEKORT !!",
                                       "HUSK AT MODTAGE BETALING FOR DET ELEKTRONISKE GAVEKORT. ", " ",
                                       "Du er ved, at lave en overførsel til et elektronisk gavekort.",
                                       "Der skal forinden være modtaget betaling for dette elektroniske gavekort ", " ",
                                       "HUSK AT MODTAGE BETALING FOR DET ELEKTRONISKE GAVEKORT. ", " "}));
        h.arm(readInfo(warning));
    }
    act->trigger();
    QVERIFY(h.done());
    t.s.settle();
    QCOMPARE(w.lbleksptyp2->text(), type);
    QCOMPARE(w.lbleksptyp2->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(w.edtVarenr->text(), varenr);
    QCOMPARE(w.edVaretekst->text(), tekst);
    QCOMPARE(w.edVaretekst->isEnabled(), tekstAaben);
    QCOMPARE(w.edtAntal->text(), antal);
    QVERIFY(!w.edtVarenr->isEnabled() && !w.edtAntal->isEnabled() && !w.edtKostPris->isEnabled());
    QCOMPARE(w.edtKostPris->value(), 0.0);
    QCOMPARE(w.edtStkPris->value(), 0.0);
    QVERIFY(w.edtStkPris->isEnabled());
    QCOMPARE(w.debcap->text(), QString());
    QCOMPARE(t.s.focus()->objectName(), fokus);
}

void TestGiftCards::menuFollowsTheSettings()
{
    SaleFixture f;
    Screen s(f);
    Gavekort::Attach(s.w, f.store);
    f.ctx.options.ElektroniskGavekort2 = 0;
    f.ctx.options.KolvaniElektroniskGavekort = 1;
    s.w.hide();
    s.w.show();
    s.settle();
    QVERIFY(!s.w.actUdstedEGV->isVisible() && !s.w.actOverfoerEGV->isVisible());
    QVERIFY(s.w.actUdstedKolvaniEGV->isVisible() && s.w.actUdstedKolvaniEGV->isEnabled());
    QVERIFY(!s.w.actUdstedAlmGavekort->isVisible());
    // Without a mouse: Alt to the menu bar, over to "Gavekort", open it, take its entry.
    for (Qt::Key k : {Qt::Key_Alt, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}) {
        QWidget *to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        QTest::keyClick(to, k);
        s.settle();
    }
    QTRY_COMPARE(s.w.lbleksptyp2->text(), QString("UDSTEDELSE AF KOLVANI ELEKTRONISK GAVEKORT"));
    QCOMPARE(s.focus(), static_cast<QWidget *>(s.w.edVaretekst));
    s.w.hide();
    s.w.show();
    s.settle();
    // Once the receipt has started, and until a payment is taken, the gift card entries rest.
    s.line("4711", "Krus", "49,95", "1");
    QVERIFY(!s.w.actUdstedKolvaniEGV->isEnabled());
    // Offered again once a payment is taken: chosen then, the clerk is told why nothing happens.
    ModalHandler h;
    QString told;
    h.arm([&](QWidget *d) {
        told = dialogText(d);
        QTest::keyClick(d, Qt::Key_Return);
    });
    s.w.hooks.StartGavekortSalg(s.w, int(Ekspeditionstype::UdstedKolvaniElektronisk));
    QVERIFY(h.done());
    QCOMPARE(told, QString("Gavekort kan kun vælges, før den første varelinie er slået ind."));
    QCOMPARE(f.store.state.Type, Ekspeditionstype::Normal);
}

void TestGiftCards::issueAmountOutsideTheRangeIsQuestioned_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("4,99") << "4,99";
    QTest::newRow("10000") << "10000";
}

void TestGiftCards::issueAmountOutsideTheRangeIsQuestioned()
{
    QFETCH(QString, amount);
    SaleFixture f;
    GiftTill t(f);
    t.s.w.actUdstedEGV->trigger();
    t.s.settle();
    pressEnter(t.s.w.edVaretekst);
    t.s.settle();
    QCOMPARE(t.s.focus(), static_cast<QWidget *>(t.s.w.edtStkPris));
    ModalHandler h;
    QString question;
    h.arm([&](QWidget *w) {
        question = w->windowTitle() + ": " + dialogText(w);
        clickButtonLater("Nej")(w);
    });
    t.amount(amount);
    QVERIFY(h.done());
    QVERIFY2(question.startsWith("Spørgsmål: "), qPrintable(question));
    QVERIFY2(question.contains("Elektronisk gavekortsbeløb korrekt?"), qPrintable(question));
    QVERIFY(!t.s.w.LinieGodkendt);
    QCOMPARE(t.s.w.edtStkPris->value(), 0.0);
    QVERIFY(t.s.w.edtStkPris->isEnabled());
    QCOMPARE(t.s.focus(), static_cast<QWidget *>(t.s.w.edtStkPris));
    QCOMPARE(f.rows("Select * From BonDetail").size(), 0);
}

void TestGiftCards::kolvaniCardNumberIsChecked()
{
    SaleFixture f;
    // An earlier receipt of this till issued one card.
    f.store.IndsaetBonTrans(0, 7, "7", QDateTime(QDate(2026, 2, 1), QTime(9, 15, 42)), "0", "", "Elektronisk gavekortsbetaling",
                            Money(), kr(100), 1, Money(), "", "6300999999999999", 0);
    f.dm->trDefault.commit();
    GiftTill t(f);
    TsfrmSalg &w = t.s.w;
    w.actUdstedKolvaniEGV->trigger();
    t.s.settle();
    ModalHandler h;
    QStringList seen;
    const auto scan = [&](const QString &nr) {
        seen.clear();
        h.arm(readInfo(seen));
        typeInto(w.edVaretekst, nr);
        pressEnter(w.edVaretekst);
        QTRY_VERIFY(h.done() || !seen.isEmpty());
        t.s.settle();
    };
    scan("630011223344556"); // 15 of 16
    QCOMPARE(seen, (QStringList{"INFORMATION", "Information vedr. elektronisk gavekort", " ",
                                "Længden af det skannede passer ikke med det opgivne længdeantal i indstillinger ",
                                "Der blev skannet 15 tegn. ", "Der blev forventet 16 tegn. ", " "}));
    QCOMPARE(w.edVaretekst->text(), QString());
    QTRY_COMPARE(t.s.focus(), static_cast<QWidget *>(w.edVaretekst));
    scan("6300999999999999 "); // issued before; the scanner's trailing blank does not make it new
    QCOMPARE(seen, (QStringList{"INFORMATION", "Information vedr. elektronisk gavekort", " ",
                                "Aktuelle gavekortsnummer er allerede udstedt. ", "Der blev skannet 6300999999999999",
                                "Der blev aktiveret 01-02-2026 09:15", " "}));
    QTRY_COMPARE(t.s.focus(), static_cast<QWidget *>(w.edVaretekst));

    // Accepted when the field is left; issued meanwhile (a second till on the same database):
    // adding the line checks again.
    typeInto(w.edVaretekst, kCard + " ");
    pressEnter(w.edVaretekst);
    t.s.settle();
    QCOMPARE(w.edVaretekst->text(), kCard);
    QCOMPARE(t.s.focus(), static_cast<QWidget *>(w.edtStkPris));
    QVERIFY(!QApplication::activeModalWidget());
    f.store.IndsaetBonTrans(0, 8, "7", QDateTime(QDate(2026, 3, 14), QTime(10, 29)), "0", "", "Elektronisk gavekortsbetaling",
                            Money(), kr(50), 1, Money(), "", kCard, 0);
    f.dm->trDefault.commit();
    seen.clear();
    ModalHandler h2;
    h2.arm(readInfo(seen));
    t.amount("100");
    QVERIFY(h2.done());
    QCOMPARE(seen.value(4), "Der blev skannet " + kCard);
    QCOMPARE(f.rows("Select * From BonDetail").size(), 0);
}

void TestGiftCards::kolvaniCardIssuedWithItsWebshopCode()
{
    SaleFixture f;
    f.ctx.options.DobbeltbonVGavekort = 1;
    GiftTill t(f);
    TsfrmSalg &w = t.s.w;
    w.actUdstedKolvaniEGV->trigger();
    t.s.settle();
    typeInto(w.edVaretekst, kCard + " ");
    pressEnter(w.edVaretekst);
    t.s.settle();
    t.amount("250");
    const int bonnr = f.store.state.AktuelBonNr;
    QVERIFY(bonnr > 0);
    QCOMPARE(t.s.focus(), static_cast<QWidget *>(w.edtModtaget));
    QCOMPARE(w.edtModtaget->value(), 250.0);
    QVERIFY(!w.edVaretekst->isEnabled() && !w.edtStkPris->isEnabled());
    ModalHandler h;
    h.arm(clickButtonLater("Kontant [&1]"));
    pressEnter(w.edtModtaget);
    QTRY_VERIFY(!w.isVisible());
    const QStringList rows = trans(f);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], QString("99|Kolvani EGV Overførsel|0|0|0|||"));
    QVERIFY2(rows[1].startsWith("0|Elektronisk gavekortsbetaling|0|250|1||" + kCard + "|"), qPrintable(rows[1]));
    QCOMPARE(rows[2], QString("16||3|250|0|Kontant||"));
    const QString code = rows[1].section('|', 7);
    QVERIFY2(QRegularExpression("^[0-9A-Za-z]{10}$").match(code).hasMatch(), qPrintable(code));
    // The receipt prints the card and the code it stored (no copy: no gift card was taken as payment).
    QCOMPARE(f.mem->jobs.size(), 2);
    QVERIFY(f.mem->jobs[0].bytes.contains(("Password (webshop) " + code).toLatin1()));
    QVERIFY(f.mem->jobs[0].bytes.contains(("Gavekortsnr. " + kCard).toLatin1()));
}

void TestGiftCards::transferPaysTheAmountOut()
{
    SaleFixture f;
    GiftTill t(f);
    TsfrmSalg &w = t.s.w;
    ModalHandler h;
    QStringList seen;
    h.arm(readInfo(seen));
    w.actOverfoerEGV->trigger();
    QVERIFY(h.done());
    t.s.settle();
    t.amount("100");
    QCOMPARE(w.edtBelob->value(), -100.0);
    QCOMPARE(t.s.focus(), static_cast<QWidget *>(w.edtModtaget));
    // The line editor knows none of the card's checks: it does not open on the card's line.
    w.GrBonDetail->setCurrentCell(0, 0);
    QString told;
    h.arm([&](QWidget *d) {
        told = dialogText(d);
        clickButtonLater("OK")(d);
    });
    w.actRetLinie->trigger();
    QVERIFY(h.done());
    QCOMPARE(told, QString("En gavekortslinie kan ikke rettes. Slet linien, og indtast gavekortet igen"));
    t.s.settle();
    w.edtModtaget->setFocus();
    h.arm(clickButtonLater("Kontant [&1]")); // the change dialog pays it out
    pressEnter(w.edtModtaget);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(trans(f), (QStringList{"99|EGV Overførsel|0|0|0|||", "0|EGV Overførsel|0|-100|-1||EGV Overførsel|",
                                    "20||2|100|0|Kontant||"}));
}

void TestGiftCards::issuedCardRemindsOfTheTransfer()
{
    SaleFixture f;
    GiftTill t(f);
    TsfrmSalg &w = t.s.w;
    w.actUdstedEGV->trigger();
    t.s.settle();
    pressEnter(w.edVaretekst);
    t.s.settle();
    t.amount("100");
    ModalHandler h;
    QStringList reminder;
    bool visibleThen = false;
    h.armSequence({clickButtonLater("Kontant [&1]"), [&](QWidget *d) {
                       visibleThen = w.isVisible();
                       readInfo(reminder)(d);
                   }});
    pressEnter(w.edtModtaget);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(h.done());
    QVERIFY(visibleThen);
    QCOMPARE(reminder, (QStringList{"OVERFØRSEL TIL ELEKTRONISK GAVEKORT", "OVERFØRSEL TIL ELEKTRONISK GAVEKORT !!",
                                    "HUSK AT OVERFØRE PENGE TIL DET ELEKTRONISKE GAVEKORT. ", " ",
                                    "Der er nu modtaget betaling for det elektroniske gavekort. ",
                                    "Der skal nu overføres penge til det elektroniske gavekort. ", " ",
                                    "HUSK AT OVERFØRE PENGE TIL DET ELEKTRONISKE GAVEKORT.", " "}));
    QCOMPARE(trans(f), (QStringList{"99|EGV Betaling|0|0|0|||", "0|EGV Betaling|0|100|1||EGV|", "16||1|100|0|Kontant||"}));
}

QTEST_MAIN(TestGiftCards)
#include "test_giftcards.moc"
