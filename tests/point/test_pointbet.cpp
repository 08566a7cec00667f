// The card payment on the Point terminal, through its windows and the driver simulator as a
// separate process: the request byte for byte, the answer loop, receipts, signature, offline
// codes, the terminal's questions and menus, cancelling and the forced abort.
#include "../sales/salescreen_helpers.h"
#include "kroner.h"
#include "UPointBet.h"
#include "UPointHandler.h"
#include "UPointMenu.h"
#include "pointpayment.h"
#include "pointrecovery.h"
#include "pointsim.h"
#include "ufrmBekreft2.h"
#include "ufrmBekreftUnderskrift.h"
#include "ufrmBonDirekte.h"
#include "ufrmIndtastAutKode.h"
#include "ufrmInfo.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

const QByteArray kCard = "4571 1234 5678 9012,1";

QByteArray padded(const QByteArray &b, int n, char c = ' ') { return b + QByteArray(qMax<qsizetype>(0, n - b.size()), c); }

// The steps of a driver that reports the card, hands over a receipt and answers `answer`.
QByteArray saleSteps(const QByteArray &answer, const QByteArray &beforeAnswer = {})
{
    return "[Sale.p]\n"
           "display 1 AFVENTER KORT\n"
           "write 120 " + padded(kCard, 40).replace(' ', "\\x20") + "\n"
           "wait 160 1 5000\n"
           "snapshot carddata\n"
           "line $result          KVITTERING\n"
           "line $result BELOEB DKK $amount\n"
           "line $result\n"
           "line $result Bon $bonnr\n"
           "display 1 VENT (ARBEJDER)\n"
           + beforeAnswer + "answer " + answer + "\n";
}

// Answers the windows that open over a payment, one function each, in order; the payment
// dialog itself, active again between them, is never one of them.
class OverPayment {
public:
    OverPayment(QWidget *payment, QList<ModalHandler::Fn> fns) : m_payment(payment), m_fns(std::move(fns))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(20);
    }
    bool done() const { return m_fns.isEmpty(); }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_payment) {
            m_last = nullptr;
            return;
        }
        if (w == m_last || m_fns.isEmpty())
            return;
        m_last = w;
        m_fns.takeFirst()(w);
        if (QTest::currentTestFailed() && w->isVisible())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(0);
    }
    QWidget *m_payment;
    QList<ModalHandler::Fn> m_fns;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

struct PayFixture {
    SaleFixture f;
    PointSim sim;
    TfrmBonDirekte bon{f.ctx};
    std::unique_ptr<TfrmPointHandler2> h;
    QByteArray start; // KOMM2.P before the payment

    explicit PayFixture(const QByteArray &scenario)
    {
        if (!sim.start("[driver]\nterminal = 1\n" + scenario))
            qFatal("the Point simulator did not start (%s)", qPrintable(PointSim::program()));
        f.ctx.KolvaniOffLineIni.writeString("POINT", "Mappe", sim.folder());
        f.ctx.KolvaniOffLineIni.writeInteger("POINT", "VenteTid", 2);
        h = std::make_unique<TfrmPointHandler2>(f.ctx, &bon);
        h->PointAaben = h->PointAabenFUnc();
        start = sim.komm();
    }

    // One payment through the dialog: `act` runs once it shows (by default Enter on
    // "Overfør til Terminal [&T]"); `dialogs` answer the windows that open on the way.
    std::unique_ptr<TfrmPointBet> pay(double amount, int bonnr, QList<ModalHandler::Fn> dialogs = {},
                                      std::function<void(TfrmPointBet &)> act = {})
    {
        auto dlg = std::make_unique<TfrmPointBet>(f.ctx, *h);
        dlg->OvfBelob = kr(amount);
        dlg->lTimeOut = 90;
        dlg->BonNr = bonnr;
        TfrmPointBet *d = dlg.get();
        OverPayment over(d, dialogs);
        QTimer::singleShot(0, d, [&, d] {
            if (act)
                act(*d);
            else
                QTest::keyClick(d->btnOverfor, Qt::Key_Return);
        });
        // A hung payment fails the test instead of hanging it.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, d, [d] {
            qWarning("payment did not end");
            d->DKAfbrudt = true;
        });
        guard.start(30000);
        dlg->exec();
        handled = over.done();
        return dlg;
    }
    bool handled = false;

    // The request image the till must have written for a payment.
    QByteArray request(double amount, int bonnr, const QByteArray &pin, const QByteArray &mode,
                       const QByteArray &offline = QByteArray(6, '\xA5')) const
    {
        QByteArray w = start;
        auto put = [&](int pos, const QByteArray &b) { w.replace(pos, b.size(), b); };
        const QByteArray fill1(1, '\xA5');
        put(23, QByteArray(20, '\xA5'));
        put(415, QByteArray(20, '\xA5'));
        put(43, fill1);
        put(44, fill1);
        put(118, "0");
        put(119, "2");
        put(120, QByteArray(40, '\xA5'));
        put(160, fill1);
        put(161, "2");
        put(163, "00");
        put(165, QByteArray(20, '0'));
        put(185, fill1);
        put(186, "000");
        put(189, QByteArray(210, '\xA5'));
        put(399, "000000");
        put(405, "0000000000");
        put(474, fill1);
        put(46, PointPayment::amountField(kr(amount)));
        put(66, padded(amount < 0 ? "FLX_TRANS_REFUND" : "FLX_TRANS_PURCHASE", 20));
        put(86, pin);
        put(87, mode);
        put(88, padded("208", 10));
        put(98, padded(QByteArray::number(bonnr), 20));
        put(162, "1");
        const QByteArray d15 = QByteArray::number(bonnr).rightJustified(15, '0');
        put(438, d15);
        put(453, d15);
        put(468, offline);
        put(3, padded("Sale.p", 20));
        return w;
    }
    QList<PointJournalEntry> snapshots(const QString &name) const
    {
        QList<PointJournalEntry> out;
        for (const PointJournalEntry &e : sim.journal())
            if (e.kind == QLatin1String("SNAPSHOT") && e.name == name)
                out << e;
        return out;
    }
    QList<QByteArray> pointLogJobs() const
    {
        QList<QByteArray> out;
        for (const auto &j : f.mem->jobs)
            if (j.title == QLatin1String("Kolvani. Point log"))
                out << j.bytes;
        return out;
    }
};

