// The main window's rules without the window: the typed clerk number, starting a sale, the
// clerk actions, and closing around a terminal wait.
#include "apptest.h"
#include "mainengine.h"

#include <QTest>

class TestMainEngine : public QObject {
    Q_OBJECT
private slots:
    void typedNumberNarrowsTheList();
    void enterStartsTheTypedClerksSaleOrAsksForTheCard();
    void aFailedSaleIsToldAndTheStartupDataCheckedAgain();
    void clerkActionsNeedARealRow();
    void closingWaitsForTheTerminalWait();
};

namespace {
struct World {
    AppFixture fx;
    TDMOffline dm;
    AppContext ctx{dm};
    QStringList warned, ran;
    std::optional<QString> card; // the card dialog's answer; nullopt: cancelled
    bool saleFails = false;
    bool closed = false;
    int printerChecks = 0;
    MainActions actions;
    std::unique_ptr<MainEngine> e;

    explicit World(const QStringList &numbers)
    {
        for (const QString &n : numbers)
            fx.addClerk(n, "Navn " + n);
        fx.addStore();
        fx.writeIni(fx.db.path);
        actions.loadPrinterChoice = [this](QWidget *) {
            ++printerChecks;
            return true;
        };
        actions.saleScreen = [this](QWidget *) {
            ran << "salg " + ctx.clerk.EkspNr + (ctx.clerk.SalgAktiv ? " aktiv" : "");
            if (saleFails)
                throw KError("Salget fejlede");
        };
        actions.askCardNumber = [this](QWidget *) {
            ran << "kort";
            return card;
        };
    }
    MainEngine &start()
    {
        MainView v;
        v.warn = [this](const QString &t) { warned << t; };
        v.close = [this] { closed = true; };
        e = std::make_unique<MainEngine>(ctx, actions, v);
        e->RunStartup({fx.folder()});
        return *e;
    }
    QStringList numbers() const
    {
        QStringList out;
        for (const ClerkRow &r : e->clerks())
            out << r.NUMMER;
        return out;
    }
    void type(const QString &keys)
    {
        for (QChar c : keys)
            e->ClerkKey(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
    }
    void enter(bool keypad = false) { e->ClerkKey(keypad ? Qt::Key_Enter : Qt::Key_Return, QStringLiteral("\r")); }
};
}

void TestMainEngine::typedNumberNarrowsTheList()
{
    World w({"1", "12", "123", "12345", "2"});
    MainEngine &e = w.start();
    QVERIFY2(w.ctx.StartupOK, qPrintable(e.StartupErrors));
    e.ReloadClerkList();
    QCOMPARE(w.numbers(), (QStringList{"1", "12", "123", "12345", "2"}));
    const struct {
        const char *keys;
        QStringList numbers;
    } cases[] = {
        {"1", {"1", "12", "123", "12345"}},
        {"12", {"12", "123", "12345"}},
        {"12345", {"12345"}}, // as wide as the column: matched whole
        {"123456", {}},       // wider than the column: no clerk, and nothing to tell
        {"12x", {"1", "12", "123", "12345", "2"}}, // any other character starts again
        {"x2", {"2"}},
    };
    for (const auto &c : cases) {
        e.SearchPrefix.clear();
        w.type(QString::fromLatin1(c.keys));
        QCOMPARE(w.numbers(), c.numbers);
    }
    QVERIFY(e.prefixTimer().isActive()); // the full list returns after a pause
    QCOMPARE(w.warned, QStringList());
    e.SearchPrefix = "123456";
    e.ReloadClerkList();
    QVERIFY(!e.ClerkAt(0)); // the empty row is no clerk
    // An arrow key is no character: the list and the number stay.
    e.SearchPrefix = "12";
    QVERIFY(!e.ClerkKey(Qt::Key_Down, QString()));
    QCOMPARE(e.SearchPrefix, QString("12"));
}

void TestMainEngine::enterStartsTheTypedClerksSaleOrAsksForTheCard()
{
    World w({"1", "12", "123"});
    MainEngine &e = w.start();
    QVERIFY(w.ctx.StartupOK);
    w.type("12");
    w.enter();
    w.type("1");
    w.enter(true); // the keypad's Enter too
    QCOMPARE(w.ran, (QStringList{"salg 12 aktiv", "salg 1 aktiv"}));
    QCOMPARE(e.SearchPrefix, QString());
    QCOMPARE(w.numbers().size(), 3);

    // No clerk of that number: the card dialog, whose number (its first five characters) decides.
    w.ran.clear();
    w.card = QString("123");
    w.type("9");
    w.enter();
    w.card = QString("77");
    w.enter();
    w.card = std::nullopt;
    w.enter();
    w.card = QString("12") + QString(10, '9');
    w.enter();
    QCOMPARE(w.ran, (QStringList{"kort", "salg 123 aktiv", "kort", "kort", "kort"}));

    // No sale while a terminal is being waited for.
    w.ran.clear();
    const bool outer = e.BeginTerminalWait();
    w.type("12");
    w.enter();
    e.ClerkDoubleClick();
    QVERIFY(!e.EndTerminalWait(outer));
    QCOMPARE(w.ran, QStringList());
    QCOMPARE(e.SearchPrefix, QString());
    QCOMPARE(w.warned, QStringList());
}

void TestMainEngine::aFailedSaleIsToldAndTheStartupDataCheckedAgain()
{
    World w({"1"});
    MainEngine &e = w.start();
    QCOMPARE(w.printerChecks, 1);
    e.StartSale("1", "1", "Navn 1");
    QCOMPARE(w.printerChecks, 1);
    QVERIFY(w.ctx.clerk.SalgAktiv);

    w.saleFails = true;
    e.StartSale("1", "1", "Navn 1");
    QCOMPARE(w.warned, QStringList{"Salget fejlede"});
    QVERIFY(!w.ctx.clerk.SalgAktiv);
    QCOMPARE(w.printerChecks, 2);

    // A list row whose ID is not a number starts nothing, and checks again.
    w.ran.clear();
    e.StartSale("1", " x ", "Navn 1");
    QCOMPARE(w.ran, QStringList());
    QVERIFY(!w.ctx.clerk.SalgAktiv);
    QCOMPARE(w.printerChecks, 3);
}

void TestMainEngine::clerkActionsNeedARealRow()
{
    World w({"1"});
    bool mustEnd = false;
    w.actions.editClerk = [&](QWidget *, const ClerkRow &r) { w.ran << "ret " + r.NUMMER; };
    w.actions.deleteClerk = [&](QWidget *, const ClerkRow &r) {
        w.ran << "slet " + r.NUMMER;
        return mustEnd;
    };
    w.actions.exportDialog = [&](QWidget *) { w.ran << "eksport " + w.ctx.clerk.EkspNr + " " + w.ctx.clerk.EkspNavn; };
    MainEngine &e = w.start();
    e.ReloadClerkList();
    e.EditClerk(e.ClerkAt(0));
    e.EditClerk(e.ClerkAt(1)); // beyond the list
    e.DeleteClerk(e.ClerkAt(-1));
    e.DeleteClerk(e.ClerkAt(0));
    QVERIFY(!w.closed);
    mustEnd = true;
    e.DeleteClerk(e.ClerkAt(0));
    QVERIFY(w.closed);
    // The export runs for the clerk whose card is given, without starting a sale.
    w.card = QString("1");
    e.RunExport();
    w.card = std::nullopt;
    e.RunExport();
    QCOMPARE(w.ran, (QStringList{"ret 1", "slet 1", "slet 1", "kort", "eksport 1 Navn 1", "kort"}));
    QVERIFY(!w.ctx.clerk.SalgAktiv);
}

void TestMainEngine::closingWaitsForTheTerminalWait()
{
    using Step = MainEngine::CloseStep;
    bool pointOpen = false, paying = false;
    const auto run = [&](bool open, bool payment, bool duringWait) {
        World w({"1"});
        pointOpen = open;
        paying = payment;
        w.actions.pointAaben = [&] { return pointOpen; };
        w.actions.cardPaymentRunning = [&] { return paying; };
        w.actions.releaseVimWindow = [&] { w.ran << "vim"; };
        w.actions.closeCleanCash = [&] { w.ran << "cleancash"; };
        MainEngine &e = w.start();
        // A broken rule on the way gives no steps, which no expected list matches.
        QList<Step> steps;
        if (duringWait) {
            const bool outer = e.BeginTerminalWait();
            const bool nested = e.BeginTerminalWait(); // F7 inside the wait
            steps << e.BeginClose();
            if (!outer || nested || e.EndTerminalWait(nested) || !e.terminalBusy())
                return QList<Step>{};
            if (!e.EndTerminalWait(outer) || e.terminalBusy()) // the close asked for meanwhile follows now
                return QList<Step>{};
        }
        steps << e.BeginClose() << e.BeginClose();
        e.FinishClose();
        if (w.ran != QStringList{"vim", "cleancash"})
            return QList<Step>{};
        return steps;
    };
    QCOMPARE(run(false, false, false), (QList<Step>{Step::Close, Step::AlreadyClosing}));
    QCOMPARE(run(true, false, false), (QList<Step>{Step::CloseTerminalFirst, Step::AlreadyClosing}));
    // A card payment's answer is not overwritten by a close.
    QCOMPARE(run(true, true, false), (QList<Step>{Step::Close, Step::AlreadyClosing}));
    QCOMPARE(run(true, false, true), (QList<Step>{Step::Defer, Step::CloseTerminalFirst, Step::AlreadyClosing}));
}

QTEST_MAIN(TestMainEngine)
#include "test_mainengine.moc"
