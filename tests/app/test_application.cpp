#include "apptest.h"
#include "application.h"
#include "dialogs.h"
#include "program.h"
#include "UPointHandler.h"
#include "pointsim.h"
#include "ufrmMain.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <tuple>

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorsAreShownWithTheirOwnText();
    void terminalButtonsFollowTheCardTerminalSetting_data();
    void terminalButtonsFollowTheCardTerminalSetting();
    void secondStartDoesNoStartupWork();
    void secondStartRestoresTheWindowAsItWas();
    void menusAndShortcutsRunTheirActions();
    void escapeClosesAndClosingTouchesOnlyAnOpenPointTerminal_data();
    void escapeClosesAndClosingTouchesOnlyAnOpenPointTerminal();
    void aFailedSaleChecksTheStartupDataAgain();
    void fullLengthCardNumbersTypedIntoTheClerkList();
    void functionKeysRunTheTerminalButtons();
    void noMenuOpensOverATerminalWait();
    void enterPressesTheFocusedButton();
    void pointTerminalThroughTheProgram_data();
    void pointTerminalThroughTheProgram();
};

namespace {
// A main window on a ready database, with actions that record what they were asked to do.
struct MainFixture {
    AppFixture fx;
    TDMOffline dm;
    AppContext ctx{dm};
    QStringList ran;
    bool pointOpen = false;
    bool buttonsDisabledDuringClose = false;
    std::function<void()> duringOpen;
    bool saleFails = false;
    int printerChecks = 0;
    std::unique_ptr<TsfrmMain> w;

    MainFixture()
    {
        fx.addClerk("1", "Ole");
        fx.addStore();
        fx.writeIni(fx.db.path);
    }
    void start()
    {
        MainActions a;
        a.loadPrinterChoice = [this](QWidget *) {
            ++printerChecks;
            return true;
        };
        a.saleScreen = [this](QWidget *) {
            ran << "salg " + ctx.clerk.EkspNr;
            if (saleFails)
                throw KError("Salget fejlede");
        };
        auto rec = [this](const char *name) { return [this, name](QWidget *) { ran << name; }; };
        a.salesSettings = rec("salg");
        a.printerSetup = rec("printer");
        a.department = rec("afdeling");
        a.vimAdministration = rec("vim");
        a.printSales = rec("udskriv");
        a.receiptLookup = rec("forespoerg");
        a.exportDialog = rec("eksport");
        a.askCardNumber = [](QWidget *) -> std::optional<QString> { return QString("1"); };
        a.openCashDrawer = [this](QWidget *, const QString &nr, const QString &navn) { ran << "skuffe " + nr + " " + navn; };
        a.pointAaben = [this] { return pointOpen; };
        a.terminalClose = [this](QWidget *) {
            buttonsDisabledDuringClose = !w->btnAfslut->isEnabled() && !w->btnAabenPoint->isEnabled();
            ran << "luk point";
        };
        a.releaseVimWindow = [this] { ran << "vim frigivet"; };
        auto terminal = [this](const char *name) {
            return [this, name](QWidget *) {
                const bool off = !w->btnAfslut->isEnabled() && !w->btnCreateEksp->isEnabled() &&
                                 !w->btnDeleteEksp->isEnabled() && !w->btnRetEksp->isEnabled() &&
                                 !w->btnAabenPoint->isEnabled() && !w->btnLukPoint->isEnabled() &&
                                 !w->btnPointHandtering->isEnabled() && !w->mnuVIMIntegration->isEnabled();
                ran << QString(name) + (off ? " (knapper slukket)" : "");
                if (duringOpen)
                    duringOpen();
            };
        };
        a.terminalOpen = terminal("aaben");
        a.terminalHandling = terminal("haandtering");
        w = std::make_unique<TsfrmMain>(ctx, a, QStringList{fx.folder()});
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_VERIFY(w->GrEksp->hasFocus());
    }
};
}

void TestApplication::uncaughtErrorsAreShownWithTheirOwnText()
{
    ModalHandler h;
    h.arm([](QWidget *w) { static_cast<QMessageBox *>(w)->accept(); });
    QTimer::singleShot(0, [] { throw std::runtime_error("Noget gik galt"); });
    QTRY_VERIFY(h.done());
    QCOMPARE(h.seenTexts.value(0), QString("Noget gik galt"));
}