ModalHandler::Fn clickingInfo(const QString &button, QString *text = nullptr)
{
    return [button, text](QWidget *w) {
        if (auto *i = qobject_cast<TfrmInfo *>(w); i && text)
            *text = w->windowTitle() + "|" + i->pnlOverskrift->text() + "|" + i->Memo1->toPlainText();
        QVERIFY2(clickButton(w, button), qPrintable(w->objectName() + ": no " + button));
    };
}
}

class TestPointBet : public QObject {
    Q_OBJECT
private slots:
    void requestFields();
    void cardData_data();
    void cardData();
    void menuWithinBounds();
    void pinPurchaseThroughTheSaleScreen();
    void outcomes_data();
    void outcomes();
    void offlineCode_data();
    void offlineCode();
    void signature_data();
    void signature();
    void questionsAndMenus_data();
    void questionsAndMenus();
    void cancelAndForcedAbort();
    void unreadableReceiptIsBounded();
    void driverGoneMidPayment();
    void driverFaults_data();
    void driverFaults();
    void demoTerminal();
};

void TestPointBet::requestFields()
{
    using namespace PointPayment;
    QCOMPARE(amountField(kr(1234.50)), QByteArray("00000000000000123450"));
    QCOMPARE(amountField(kr(-0.5)), QByteArray("00000000000000000050"));
    QCOMPARE(amountField(kr(19.99)), QByteArray("00000000000000001999"));
    // The amount the double stands for, to the nearest øre (x 100 in doubles gave 267).
    QCOMPARE(amountField(kr(2.675)), QByteArray("00000000000000000268"));
    QCOMPARE(transType(kr(-0.5)), QByteArray("FLX_TRANS_REFUND"));
    QCOMPARE(transType(kr(10)), QByteArray("FLX_TRANS_PURCHASE"));
    QCOMPARE(transType(Money()), QByteArray("FLX_TRANS_PURCHASE"));
    QCOMPARE(pinFlag(false) + verifyMode(false, false), QByteArray("10"));
    QCOMPARE(pinFlag(true) + verifyMode(true, false), QByteArray("01"));
    QCOMPARE(pinFlag(true) + verifyMode(true, true), QByteArray("02"));
    QCOMPARE(currencyCode(0) + currencyCode(1) + currencyCode(2) + currencyCode(3) + currencyCode(9),
             QByteArray("208978752578208"));
    QCOMPARE(offlineCodeField("AB12"), QByteArray("AB12\xA5\xA5"));
    QCOMPARE(offlineCodeField("  "), QByteArray(6, ' '));
    QCOMPARE(offlineCodeField("1234567"), QByteArray("123456"));
    QCOMPARE(menuAnswerField(2), QByteArray("2  "));
    QCOMPARE(menuAnswerField(-2), QByteArray("-2 "));
    QCOMPARE(menuAnswerField(10), QByteArray("10 "));
    QCOMPARE(questionAnswerField(true) + questionAnswerField(false), QByteArray("  1 -1"));
}

void TestPointBet::cardData_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("nr");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    // A card number sent whole keeps only its first six and last four digits.
    QTest::newRow("number,1") << "4571 1234 5678 9012,1  " << "4571 12XX XXXX 9012" << "001" << "4571 12XX XXXX 9012,1";
    QTest::newRow("no comma") << "  4571123456789012 " << "457112XXXXXX9012" << "???" << "457112XXXXXX9012";
    QTest::newRow("masked already") << "4571 XXXX XXXX 9012,1" << "4571 XXXX XXXX 9012" << "001" << "4571 XXXX XXXX 9012,1";
    QTest::newRow("19 digits, dashes") << "6703-1234-5678-9012-345,5" << "6703-12XX-XXXX-XXX2-345" << "005"
                                       << "6703-12XX-XXXX-XXX2-345,5";
    QTest::newRow("empty type") << "4571," << "4571" << "000" << "4571,";
    QTest::newRow("long type") << "4571, VISA " << "4571" << "VISA" << "4571, VISA";
    // From "TYPE:" up to the last eleven characters goes.
    // From "TYPE:" on, Length - 11 characters go (never more than there are).
    QTest::newRow("TYPE: inside") << "4571 TYPE:DANKORT XX,0012345" << "4571 012345" << "???" << "4571 012345";
    QTest::newRow("TYPE: first") << "TYPE:ABCDEFGH 1234,56789" << " 1234" << "56789" << " 1234,56789";
    QTest::newRow("TYPE: near the end") << "1234567890,1TYPE:" << "1234567890" << "001" << "1234567890,1";
    QTest::newRow("short with TYPE:") << "TYPE:" << "TYPE:" << "???" << "TYPE:";
    QTest::newRow("empty") << "" << "" << "???" << "";
    QTest::newRow("longer than 75") << QString(80, 'x') << QString(80, 'x') << "???" << QString(75, 'x');
}

