// The VIM session without a window: the rules a payment passes before anything is sent, and
// a whole payment and refund against the simulator with nothing on screen.
#include "appcontext.h"
#include "receiptstore.h"
#include "TDMOffline.h"
#include "vimsession.h"
#include "vimsim.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(VimPending)

class TestVimSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void paymentIsRefusedBeforeAnythingIsSent_data();
    void paymentIsRefusedBeforeAnythingIsSent();
    void keptApprovalIsBookedWithoutCharging();
    void whatTheClerkMayStart_data();
    void whatTheClerkMayStart();
    void automaticStartChoosesTheVariant_data();
    void automaticStartChoosesTheVariant();
    void paymentAndRefundWithoutAWindow();
    void approvalAlreadyBookedOnItsReceipt_data();
    void approvalAlreadyBookedOnItsReceipt();
};

namespace {
const QString kSec = "VIM Integration";

// A session in a temporary communication folder, with what it shows and says kept.
struct SessionFixture {
    QTemporaryDir tmp;
    QString folder = tmp.path() + "/vim";
    TDMOffline dm;
    AppContext ctx{dm};
    std::unique_ptr<VimSession> s;
    QStringList messages, printed;
    VimSim sim;

    SessionFixture()
    {
        QDir().mkpath(folder + "/Fra_POS");
        QDir().mkpath(folder + "/Til_POS");
        ctx.KolvaniOffLineIni.setFileName(tmp.path() + "/KolvaniOffline.ini");
        ctx.KolvaniOffLineIni.writeString(kSec, "Communicationfolder", folder);
        ctx.KolvaniOffLineIni.writeInteger(kSec, "Answer timeout ms", 4000);
    }
    VimSession &session()
    {
        if (!s) {
            s = std::make_unique<VimSession>(ctx, nullptr);
            shortWaits(s->timing);
            s->view.message = [this](const QString &m) { messages << m; };
            s->view.print = [this](const QString &left, const QString &) { printed << left; };
        }
        return *s;
    }
    void startSim(const QByteArray &scenario = "{}")
    {
        sim.start(folder, tmp.path() + "/journal", tmp.path() + "/scenario.json", scenario);
    }
    QString commandPath() const { return folder + "/Fra_POS/FraPOS.TXT"; }
    QList<QByteArray> commands() const { return VimSim::commands(tmp.path() + "/journal"); }
};

VimPending kept(int receipt, qint64 oere, VimPending::State state)
{
    VimPending p;
    p.receipt = receipt;
    p.trAmount = Money::fromOere(oere);
    p.word = oere < 0 ? "CMD_UDBETAL" : "CMD_BETAL";
    p.amountSent = vimcmd::amount(magnitude(p.trAmount));
    p.state = state;
    return p;
}
} // namespace

void TestVimSession::initTestCase() { QVERIFY(QFileInfo::exists(KOLVANI_VIM_SIM)); }

void TestVimSession::paymentIsRefusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QList<VimPending>>("before"); // payments in doubt before the payment
    QTest::addColumn<bool>("blockRecord");        // the in-doubt record cannot be written
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");         // the start of the one message told, or none
    const QList<VimPending> none;
    QTest::newRow("no amount") << "  " << true << none << false << "Intet beløb angivet" << "";
    QTest::newRow("not an amount") << "12,3x" << true << none << false << "Ugyldigt beløb angivet (12,3x)" << "";
    QTest::newRow("not connected") << "250,00" << false << none << false << "Terminalen er ikke tilsluttet." << "";
    QTest::newRow("another payment unanswered")
        << "250,00" << true << QList<VimPending>{kept(42, 10000, VimPending::Sent)} << false
        << "Kortbetaling på bon 42 er uafklaret" << "Kortbetalingen på bon 42 er UAFKLARET: terminalen har ikke givet";
    QTest::newRow("approved at another amount")
        << "250,00" << true << QList<VimPending>{kept(43, 10000, VimPending::Approved)} << false
        << "Kortbetaling på bon 43 er uafklaret" << "Terminalen har godkendt 100,00 kr. på bon 43, som endnu ikke er bogført.";
    // A refund is told as a positive amount, in Danish form.
    QTest::newRow("refund approved, told positive")
        << "250,00" << true << QList<VimPending>{kept(43, -123450, VimPending::Approved)} << false
        << "Kortbetaling på bon 43 er uafklaret" << "Terminalen har godkendt 1.234,50 kr. på bon 43";
    QTest::newRow("record cannot be written") << "250,00" << true << none << true << ""
                                              << "Kortbetalingen kan ikke registreres i ";
}