void TestApplication::terminalButtonsFollowTheCardTerminalSetting_data()
{
    QTest::addColumn<int>("benyt");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("openCaption");
    QTest::addColumn<bool>("handlingVisible");
    QTest::newRow("off, folder set") << 0 << "/tmp/vim" << 0 << QString::fromUtf8("Åben Point terminal [F5]") << true;
    QTest::newRow("Point") << 1 << "  " << 1 << QString::fromUtf8("Åben Point terminal [F5]") << true;
    QTest::newRow("VIM") << 1 << "/tmp/vim" << 2 << QString::fromUtf8("Åben P400 Terminal [F5]") << false;
}

void TestApplication::terminalButtonsFollowTheCardTerminalSetting()
{
    QFETCH(int, benyt);
    QFETCH(QString, folder);
    QFETCH(int, mode);
    QFETCH(QString, openCaption);
    QFETCH(bool, handlingVisible);
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    {
        auto dm = fx.db.module();
        dm->Qtemp.setSql("Update AFDELINGSOPLYSNINGER Set BENYTDKKOFFLINE=:P1");
        dm->Qtemp.setParam("P1", benyt);
        dm->Qtemp.exec();
        dm->trDefault.commit();
    }
    fx.writeIni(fx.db.path);
    IniFile(fx.iniPath()).writeString("VIM Integration", "Communicationfolder", folder);
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    p.show();
    TsfrmMain &w = p.mainWindow();
    QTRY_VERIFY(w.windowTitle().startsWith("Kolvani Offline Kasse (version: "));
    QCOMPARE(w.windowTitle(), QString("Kolvani Offline Kasse (version: 1.0.0.1)"));
    QCOMPARE(p.context().TerminalMode, mode);
    QCOMPARE(w.btnAabenPoint->text(), openCaption);
    QCOMPARE(w.btnPointHandtering->isVisible(), handlingVisible);
    QVERIFY(w.btnLukPoint->isVisible());
}

void TestApplication::secondStartDoesNoStartupWork()
{
    const QString exe = qEnvironmentVariable("KOLVANI_BUILD_DIR") + "/src/app/KolvaniSalgOffline";
    if (!QFile::exists(exe))
        QSKIP("the program is not built next to the tests");
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KOLVANI_INSTANCE_KEY", "kolvani-test-instance-" + QString::number(QCoreApplication::applicationPid()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {fx.folder()});
    QVERIFY(first.waitForStarted());
    QTest::qWait(1500); // let it take the lock and start up
    QCOMPARE(first.state(), QProcess::Running);

    // A second start with a folder that has no configuration: a till doing start-up work would
    // stop at the question about the missing file; this one must end at once and create nothing.
    QTemporaryDir empty;
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {empty.path()});
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!QFile::exists(empty.path() + "/KolvaniOffline.ini"));
    QCOMPARE(first.state(), QProcess::Running);
    // SIGTERM ends the till as closing its window does.
    first.terminate();
    const bool ended = first.waitForFinished(5000);
    if (!ended)
        first.kill();
    QVERIFY(ended);
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
}