void TestPointBet::cardData()
{
    QFETCH(QString, data);
    const PointCardData d = PointPayment::TolkKortData(data);
    QTEST(d.KreditKortNr, "nr");
    QTEST(d.KreditkortNrType, "type");
    QTEST(d.OpdBetVej, "text");
}

void TestPointBet::menuWithinBounds()
{
    // Offsets 185.. as the driver may leave them: counts and numbers that are no numbers or
    // too big never lead past the ten lines.
    QByteArray b(230, '\xA5');
    b.replace(189 - 185, 210, QByteArray(210, ' '));
    auto put = [&](int pos, const QByteArray &v) { b.replace(pos - 185, v.size(), v); };
    put(186, "999");
    put(189, padded("Ja tak", 21) + padded("Nej", 21));
    put(402, "abc");
    put(405, "9999999999");
    PointMenuRequest m = PointPayment::parseMenu(b);
    QCOMPARE(m.lineCount, 999);
    QCOMPARE(m.lines.size(), 10);
    QCOMPARE(m.lines.value(0), QString("Ja tak"));
    QCOMPARE(m.lines.value(1), QString("Nej"));
    QCOMPARE(m.suggestion, 1);
    QCOMPARE(m.timeOutMs, 2147483647);
    put(186, "x1 ");
    put(405, "12ab567890");
    m = PointPayment::parseMenu(b.left(5)); // a short read
    QCOMPARE(m.lines.size(), 10);
    QCOMPARE(m.timeOutMs, 120000);
    m = PointPayment::parseMenu(b);
    QCOMPARE(m.lineCount, 0);
    QCOMPARE(m.timeOutMs, 120000);

    TfrmPointMenu menu;
    menu.lMenuLinieAntal = 999;
    menu.lMenuLinier = m.lines;
    menu.lMenuSugg = 42;
    menu.lMenuTimeOut = 60000;
    QTimer::singleShot(0, &menu, [&] {
        auto guard = qScopeGuard([&] {
            if (menu.isVisible())
                menu.done(0);
        });
        QCOMPARE(menu.knapper[9]->text(), QString("[&0] "));
        QVERIFY(menu.knapper[9]->isEnabled());
        QTest::keyClick(&menu, Qt::Key_0);
    });
    menu.exec();
    QCOMPARE(menu.ReturValg, 10);
}

void TestPointBet::pinPurchaseThroughTheSaleScreen()
{
    PayFixture p(saleSteps("0", "write 43 1\nwait 43 \\xA5 5000\nwait 119 1 5000\n"));
    p.f.ctx.settings.BenytDKKOffline = true;
    p.f.ctx.TerminalMode = 1;
    Screen s(p.f);
    s.w.hooks.PointAaben = [&] { return p.h->PointAaben; };
    s.w.hooks.RunPointBet = [&](Money belob, int timeout, int bonnr) {
        return RunPointBet(p.f.ctx, *p.h, &s.w, belob, timeout, bonnr, false);
    };
    QByteArray markAtBooking;
    s.w.hooks.PointBetalingBogfoert = [&] {
        markAtBooking = p.sim.komm().mid(162, 1);
        p.h->BetalingBogfoert();
    };
    s.line("4711", "Krus", "150", "1");
    const int bonnr = p.f.store.state.AktuelBonNr;
    pressEnter(s.w.edtVarenr);
    s.settle();
    ModalHandler h;
    h.armSequence({[](QWidget *w) { QTimer::singleShot(0, w, [w] { QVERIFY(clickButton(w, "Terminal [&T]")); }); },
                   [](QWidget *w) {
                       auto *d = qobject_cast<TfrmPointBet *>(w);
                       QVERIFY(d);
                       QCOMPARE(d->edBelob->text(), QString("150,00"));
                       QCOMPARE(d->btnPIN->text(), QString("PIN kode godkendelse [F5]"));
                       // The keypad's Enter on the focused button starts the transfer.
                       QTimer::singleShot(0, d, [d] { QTest::keyClick(d->btnOverfor, Qt::Key_Enter, Qt::KeypadModifier); });
                   }},
                  20000);
    pressEnter(s.w.edtModtaget);
    QVERIFY(h.done());

    const auto req = p.sim.requests();
    QCOMPARE(req.size(), 1);
    const QByteArray want = p.request(150, bonnr, "1", "0");
    QCOMPARE(req[0].image, want);
    // The card data is acknowledged once, with the twenty zeros.
    const auto card = p.snapshots("carddata");
    QCOMPARE(card.size(), 1);
    QCOMPARE(card[0].image.mid(160, 1), QByteArray("1"));
    QCOMPARE(card[0].image.mid(165, 20), QByteArray(20, '0'));
    const QByteArray after = p.sim.komm();
    // Marked until the payment line was committed, and only then cleared.
    QCOMPARE(markAtBooking, QByteArray("1"));
    QCOMPARE(after.mid(162, 1), QByteArray("0"));
    QCOMPARE(after.mid(119, 1), QByteArray("1")); // no signature asked: accepted
    QCOMPARE(after.mid(118, 1), QByteArray("0"));
    QCOMPARE(after.mid(43, 1), QByteArray("\xA5"));
    QCOMPARE(after.mid(437, 1), QByteArray("1"));

    // The card receipt was printed once, logged and kept per receipt; the result file is gone.
    const auto jobs = p.pointLogJobs();
    QCOMPARE(jobs.size(), 1);
    QVERIFY(jobs[0].contains("BELOEB DKK 150,00"));
    QVERIFY(jobs[0].contains("Bon " + QByteArray::number(bonnr)));
    const QString d15 = QString::number(bonnr).rightJustified(15, '0');
    QVERIFY(!QFile::exists(p.sim.folder() + "Sale." + d15));
    QVERIFY(p.sim.readFile("LOg/DKLog.Log").startsWith("Transaktion til OFFLINE bonnr: " + QByteArray::number(bonnr) + "\r\n"));
    QCOMPARE(p.sim.readFile(QString("LOg/Offline bonner/P%1.Bon").arg(bonnr)),
             QByteArray("         KVITTERING\r\nBELOEB DKK 150,00\r\n\r\nBon ") + QByteArray::number(bonnr) + "\r\n");

    // The payment line as the sale screen writes it, and the sale finished.
    QVERIFY(!s.w.isVisible());
    const auto rows = p.f.rows("Select * From BonTrans Where ART = 16");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["BETVEJ"].toString(), QString("Kort : 4571XXXXXXXXXXXX,001"));
    QCOMPARE(rows[0]["VARENUMMER"].toString(), QString("4571 12XX X"));
    QCOMPARE(rows[0]["SALGSPRIS"].toDouble(), 150.0);
}