void TestVimSession::paymentIsRefusedBeforeAnythingIsSent()
{
    QFETCH(QString, amountText);
    QFETCH(bool, connected);
    QFETCH(QList<VimPending>, before);
    QFETCH(bool, blockRecord);
    QFETCH(QString, status);
    QFETCH(QString, message);
    SessionFixture x;
    VimSession &s = x.session();
    for (const VimPending &p : before)
        QVERIFY(s.engine.begin(p) && (p.state == VimPending::Sent || s.engine.markApproved(p.receipt, "Dankort")));
    if (blockRecord) {
        QFile block(s.engine.folder());
        QVERIFY(block.open(QIODevice::WriteOnly));
    }
    s.DDB_TerminalConnected = connected;
    s.trReceiptNumber = 43;
    s.trAmount = Money::fromOere(25000);
    s.pay(VimSession::Variant::Online, amountText);

    QVERIFY(!s.DDB_PaymentDoneOK);
    QVERIFY(s.mayClose());
    QVERIFY2(!QFileInfo::exists(x.commandPath()), "nothing may be sent");
    if (!status.isEmpty())
        QCOMPARE(s.text(VimText::Status), status);
    QCOMPARE(x.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(x.messages[0].startsWith(message), qPrintable(x.messages[0]));
    if (blockRecord)
        QVERIFY(x.messages[0].endsWith("Betalingen er ikke sendt til terminalen."));
    // What was in doubt stays so, and nothing new is recorded.
    QList<int> still;
    for (const VimPending &p : s.engine.pending())
        still << p.receipt;
    QList<int> expected;
    for (const VimPending &p : before)
        expected << p.receipt;
    QCOMPARE(still, expected);
}

void TestVimSession::keptApprovalIsBookedWithoutCharging()
{
    SessionFixture x;
    VimSession &s = x.session();
    // 33 units at 745,33 per 100: 245,9589 kr. is charged as 245,96.
    const Money amount = *Money::fromOere(3300).atRate(745.33);
    QCOMPARE(amount, Money::fromOere(24596));
    VimPending p = kept(43, amount.oere(), VimPending::Sent);
    QVERIFY(s.engine.begin(p));
    VimJudgement j;
    j.verdict = VimVerdict::Approved;
    j.receipt = 43;
    j.answer.KORTNAVN = "Dankort";
    j.answer.BETTYPE = "DANKORT";
    j.answer.KORTNUMMER = "4571123456781237";
    QVERIFY(s.engine.apply(j));
    QVERIFY(readBytes(s.engine.folder() + "/bon-43.json").contains("\"amount\": 245.96"));

    s.DDB_TerminalConnected = true;
    s.trReceiptNumber = 43;
    s.trAmount = amount;
    s.pay(VimSession::Variant::Online, vimcmd::amount(amount));
    QVERIFY(s.DDB_PaymentDoneOK);
    QCOMPARE(s.DDB_CardnameUsed, QString("Dankort"));
    QCOMPARE(s.DDB_CardNumber, QString("457112XXXXXX1237"));
    QCOMPARE(s.DDB_CardUsed, QString("DANKORT"));
    QCOMPARE(s.text(VimText::Status),
             QString("Terminalen har godkendt betalingen på bon 43; den bogføres nu uden ny kortbetaling."));
    QVERIFY(!QFileInfo::exists(x.commandPath()));
    QVERIFY(x.messages.isEmpty());
    // Kept until the sale screen has booked it.
    QVERIFY(s.engine.pendingFor(43));
}

void TestVimSession::whatTheClerkMayStart_data()
{
    QTest::addColumn<int>("method");  // 0 administration, 1 payment
    QTest::addColumn<qint64>("oere");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("allowed"); // a: admin, p: payment, r: refund, o: other, s: settings
    QTest::newRow("administration") << 0 << qint64(0) << true << "aos";
    QTest::newRow("payment") << 1 << qint64(1) << true << "po";
    QTest::newRow("refund") << 1 << qint64(-1) << true << "ro";
    QTest::newRow("nothing to pay") << 1 << qint64(0) << true << "o";
    QTest::newRow("no folder: the settings only") << 1 << qint64(25000) << false << "s";
}

void TestVimSession::whatTheClerkMayStart()
{
    QFETCH(int, method);
    QFETCH(qint64, oere);
    QFETCH(bool, folder);
    QFETCH(QString, allowed);
    SessionFixture x;
    if (!folder)
        x.ctx.KolvaniOffLineIni.writeString(kSec, "Communicationfolder", "");
    VimSession &s = x.session();
    s.DDB_PaymentMethod = method;
    s.trAmount = Money::fromOere(oere);
    const VimSession::Allowed a = s.allowed();
    QString got;
    for (auto [c, on] : {std::pair{'a', a.admin}, {'p', a.payment}, {'r', a.refund}, {'o', a.other}, {'s', a.settings}})
        if (on)
            got += QLatin1Char(c);
    QCOMPARE(got, allowed);
}

void TestVimSession::automaticStartChoosesTheVariant_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("refund");
    QTest::addColumn<bool>("offlineMode");
    QTest::addColumn<int>("variant"); // -1: none
    using V = VimSession::Variant;
    QTest::newRow("payment") << true << false << false << int(V::Online);
    QTest::newRow("payment in offline mode") << true << false << true << int(V::Offline);
    QTest::newRow("refund") << false << true << true << int(V::Refund);
    QTest::newRow("nothing allowed") << false << false << false << -1;
}