void TestApplication::secondStartRestoresTheWindowAsItWas()
{
    // A maximised till that was minimised comes back maximised, not at its smallest size.
    MainFixture m;
    m.start();
    TsfrmMain &w = *m.w;
    w.setWindowState(Qt::WindowMaximized);
    w.setWindowState(w.windowState() | Qt::WindowMinimized);
    w.BringToFront();
    QVERIFY(!(w.windowState() & Qt::WindowMinimized));
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QVERIFY(w.isVisible());
    w.setWindowState(Qt::WindowMinimized);
    w.BringToFront();
    QVERIFY(!(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
}

void TestApplication::menusAndShortcutsRunTheirActions()
{
    MainFixture m;
    m.start();
    QVERIFY(m.ctx.StartupOK);
    TsfrmMain &w = *m.w;
    struct Entry {
        QAction *action;
        QString menu, text;
        QKeySequence key;
        QString ran;
        bool refocus;
    };
    const QKeySequence none;
    const QList<Entry> entries = {
        {w.mnuSalg, "&Indstillinger", "&Salg", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "salg", true},
        {w.mnuPrinter, "&Indstillinger", "&Printer", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), "printer", true},
        {w.mnuAfdeling, "&Indstillinger", "&Afdeling", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), "afdeling", true},
        {w.mnuVIMIntegration, "&Indstillinger", "VIM Integration (administrative funktioner)", none, "vim", false},
        {w.mnuUdskrivTransaktioner, "&Diverse", "&Udskriv Transaktioner", QKeySequence(Qt::CTRL | Qt::Key_T), "udskriv", true},
        {w.mnuForespoergPaaBon, "&Diverse", QString::fromUtf8("&Forespørg på Bon"), none, "forespoerg", true},
        {w.mnuAabenPengeskuffe, "&Diverse", QString::fromUtf8("&Åben Pengeskuffe"), QKeySequence(Qt::CTRL | Qt::Key_A),
         "skuffe 1 Ole", false},
        {w.mnuEksporter, "&Diverse", "&Eksporter", none, "eksport", false},
    };
    for (const Entry &e : entries) {
        QVERIFY(e.action);
        QCOMPARE(e.action->text(), e.text);
        QCOMPARE(e.action->shortcut(), e.key);
        QCOMPARE(e.action->isVisible(), e.action != w.mnuForespoergPaaBon);
        const auto *menu = qobject_cast<QMenu *>(e.action->parent());
        QVERIFY2(menu && menu->title() == e.menu, qPrintable(e.text));
        m.ran.clear();
        w.btnAfslut->setFocus();
        if (e.key.isEmpty())
            e.action->trigger();
        else
            QTest::keySequence(w.btnAfslut, e.key);
        QCOMPARE(m.ran, QStringList{e.ran});
        QCOMPARE(w.GrEksp->hasFocus(), e.refocus);
        // From the clerk list the shortcut reaches the menu too, not the list.
        if (!e.key.isEmpty()) {
            m.ran.clear();
            w.GrEksp->setFocus();
            QTest::keySequence(w.GrEksp, e.key);
            QCOMPARE(m.ran, QStringList{e.ran});
        }
    }
    QCOMPARE(m.ctx.clerk.EkspNr, QString("1")); // the export's clerk

    // The clerk list is yellow while it has the focus.
    w.GrEksp->setFocus();
    QCOMPARE(w.GrEksp->viewport()->palette().color(QPalette::Base), QColor(Qt::yellow));
    w.btnAfslut->setFocus();
    QVERIFY(w.GrEksp->viewport()->palette().color(QPalette::Base) != QColor(Qt::yellow));
}

void TestApplication::escapeClosesAndClosingTouchesOnlyAnOpenPointTerminal_data()
{
    QTest::addColumn<bool>("pointOpen");
    QTest::addColumn<QStringList>("ran");
    QTest::newRow("terminal closed") << false << QStringList{"vim frigivet"};
    QTest::newRow("terminal open") << true << QStringList{"luk point", "vim frigivet"};
}

void TestApplication::escapeClosesAndClosingTouchesOnlyAnOpenPointTerminal()
{
    QFETCH(bool, pointOpen);
    QFETCH(QStringList, ran);
    MainFixture m;
    m.start();
    m.pointOpen = pointOpen;
    m.ctx.TerminalMode = 1;
    QTest::keyClick(m.w->GrEksp, Qt::Key_Escape);
    QVERIFY(!m.w->isVisible());
    QCOMPARE(m.ran, ran);
    QCOMPARE(m.buttonsDisabledDuringClose, pointOpen);
    QVERIFY(m.w->btnAfslut->isEnabled());
}

void TestApplication::aFailedSaleChecksTheStartupDataAgain()
{
    MainFixture m;
    m.start();
    QCOMPARE(m.printerChecks, 1);
    // Double-click asks for the card, whichever row was clicked.
    emit m.w->GrEksp->cellDoubleClicked(0, 1);
    QCOMPARE(m.ran, QStringList{"salg 1"});
    QVERIFY(m.ctx.clerk.SalgAktiv);
    QCOMPARE(m.printerChecks, 1);

    m.saleFails = true;
    m.ran.clear();
    ModalHandler h;
    h.arm([](QWidget *w) { static_cast<QMessageBox *>(w)->accept(); });
    QTest::keyClick(m.w->GrEksp, Qt::Key_1);
    QTest::keyClick(m.w->GrEksp, Qt::Key_Return);
    QVERIFY(h.done());
    QCOMPARE(h.seenTexts.value(0), QString("Salget fejlede"));
    QCOMPARE(m.ran, QStringList{"salg 1"});
    QVERIFY(!m.ctx.clerk.SalgAktiv);
    QCOMPARE(m.printerChecks, 2);
    QCOMPARE(m.w->SearchPrefix, QString());
    QCOMPARE(m.w->GrEksp->rowCount(), 1);
}