void TestPointBet::outcomes_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<bool>("dkok");
    QTest::addColumn<int>("fuldfort");
    QTest::addColumn<QString>("fejl");
    QTest::addColumn<bool>("explained"); // the driver's explanation window was shown
    QTest::addColumn<int>("printed");
    QTest::addColumn<bool>("unknown"); // the clerk is told the card may be charged
    QTest::addColumn<QByteArray>("mark"); // offset 162 after the dialog, before any booking
    // Approved: the mark stays until the sale screen has committed the payment line.
    QTest::newRow("refund") << -50.0 << saleSteps("0") << true << 0 << "" << false << 0 << false << QByteArray("1");
    QTest::newRow("declined") << 120.0 << saleSteps("1", "display 2 AFVIST AF KORTUDSTEDER\nsleep 400\n") << true << 255
                              << "AFVIST AF KORTUDSTEDER" << false << 1 << false << QByteArray("0");
    QTest::newRow("driver error before approval")
        << 120.0 << QByteArray("[Sale.p]\ndisplay 1 AFVENTER KORT\nextended 65537\nanswer 7\n") << true << 255 << ""
        << true << 0 << false << QByteArray("0");
    // After the customer approved, an error or a lost answer leaves the card perhaps charged.
    QTest::newRow("driver error after approval") << 120.0 << saleSteps("5", "extended 65539\n") << true << 255 << ""
                                                 << true << 1 << true << QByteArray("1");
    QTest::newRow("undeliverable") << 120.0 << saleSteps("2147483647") << true << 255 << "" << true << 1 << true
                                   << QByteArray("1");
}

void TestPointBet::outcomes()
{
    QFETCH(double, amount);
    QFETCH(QByteArray, steps);
    QFETCH(bool, explained);
    PayFixture p(steps);
    QString info, told;
    QList<ModalHandler::Fn> dialogs;
    if (explained)
        dialogs << clickingInfo("Fortsæt", &info);
    QFETCH(bool, unknown);
    const bool lost = unknown;
    if (lost)
        dialogs << clickingInfo("Fortsæt", &told);
    auto d = p.pay(amount, 77, dialogs);
    QVERIFY(p.handled);
    QTEST(d->DKOK, "dkok");
    QTEST(d->EkspFuldfort, "fuldfort");
    QVERIFY(!d->DKAfbrudt);
    QTEST(d->FejlTekst, "fejl");
    QTEST(int(p.pointLogJobs().size()), "printed");
    const auto req = p.sim.requests();
    QCOMPARE(req.size(), 1);
    QCOMPARE(req[0].image, p.request(amount, 77, amount < 0 ? "0" : "1", amount < 0 ? "1" : "0"));
    QTEST(p.sim.komm().mid(162, 1), "mark");
    QCOMPARE(d->outcome().Ukendt, lost);
    if (lost) {
        QVERIFY2(told.startsWith("KORTBETALING IKKE AFSLUTTET|KORTBETALINGEN ER MÅSKE GENNEMFØRT !|"), qPrintable(told));
        QVERIFY2(told.contains(QTest::currentDataTag() == QByteArray("undeliverable")
                                   ? "Terminalen afsluttede kortbetalingen på bon 77, men svaret kom ikke frem."
                                   : "Point driveren meldte en fejl, efter at kunden havde godkendt kortbetalingen på bon 77."),
                 qPrintable(told));
        QVERIFY(told.contains("Kortet KAN være trukket"));
    }
    if (explained) {
        QVERIFY2(info.startsWith("POINT TERMINAL|Problemer med lukning af Point Terminal|"), qPrintable(info));
        QVERIFY(info.contains(" Retur værdi: "));
    }
    if (d->EkspFuldfort == 0) {
        QCOMPARE(d->KreditKortNr, QString("4571 12XX XXXX 9012"));
        QCOMPARE(d->KreditkortNrType, QString("001"));
        QCOMPARE(d->outcome().OvfBelob, kr(amount));
        // Answer 0 without a receipt-ready signal: read and logged, not printed, no .Bon file.
        QVERIFY(p.sim.readFile("LOg/DKLog.Log").contains("BELOEB DKK -50,00"));
        QVERIFY(!QFile::exists(p.sim.folder() + "LOg/Offline bonner/P77.Bon"));
    }
}