void TestVimSession::automaticStartChoosesTheVariant()
{
    QFETCH(bool, online);
    QFETCH(bool, refund);
    QFETCH(bool, offlineMode);
    QFETCH(int, variant);
    SessionFixture x;
    VimSession &s = x.session();
    s.DDB_SystemInOfflineMode = offlineMode;
    const std::optional<VimSession::Variant> v = s.autoVariant(online, refund);
    QCOMPARE(v ? int(*v) : -1, variant);
}

void TestVimSession::paymentAndRefundWithoutAWindow()
{
    SessionFixture x;
    x.startSim(R"({"answers": {"CMD_UDBETAL": [{"play": "approve", "echoNegative": true}]}})");
    VimSession &s = x.session();
    QCOMPARE(s.DDB_password, QString("vim.2468"));
    QList<bool> busy;
    s.view.busy = [&busy](bool b) { busy << b; };
    s.open();
    QVERIFY2(s.DDB_TerminalConnected, qPrintable(s.text(VimText::Status) + " | " + x.messages.join(" | ")));
    QCOMPARE(busy, (QList<bool>{true, false}));

    s.trReceiptNumber = 42;
    s.trAmount = Money::fromOere(24596);
    s.pay(VimSession::Variant::Online, vimcmd::amount(s.trAmount));
    QVERIFY2(s.DDB_PaymentDoneOK, qPrintable(s.text(VimText::Status) + " | " + x.messages.join(" | ")));
    QCOMPARE(s.DDB_CardNumber, QString("4571XXXXXXXX1234"));
    QCOMPARE(x.printed.size(), 1);
    QVERIFY2(x.printed[0].contains("DKK 245,96"), qPrintable(x.printed[0]));
    QVERIFY(readBytes(x.folder + "/Offline bonner/P42.Bon").contains("DKK 245,96\r\n"));
    const std::optional<VimPending> paid = s.engine.pendingFor(42);
    QVERIFY(paid && paid->state == VimPending::Approved && paid->trAmount == Money::fromOere(24596));

    // The refund goes out positive with the password; the clerk sees the password masked.
    s.trReceiptNumber = 44;
    s.trAmount = -Money::fromOere(10000);
    s.pay(VimSession::Variant::Refund, vimcmd::amount(s.trAmount));
    QVERIFY2(s.DDB_PaymentDoneOK, qPrintable(s.text(VimText::Status) + " | " + x.messages.join(" | ")));
    QCOMPARE(s.text(VimText::Command), QString("CMD_UDBETAL;100,00;44;********"));
    QCOMPARE(x.commands(), (QList<QByteArray>{"CMD_LOGIN\r\n", "CMD_BETAL;245,96;42\r\n", "CMD_UDBETAL;100,00;44;vim.2468\r\n"}));
    QVERIFY(x.messages.isEmpty());
    QVERIFY(s.mayClose());
}

void TestVimSession::approvalAlreadyBookedOnItsReceipt_data()
{
    QTest::addColumn<qint64>("oere");      // the approval (negative: a refund)
    QTest::addColumn<int>("art");
    QTest::addColumn<QString>("betvej");
    QTest::addColumn<double>("salgspris"); // the line as the column holds it
    QTest::addColumn<QString>("varenummer");
    QTest::addColumn<bool>("booked");
    const QString card = "457112XXXXXX1237";
    QTest::newRow("card line") << qint64(24596) << 16 << "Kort : Dankort" << 245.96 << card << true;
    QTest::newRow("refund line, stored positive") << qint64(-10000) << 20 << "Kort : Dankort" << 100.0 << card << true;
    QTest::newRow("refund line, stored negative") << qint64(-10000) << 20 << "Kort : Dankort" << -100.0 << card << true;
    QTest::newRow("an øre apart") << qint64(24596) << 16 << "Kort : Dankort" << 245.95 << card << false;
    QTest::newRow("another card") << qint64(24596) << 16 << "Kort : Dankort" << 245.96 << "457112XXXXXX9999" << false;
    QTest::newRow("cash line") << qint64(24596) << 16 << "Kontant" << 245.96 << card << false;
    QTest::newRow("sale line") << qint64(24596) << 1 << "Kort : Dankort" << 245.96 << card << false;
}

void TestVimSession::approvalAlreadyBookedOnItsReceipt()
{
    QFETCH(qint64, oere);
    QFETCH(int, art);
    QFETCH(QString, betvej);
    QFETCH(double, salgspris);
    QFETCH(QString, varenummer);
    QFETCH(bool, booked);
    VimPending p = kept(43, oere, VimPending::Approved);
    p.cardNumber = "457112XXXXXX1237";
    BonLinie l;
    l.Art = art;
    l.Betvej = betvej;
    l.Salgspris = *Money::fromKroner(salgspris); // as the store reads the column
    l.Varenummer = varenummer;
    QCOMPARE(VimSession::alreadyBooked(p, {l}), booked);
    QVERIFY(!VimSession::alreadyBooked(p, {}));
}

QTEST_GUILESS_MAIN(TestVimSession)
#include "test_vimsession.moc"