void TestApplication::fullLengthCardNumbersTypedIntoTheClerkList()
{
    MainFixture m;
    m.fx.addClerk("54321", "Fem");
    m.fx.addClerk("5432", "Fire");
    m.start();
    TsfrmMain &w = *m.w;
    QCOMPARE(w.GrEksp->rowCount(), 3);
    ModalHandler h; // answers an error box, should one come
    h.arm([](QWidget *d) { static_cast<QDialog *>(d)->accept(); }, 3000);
    auto rowsShown = [&] {
        QStringList r;
        for (int i = 0; i < w.GrEksp->rowCount(); ++i)
            r << (w.GrEksp->item(i, 0) ? w.GrEksp->item(i, 0)->text() : QString());
        return r;
    };
    QTest::keyClicks(w.GrEksp, "5432");
    QStringList both = rowsShown();
    both.sort(); // no order is asked for with a prefix
    QCOMPARE(both, QStringList({"5432", "54321"}));
    QTest::keyClick(w.GrEksp, Qt::Key_1);
    QCOMPARE(rowsShown(), QStringList{"54321"});
    QTest::keyClick(w.GrEksp, Qt::Key_7); // a scanner's longer number matches nobody
    QCOMPARE(rowsShown(), QStringList{QString()});
    QVERIFY(h.seenTexts.isEmpty());
    QVERIFY(!h.done());
    // Any other character empties the prefix; five digits and Enter start the sale at once.
    QTest::keyClick(w.GrEksp, Qt::Key_Space);
    QCOMPARE(w.SearchPrefix, QString());
    QTest::keyClicks(w.GrEksp, "54321");
    QTest::keyClick(w.GrEksp, Qt::Key_Return);
    QCOMPARE(m.ran, QStringList{"salg 54321"});
    QVERIFY(h.seenTexts.isEmpty());
}

void TestApplication::functionKeysRunTheTerminalButtons()
{
    MainFixture m;
    m.start();
    TsfrmMain &w = *m.w;
    QCOMPARE(w.btnAabenPoint->text(), QString::fromUtf8("Åben Point terminal [F5]"));
    QCOMPARE(w.btnLukPoint->text(), QString("Luk Point terminal [F8]"));
    QCOMPARE(w.btnPointHandtering->text(), QString::fromUtf8("Point håndtering [F7]"));
    // Released anywhere in the window; open and close switch the other buttons off meanwhile.
    w.btnAfslut->setFocus();
    QTest::keyRelease(w.btnAfslut, Qt::Key_F5);
    QTest::keyRelease(w.GrEksp, Qt::Key_F8);
    QTest::keyRelease(w.GrEksp, Qt::Key_F7);
    QCOMPARE(m.ran, QStringList({"aaben (knapper slukket)", "luk point", "haandtering"}));
    // A clerk's number and Enter while the terminal opens start no sale inside that wait.
    m.ran.clear();
    m.duringOpen = [&w] {
        QTest::keyClicks(w.GrEksp, "1");
        QTest::keyClick(w.GrEksp, Qt::Key_Return);
    };
    QTest::keyRelease(w.GrEksp, Qt::Key_F5);
    QCOMPARE(m.ran, QStringList{"aaben (knapper slukket)"});
    QCOMPARE(w.SearchPrefix, QString());
    QVERIFY(m.buttonsDisabledDuringClose);
    for (QPushButton *b : {w.btnAfslut, w.btnCreateEksp, w.btnDeleteEksp, w.btnRetEksp, w.btnAabenPoint, w.btnLukPoint,
                           w.btnPointHandtering})
        QVERIFY(b->isEnabled());
    QVERIFY(w.mnuVIMIntegration->isEnabled());
    QVERIFY(w.GrEksp->hasFocus());
}