void TestPointBet::driverFaults_data()
{
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<bool>("cancel");    // the clerk presses "Afbryd kommunikation" meanwhile
    QTest::addColumn<int>("fuldfort");
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<QByteArray>("logged"); // the last receipt line in DKLog.Log, if any
    const QByteArray card = "write 120 " + padded(kCard, 40).replace(' ', "\\x20") + "\n";
    QTest::newRow("dies mid-payment") << "[Sale.p]\ndisplay 1 VENT (ARBEJDER)\n" + card + "die\n" << false << 1 << true
                                      << QByteArray();
    QTest::newRow("answers with no number first")
        << saleSteps("0", "write 23 abc\nsleep 300\nwrite 23 -1\nsleep 300\n") << false << 0 << false
        << QByteArray("Bon $bonnr").replace("$bonnr", "77");
    QTest::newRow("approves after Afbryd")
        << "[Sale.p]\ndisplay 1 AFVENTER KORT\n" + card + "wait 161 1 5000\nsleep 300\ndisplay 1 VENT (ARBEJDER)\nanswer 0\n"
        << true << 0 << false << QByteArray();
    QTest::newRow("writes its receipt slowly")
        << "[Sale.p]\n" + card + "line $result KVITTERING\nanswer 0\nslowfile $result 200 BELOEB DKK $amount\\nGODKENDT\\nSLUT\n"
        << false << 0 << false << QByteArray("SLUT");
}

void TestPointBet::driverFaults()
{
    QFETCH(QByteArray, steps);
    QFETCH(bool, cancel);
    QFETCH(bool, unknown);
    QFETCH(QByteArray, logged);
    PayFixture p(steps);
    QString told;
    QList<ModalHandler::Fn> dialogs;
    if (unknown)
        dialogs << clickingInfo("Fortsæt", &told);
    auto d = p.pay(120, 77, dialogs, [cancel](TfrmPointBet &d) {
        d.StilleGraenseMs = 1500;
        // The answer loop runs inside the key press: the cancel is armed before it.
        auto *poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, &d, [&d, poll] {
            if (d.btnAfbryd->isEnabled() && !d.btnOverfor->isEnabled()) {
                d.btnAfbryd->click();
                poll->stop();
            }
        });
        if (cancel)
            poll->start(20);
        QTest::keyClick(d.btnOverfor, Qt::Key_Return);
    });
    QVERIFY(p.handled);
    QTEST(d->EkspFuldfort, "fuldfort");
    QCOMPARE(d->outcome().Ukendt, unknown);
    // Unknown, or approved and not yet booked: the terminal stays marked.
    const bool approved = d->DKOK && d->EkspFuldfort == 0;
    QCOMPARE(p.sim.komm().mid(162, 1), QByteArray(unknown || approved ? "1" : "0"));
    if (unknown)
        QVERIFY2(told.contains("Point driveren holdt op med at svare under kortbetalingen på bon 77."), qPrintable(told));
    if (!logged.isEmpty()) {
        const QByteArray log = p.sim.readFile("LOg/DKLog.Log");
        QVERIFY2(log.contains(logged + "\r\n===") && log.contains("KVITTERING"), log.constData());
    }
}

void TestPointBet::offlineCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("code") << "AB12" << true << QByteArray("AB12\xA5\xA5");
    QTest::newRow("empty") << "" << true << QByteArray(6, ' ');
    QTest::newRow("cancelled") << "999" << false << QByteArray();
}

void TestPointBet::offlineCode()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(QByteArray, field);
    PayFixture p(saleSteps("0"));
    QString infoText;
    auto d = p.pay(80, 5,
                   {clickingInfo("Fortsæt", &infoText),
                    [typed, confirm](QWidget *w) {
                        auto *k = qobject_cast<TfrmIndtastAutKode *>(w);
                        QVERIFY(k);
                        QTest::keyClicks(k->edAutKode, typed);
                        QTest::keyClick(confirm ? static_cast<QWidget *>(k->edAutKode) : k, confirm ? Qt::Key_Return : Qt::Key_Escape);
                    }},
                   [confirm](TfrmPointBet &d) {
                       QTest::keyClick(d.cbOffline, Qt::Key_Space); // the information window, signature forced
                       QTimer::singleShot(0, &d, [&d, confirm] {
                           QVERIFY(d.btnPIN->isChecked() && !d.btnPIN->isEnabled());
                           QCOMPARE(d.btnPIN->text(), QString("Underskrifts godkendelse [F5]"));
                           QTest::keyClick(d.btnOverfor, Qt::Key_Return);
                           if (!confirm) // withheld: back to Ready, the clerk leaves with "Afbryd kommunikation"
                               QTimer::singleShot(0, &d, [&d] {
                                   QVERIFY(d.btnOverfor->isEnabled());
                                   QVERIFY(!d.btnOK->isEnabled());
                                   d.btnAfbryd->click();
                               });
                       });
                   });
    QVERIFY(p.handled);
    QVERIFY(infoText.contains("Du er ved at udføre en offline transaktion. "));
    const auto req = p.sim.requests();
    if (!confirm) {
        QCOMPARE(req.size(), 0);
        QCOMPARE(p.sim.komm().mid(468, 6), QByteArray(6, '\xA5'));
        QVERIFY(d->DKAfbrudt);
        QCOMPARE(d->EkspFuldfort, 1);
        return;
    }
    QCOMPARE(req.size(), 1);
    QCOMPARE(req[0].image, p.request(80, 5, "0", "2", field));
    QVERIFY(d->DKOK);
    QCOMPARE(d->EkspFuldfort, 0);
    QCOMPARE(p.f.ctx.KolvaniOffLineIni.readBool("POINT", "Offline trans", false), true);
}

void TestPointBet::signature_data()
{
    QTest::addColumn<int>("answer"); // 1 Ja, 2 Nej, 0 time-out, -1 the terminal declines meanwhile
    QTest::addColumn<QByteArray>("verdict");
    QTest::addColumn<bool>("afvist");
    QTest::addColumn<int>("fuldfort");
    QTest::newRow("accepted") << 1 << QByteArray("1") << false << 0;
    QTest::newRow("rejected") << 2 << QByteArray("0") << false << 255;
    QTest::newRow("timed out") << 0 << QByteArray("0") << false << 255;
    QTest::newRow("declined by the terminal") << -1 << QByteArray("0") << true << 255;
}

void TestPointBet::signature()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, verdict);
    // Signature mode: the driver asks for the check with the receipt; answers by the verdict.
    const QByteArray declineMeanwhile = answer == -1 ? "answer 1\n" : "";
    PayFixture p("[Sale.p]\n"
                 "write 120 " + padded(kCard, 40).replace(' ', "\\x20") + "\n"
                 "line $result UNDERSKRIFT ______\n"
                 "write 118 1\n"
                 "write 43 1\n"
                 "wait 43 \\xA5 5000\n" + declineMeanwhile +
                 "waitnot 119 2 10000\n"
                 "snapshot verdict\n"
                 "wait 118 0 5000\n"
                 "when 119 1 answer 0\n"
                 "when 119 0 answer 1\n");
    TfrmBekreftUnderskrift sig; // the long-lived one of the run
    p.f.ctx.frmBekreftUnderskrift = &sig;
    QString question;
    auto d = p.pay(300, 9,
                   {clickingInfo("Fortsæt"),
                    [answer, &question, &sig](QWidget *w) {
                        QCOMPARE(w, static_cast<QWidget *>(&sig));
                        question = sig.windowTitle() + "|" + sig.pnlBekreft->text();
                        QCOMPARE(sig.TimeOut, 240000);
                        QCOMPARE(sig.focusWidget(), static_cast<QWidget *>(sig.btnNej));
                        if (answer == 1)
                            QTest::keyClick(sig.btnJA, Qt::Key_Space);
                        else if (answer == 2)
                            QTest::keyClick(sig.btnNej, Qt::Key_Return);
                        else if (answer == 0) {
                            // The time-out answers "&Nej" while the payment shows.
                            sig.tiTImeOut->start(50);
                        }
                        // -1: the terminal's answer 1 is read within a second
                    }},
                   [](TfrmPointBet &d) {
                       QTest::keyClick(d.btnOverfor, Qt::Key_F5); // the switch: signature, with its information
                       QTimer::singleShot(0, &d, [&d] {
                           QVERIFY(d.btnPIN->isChecked());
                           QTest::keyClick(d.btnOverfor, Qt::Key_Return);
                       });
                   });
    QVERIFY(p.handled);
    QCOMPARE(question, QString("Bekræft underskrift !|Er underskriften OK (JA=GODKEND og NEJ=AFVIS) ?"));
    QCOMPARE(sig.TimeOut, 0);
    QCOMPARE(p.sim.requests().value(0).image, p.request(300, 9, "0", "1"));
    const auto v = p.snapshots("verdict");
    QCOMPARE(v.size(), 1);
    QCOMPARE(v[0].image.mid(119, 1), verdict);
    QCOMPARE(p.sim.komm().mid(118, 1), QByteArray("0"));
    QTEST(d->DKAfvist, "afvist");
    QTEST(d->EkspFuldfort, "fuldfort");
    QVERIFY(d->DKOK);
    QCOMPARE(p.pointLogJobs().size(), 1); // the receipt to sign was printed first
}

void TestPointBet::questionsAndMenus_data()
{
    QTest::addColumn<QByteArray>("menu");   // the driver's fields
    QTest::addColumn<int>("answer");        // key: 1 Ja / a line number; 0 time-out
    QTest::addColumn<QByteArray>("written"); // offset 399
    const QByteArray question = "write 186 001\nwrite 189 Bel\xc3\xb8" "b OK ?\nwrite 402 001\nwrite 405 0000000800\n";
    const QByteArray menu = "write 186 003\nwrite 189 Dankort\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20"
                            "Visa\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20"
                            "Mastercard\nwrite 402 002\nwrite 405 0000000900\n";
    QTest::newRow("question yes") << question << 1 << QByteArray("  1");
    QTest::newRow("question no") << question << 2 << QByteArray(" -1");
    QTest::newRow("question timed out") << question << 0 << QByteArray(" -1");
    QTest::newRow("menu line 3") << menu << 3 << QByteArray("3  ");
    QTest::newRow("menu timed out") << menu << 0 << QByteArray("-2 ");
}