void TestApplication::noMenuOpensOverATerminalWait()
{
    MainFixture m;
    m.start();
    TsfrmMain &w = *m.w;
    const QList<QAction *> menus = {w.mnuSalg, w.mnuPrinter, w.mnuAfdeling, w.mnuVIMIntegration,
                                    w.mnuUdskrivTransaktioner, w.mnuForespoergPaaBon, w.mnuAabenPengeskuffe, w.mnuEksporter};
    const QList<QKeySequence> keys = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_T),
                                      QKeySequence(Qt::CTRL | Qt::Key_A)};
    int enabledDuring = -1;
    m.duringOpen = [&] {
        enabledDuring = 0;
        for (QAction *a : menus) {
            enabledDuring += a->isEnabled();
            a->trigger();
        }
        for (const QKeySequence &k : keys)
            QTest::keySequence(w.GrEksp, k);
    };
    for (Qt::Key f : {Qt::Key_F5, Qt::Key_F7}) {
        m.ran.clear();
        QTest::keyRelease(w.GrEksp, f);
        QCOMPARE(enabledDuring, 0);
        QVERIFY2(m.ran.size() == 1, qPrintable(m.ran.join("|"))); // the terminal action alone
    }
    // Afterwards they all work again (the hidden lookup entry stays as it was).
    for (QAction *a : menus)
        QVERIFY(a->isEnabled() || !a->isVisible());
    m.ran.clear();
    w.mnuForespoergPaaBon->trigger();
    QCOMPARE(m.ran, QStringList{"forespoerg"});
}

void TestApplication::enterPressesTheFocusedButton()
{
    // The clerk tabs to a button and presses either Enter key.
    MainFixture m;
    m.start();
    TsfrmMain &w = *m.w;
    const QList<std::tuple<QPushButton *, Qt::Key, Qt::KeyboardModifiers, QString>> cases = {
        {w.btnAabenPoint, Qt::Key_Return, Qt::NoModifier, "aaben (knapper slukket)"},
        {w.btnLukPoint, Qt::Key_Enter, Qt::KeypadModifier, "luk point"},
        {w.btnPointHandtering, Qt::Key_Return, Qt::NoModifier, "haandtering"},
    };
    for (const auto &[button, key, mods, ran] : cases) {
        m.ran.clear();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, key, mods);
        QCOMPARE(m.ran, QStringList{ran});
    }
    w.btnAfslut->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.btnAfslut, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!w.isVisible());
}

void TestApplication::pointTerminalThroughTheProgram_data()
{
    QTest::addColumn<int>("benyt");
    QTest::addColumn<int>("mode");
    QTest::newRow("card terminal in use") << 1 << 1;
    // The buttons are shown without the setting too, and a VIM folder does not take them over.
    QTest::newRow("setting off, VIM folder set") << 0 << 0;
}

void TestApplication::pointTerminalThroughTheProgram()
{
    QFETCH(int, benyt);
    QFETCH(int, mode);
    PointSim sim;
    QVERIFY(sim.start());
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    {
        auto dm = fx.db.module();
        dm->Qtemp.setSql("Update AFDELINGSOPLYSNINGER Set BENYTDKKOFFLINE=:P1");
        dm->Qtemp.setParam("P1", benyt);
        dm->Qtemp.exec();
        dm->trDefault.commit();
    }
    fx.writeIni(fx.db.path);
    IniFile(fx.iniPath()).writeString("POINT", "Mappe", sim.folder());
    if (benyt == 0)
        IniFile(fx.iniPath()).writeString("VIM Integration", "Communicationfolder", fx.folder());
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    p.show();
    TsfrmMain &w = p.mainWindow();
    QTRY_VERIFY(w.windowTitle().startsWith("Kolvani Offline Kasse (version: "));
    QCOMPARE(p.context().TerminalMode, mode);
    QVERIFY(p.pointHandler());
    QTest::keyRelease(w.GrEksp, Qt::Key_F5);
    QVERIFY(p.pointHandler()->PointAaben);
    bool shown = false;
    QTimer::singleShot(300, [&] {
        shown = p.pointHandler()->isVisible();
        p.pointHandler()->btnClose->click();
    });
    QTest::keyRelease(w.GrEksp, Qt::Key_F7);
    QVERIFY(shown);
    QTest::keyRelease(w.GrEksp, Qt::Key_F8);
    QVERIFY(!p.pointHandler()->PointAaben);
    QStringList names;
    for (const auto &r : sim.requests())
        names << r.name;
    QCOMPARE(names, QStringList({"Init.p", "Open.p", "Close.p"}));
}

int main(int argc, char **argv)
{
    KolvaniApplication app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_application.moc"