void TestPointBet::questionsAndMenus()
{
    QFETCH(QByteArray, menu);
    QFETCH(int, answer);
    QFETCH(QByteArray, written);
    PayFixture p("[Sale.p]\n" + menu + "write 185 1\nwaitnot 399 000 10000\nsnapshot menu\nanswer 0\n");
    TfrmBekreft2 q;
    p.f.ctx.frmBekreft2 = &q;
    QString seen;
    auto d = p.pay(25, 3,
                   {[&](QWidget *w) {
                       if (auto *m = qobject_cast<TfrmPointMenu *>(w)) {
                           seen = m->windowTitle() + "|" + m->knapper[0]->text() + "|" + m->knapper[2]->text() + "|"
                               + m->knapper[3]->text() + "|" + QString::number(m->pBar->maximum());
                           QVERIFY(m->knapper[1]->font().bold());
                           QVERIFY(!m->knapper[3]->isEnabled());
                           if (answer)
                               QTest::keyClick(m, Qt::Key(Qt::Key_0 + answer));
                       } else {
                           QCOMPARE(w, static_cast<QWidget *>(&q));
                           seen = q.windowTitle() + "|" + q.pnlBekreft->text();
                           QCOMPARE(q.TimeOut, 800);
                           if (answer == 1)
                               QTest::keyClick(q.btnJA, Qt::Key_Space);
                           else if (answer == 2)
                               QTest::keyClick(q.btnNej, Qt::Key_Return);
                       }
                   }});
    QVERIFY(p.handled);
    const auto snap = p.snapshots("menu");
    QCOMPARE(snap.size(), 1);
    QCOMPARE(snap[0].image.mid(399, 3), written);
    QCOMPARE(snap[0].image.mid(185, 1), QByteArray("0"));
    if (menu.contains("Mastercard"))
        QCOMPARE(seen, QString("Terminal Menu.|[&1] Dankort|[&3] Mastercard|Ikke brugt|1"));
    else
        QCOMPARE(seen, QString("Point Terminal|Beløb OK ?"));
    QCOMPARE(d->EkspFuldfort, 0);
}

// Polls pred every 20 ms (10 s at most) and then runs action once.
void whenTrue(QObject *ctx, std::function<bool()> pred, std::function<void()> action)
{
    auto *t = new QTimer(ctx);
    auto left = std::make_shared<int>(500);
    QObject::connect(t, &QTimer::timeout, ctx, [t, pred, action, left] {
        if (!pred() && --*left > 0)
            return;
        t->stop();
        t->deleteLater();
        action();
    });
    t->start(20);
}

void TestPointBet::cancelAndForcedAbort()
{
    // Before anything is sent, "Afbryd kommunikation" closes the dialog.
    {
        PayFixture p(saleSteps("0"));
        auto d = p.pay(10, 1, {}, [](TfrmPointBet &d) { QTest::keyClick(d.btnAfbryd, Qt::Key_Space); });
        QVERIFY(d->DKAfbrudt);
        QCOMPARE(d->EkspFuldfort, 1);
        QCOMPARE(p.sim.requests().size(), 0);
        QCOMPARE(p.f.ctx.KolvaniOffLineIni.readBool("POINT", "Offline trans", true), false);
    }
    // While the terminal waits for the card, it asks the driver to cancel; the driver declines.
    {
        PayFixture p("[Sale.p]\ndisplay 1 AFVENTER KORT\nwait 161 1 10000\nsnapshot cancel\n"
                     "display 2 AFBRUDT\nsleep 400\nanswer 1\n");
        auto d = p.pay(10, 2, {}, [](TfrmPointBet &d) {
            TfrmPointBet *dp = &d;
            whenTrue(dp, [dp] { return !dp->btnOverfor->isEnabled() && dp->btnAfbryd->isEnabled(); },
                     [dp] { QTest::keyClick(dp->btnAfbryd, Qt::Key_Space); });
            QTest::keyClick(d.btnOverfor, Qt::Key_Return);
        });
        QCOMPARE(p.snapshots("cancel").size(), 1);
        QCOMPARE(p.snapshots("cancel")[0].image.mid(161, 1), QByteArray("1"));
        QVERIFY(d->mmoStatus->toPlainText().contains("Forsøger at afbryde... "));
        QCOMPARE(d->VisESletAlt->property("lamp").toString(), QString("green"));
        QVERIFY(d->DKOK);
        QCOMPARE(d->EkspFuldfort, 255);
        QCOMPARE(d->FejlTekst, QString("AFBRUDT"));
        QCOMPARE(p.sim.komm().mid(162, 1), QByteArray("0"));
    }
    // The forced abort: Q four times while the driver is still at work. What it left is printed,
    // the clerk is told the card may be charged, and the terminal stays marked locked.
    PayFixture p("[Sale.p]\n"
                 "display 1 VENT (ARBEJDER)\n"
                 "file Sale.Card 4571 1234 XXXX 9012,1\n"
                 "line $result KVITTERING FRA TERMINALEN\n"
                 "line Sale.Res2 ANDEN KVITTERING\n"
                 "snapshot working\n"
                 "sleep 30000\n");
    QString abortText, told;
    auto d = p.pay(45, 8, {clickingInfo("Afbryd", &abortText), clickingInfo("Fortsæt", &told)}, [&](TfrmPointBet &d) {
        TfrmPointBet *dp = &d;
        whenTrue(dp, [&] { return !p.snapshots("working").isEmpty(); }, [dp] {
            QTest::keyClick(dp, Qt::Key_Q);
            QTest::keyClick(dp, Qt::Key_Q);
            QTest::keyClick(dp, Qt::Key_X); // another key starts the count again
            QTest::keyClick(dp, Qt::Key_Q);
            QTest::keyClick(dp, Qt::Key_Q, Qt::ShiftModifier);
            QTest::keyClick(dp, Qt::Key_Q);
            QTest::keyClick(dp, Qt::Key_Q);
        });
        QTest::keyClick(d.btnOverfor, Qt::Key_Return);
    });
    QVERIFY(p.handled);
    QVERIFY2(abortText.startsWith("AFBRYDELSE AF DANKORTS TRANSAKTION|AFBRYDELSE AF DANKORTS TRANSAKTION !!|"),
             qPrintable(abortText));
    QVERIFY2(told.contains("Kortet KAN være trukket"), qPrintable(told));
    QVERIFY(told.contains(" på bon 8 "));
    QVERIFY(d->DKAfbrudt);
    QVERIFY(d->DKOK);
    QCOMPARE(d->EkspFuldfort, 1);
    QCOMPARE(d->OpdBetVej, QString("4571 1234 XXXX 9012,1"));
    const auto jobs = p.pointLogJobs();
    QCOMPARE(jobs.size(), 1);
    QVERIFY(jobs[0].contains("KVITTERING FRA TERMINALEN"));
    QVERIFY(jobs[0].contains("ANDEN KVITTERING"));
    QCOMPARE(p.sim.komm().mid(162, 1), QByteArray("1"));
    QVERIFY(!QFile::exists(p.sim.folder() + "Sale.Res2"));
    QVERIFY(!QFile::exists(p.sim.folder() + "Sale.Card"));

    // While the mark stands, no new payment can clear it.
    QString refused;
    auto next = p.pay(45, 8, {[&](QWidget *w) {
                         refused = dialogText(w);
                         QTest::keyClick(w, Qt::Key_Return);
                     }},
                      [](TfrmPointBet &d) {
                          TfrmPointBet *dp = &d;
                          QTest::keyClick(d.btnOverfor, Qt::Key_Return);
                          QTimer::singleShot(0, dp, [dp] { QTest::keyClick(dp->btnAfbryd, Qt::Key_Space); });
                      });
    QVERIFY2(refused.startsWith("Terminalen er låst efter en kortbetaling"), qPrintable(refused));
    QCOMPARE(next->EkspFuldfort, 1);
    QCOMPARE(p.sim.requests().size(), 1);
    QCOMPARE(p.sim.komm().mid(162, 1), QByteArray("1"));

    // Opening the handler window tells the clerk again before the unlock of the handler runs.
    ModalHandler mh;
    QString again;
    mh.armSequence({clickingInfo("Fortsæt", &again)});
    PointRecovery::CheckBeforeHandling(*p.h, nullptr);
    QVERIFY(mh.done());
    QVERIFY(again.startsWith("KORTBETALING IKKE AFSLUTTET|KORTBETALINGEN ER MÅSKE GENNEMFØRT !|"));
    QVERIFY(again.contains("En kortbetaling på bon 8 blev ikke afsluttet."));
}

void TestPointBet::unreadableReceiptIsBounded()
{
    // A receipt file that is there and cannot be read: a message after the bounded attempts;
    // the payment still follows the answer, and the file is left for the recovery.
    PayFixture p("[Sale.p]\nwrite 120 " + padded(kCard, 40).replace(' ', "\\x20") + "\nunreadable $result\nanswer 0\n");
    QString msg;
    auto d = p.pay(20, 4, {[&](QWidget *w) {
                      msg = dialogText(w);
                      QTest::keyClick(w, Qt::Key_Return);
                  }},
                   [](TfrmPointBet &d) {
                       d.LaesPauseMs = 1;
                       QTest::keyClick(d.btnOverfor, Qt::Key_Return);
                   });
    QVERIFY(p.handled);
    QVERIFY2(msg.startsWith("Kvitteringen fra Point terminalen kunne ikke læses (Sale.000000000000004)"), qPrintable(msg));
    QVERIFY(d->DKOK);
    QCOMPARE(d->EkspFuldfort, 0);
    QCOMPARE(d->KreditkortNrType, QString("001"));
    QVERIFY(QFileInfo::exists(p.sim.folder() + "Sale.000000000000004"));
}

void TestPointBet::driverGoneMidPayment()
{
    // The driver stops in the middle: the payment ends without waiting for ever, the terminal
    // stays marked locked, and the clerk is told the card may be charged.
    PayFixture p("[Sale.p]\nline $result KVITTERING FOER STOP\nsleep 200\ndriver 0\n");
    QString told;
    auto d = p.pay(60, 6, {clickingInfo("Fortsæt", &told)});
    QVERIFY(p.handled);
    QVERIFY2(told.contains("Point driveren holdt op med at svare under kortbetalingen på bon 6."), qPrintable(told));
    QVERIFY(told.contains("som udskrives nu"));
    QVERIFY(d->DKAfbrudt);
    QCOMPARE(d->EkspFuldfort, 1);
    QCOMPARE(p.sim.komm().mid(162, 1), QByteArray("1"));
    QCOMPARE(p.pointLogJobs().size(), 1);
    QVERIFY(p.pointLogJobs()[0].contains("KVITTERING FOER STOP"));
}

void TestPointBet::demoTerminal()
{
    // The terminal a newcomer pays with in the demo: open it, pay, the card receipt printed.
    QFile f(QStringLiteral(KOLVANI_SOURCE_DIR "/tools/point-sim/demo.scenario"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    PayFixture p(f.readAll());
    p.h->OpenTerminal(nullptr);
    QVERIFY(p.h->PointAaben);
    auto d = p.pay(150, 12);
    QVERIFY(d->DKOK);
    QCOMPARE(d->EkspFuldfort, 0);
    QCOMPARE(d->KreditKortNr, QString("4571 XXXX XXXX 1234"));
    const auto jobs = p.pointLogJobs();
    QCOMPARE(jobs.size(), 1);
    QVERIFY(jobs[0].contains("DKK 150,00"));
    QVERIFY(jobs[0].contains("PIN OK"));
    QVERIFY(jobs[0].contains("GODKENDT"));
}

QTEST_MAIN(TestPointBet)
#include "test_pointbet.moc"
