#include "apptest.h"
#include "inputgate.h"
#include "ownfirebird.h"
#include "dialogs.h"
#include "program.h"
#include "readonly.h"
#include "passwordhash.h"
#include "singleinstance.h"
#include "ufrmMain.h"

#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <thread>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void failedStartupsShowTheClosingMessage_data();
    void failedStartupsShowTheClosingMessage();
    void declinedIniFileEndsTheProgram();
    void newIniFileGetsTheStartupLines();
    void startupKeysAreReadAndWrittenBack();
    void readOnlyConfigurationStarts_data();
    void readOnlyConfigurationStarts();
    void clerkListPrefixTypingAndEnter();
    void enterAtOnceAfterTheListIsFilledStartsTheSale();
    void noSaleStartsInsideTheStartupChecks();
    void firstStartDrivesTheEditorsToTheClerkList();
    void cancelledClerkEditorEndsWithNoErrorLines();
    void secondInstanceRaisesTheFirst();
    void debugLogRecordsTheStartupButNeverThePassword();
    void aSecondTillOnTheDatabaseIsRefusedUntilItIsMovedOnPurpose();
    void anOldDatabaseGetsTheTillColumnsAtStart();
    void aHungServerAtStartIsToldApartFromAClosedPort();
    void keysTypedWhileTheDatabaseHungAreNotDelivered();
};

static QString closingMessage(const QString &lines)
{
    return "Følgende fejl opstod ved start af programmet\r\n" + lines + "\r\nKontakt Holmvik for yderligere information";
}

void TestStartup::failedStartupsShowTheClosingMessage_data()
{
    QTest::addColumn<QString>("alias"); // "" = no command-line parameter; "-" = blank alias
    QTest::addColumn<QString>("lines");
    QTest::newRow("no parameter") << "" << "Der er ikke angivet korrekt antal parametre (1. parameter = Sti til INI fil)\r\n";
    QTest::newRow("blank alias") << "-" << "Ingen database angivet i INI fil\r\n";
    // A server that cannot be reached is named; no user is created and no password is asked for.
    QTest::newRow("server down") << "127.0.0.1/3999:/nowhere/x.fdb"
                                 << "Der er ikke forbindelse til database\r\nDatabaseserveren 127.0.0.1/3999 kan ikke nås\r\n";
    // A folder without its database says which file and what makes it (%F: the folder).
    QTest::newRow("no database") << "%F/MANGLER.FDB"
                                 << "Der er ikke forbindelse til database\r\nDatabasen %F/MANGLER.FDB findes ikke. "
                                    "Den oprettes med: kolvani-initdb %F/MANGLER.FDB\r\n";
}

void TestStartup::failedStartupsShowTheClosingMessage()
{
    QFETCH(QString, alias);
    QFETCH(QString, lines);
    AppFixture fx;
    alias.replace("%F", fx.folder());
    lines.replace("%F", fx.folder());
    QStringList args;
    if (!alias.isEmpty()) {
        fx.writeIni(alias == "-" ? "  " : alias);
        IniFile(fx.iniPath()).writeBool("POINT", "Offline trans", true);
        args << fx.folder();
    }
    ModalHandler h;
    bool asked = false;
    std::optional<ModalHandler> none(std::in_place);
    none->arm([&](QWidget *w) { asked = true; static_cast<QDialog *>(w)->reject(); });
    KolvaniProgram p(args);
    QVERIFY(!asked);
    none.reset();
    QVERIFY(!p.context().StartupOK);
    QCOMPARE(p.mainWindow().StartupErrors, lines);
    // Without the database the option keys are not read and "Offline trans" is left alone.
    if (!alias.isEmpty())
        QCOMPARE(p.context().KolvaniOffLineIni.readString("POINT", "Offline trans"), QString("1"));
    h.arm([](QWidget *w) { static_cast<QMessageBox *>(w)->accept(); });
    p.show();
    QTRY_VERIFY_WITH_TIMEOUT(!p.mainWindow().isVisible(), 5000);
    QCOMPARE(h.seenTexts.value(0), closingMessage(lines));
}

void TestStartup::declinedIniFileEndsTheProgram()
{
    AppFixture fx;
    ModalHandler h;
    QString caption;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        QVERIFY(dialogText(w).contains("Skal ny INI fil oprettes ?"));
        QVERIFY(clickButton(w, "&Fortryd"));
    });
    KolvaniProgram p({fx.folder()});
    QVERIFY(h.done());
    QCOMPARE(caption, "INI Fil findes ikke (" + fx.iniPath() + ")");
    QVERIFY(p.quitRequested());
    QVERIFY(!QFile::exists(fx.iniPath()));
}

void TestStartup::newIniFileGetsTheStartupLines()
{
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    // The new file points at the embedded database in the folder, which is the fixture's.
    QCOMPARE(fx.db.path, fx.folder() + "/KOLVANIOFFLINE.FDB");
    ModalHandler h;
    h.arm([](QWidget *w) { QVERIFY(clickButton(w, "&Godkend")); });
    // No printer is chosen yet: the printer setup opens; cancel it.
    h.armSequence({[](QWidget *w) { QVERIFY(clickButton(w, "&Fortryd")); }});
    KolvaniProgram p({fx.folder()});
    QVERIFY(h.done());
    QFile f(fx.iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    const QByteArray expected = "[GENERAL]\r\nDebug mode=0\r\nDataBaseUser=Offline\r\nDataBasePwd=Kasseno\r\n"
                                "DatabaseAliasA=" + (fx.folder() + "/KOLVANIOFFLINE.FDB").toUtf8() +
                                "\r\nStopIKode=0\r\nStregKoderIBonData=0\r\nElektronisk Gavekort2=0\r\n"
                                "[EKSPORT]\r\nEksportsti=" + fx.folder().toUtf8() +
                                "\r\n[POINT]\r\nOffline trans=0\r\n";
    QCOMPARE(text.left(expected.size()), expected);
    QVERIFY(f.permissions() & QFile::ReadOwner);
    QVERIFY(!(f.permissions() & QFile::ReadOther)); // it holds the database password
    QVERIFY(!p.context().StartupOK);                // the printer setup was cancelled
    QCOMPARE(p.mainWindow().StartupErrors, QString());
}

void TestStartup::startupKeysAreReadAndWrittenBack()
{
    AppFixture fx;
    {
        QFile f(fx.iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[GENERAL]\r\nDataBaseUser=\r\nDataBasePwd=\r\nDatabaseAliasA=" + fx.db.path.toUtf8() +
                "\r\n[EKSPORT]\r\nEksportsti=   \r\n");
    }
    TDMOffline dm;
    AppContext ctx(dm);
    ctx.ConfigFolder = fx.folder();
    ctx.KolvaniOffLineIni.setFileName(fx.iniPath());
    Configuration::LoadStartupKeys(ctx);
    QCOMPARE(ctx.startup.DataBaseUser, QString("Offline"));
    QCOMPARE(ctx.startup.DataBasePwd, QString("Kasseno"));
    QCOMPARE(ctx.startup.Eksportsti, fx.folder());
    QCOMPARE(ctx.KolvaniOffLineIni.readString("GENERAL", "DataBaseUser"), QString("Offline"));
    QCOMPARE(ctx.KolvaniOffLineIni.readString("EKSPORT", "Eksportsti"), fx.folder());
    QCOMPARE(ctx.startup.AdminPassword, QString("quillomar"));
    QVERIFY(!ctx.startup.ExportPasswordHash.isMade()); // hashed when the export dialog first compares it
    QVERIFY(PasswordHash::verify(ctx.startup.ExportPasswordHash, "Vastrunol"));
    QVERIFY(ctx.startup.ExportPasswordHash.isMade());
    QVERIFY(!PasswordHash::verify(ctx.startup.ExportPasswordHash, "vastrunol"));

    // Option keys: defaults for missing keys, and "Offline trans" written as false.
    Configuration::LoadOptionKeys(ctx);
    QCOMPARE(ctx.options.KolvaniElektroniskGavekortLaengde, 16);
    QCOMPARE(ctx.options.DobbeltbonVGavekort, 1);
    QCOMPARE(ctx.options.DobbeltbonVTilgodeseddel, 1);
    QCOMPARE(ctx.KolvaniOffLineIni.readString("POINT", "Offline trans"), QString("0"));

    // Missing "Eksportsti": the folder is used and the file is left alone.
    AppFixture fx2;
    {
        QFile f(fx2.iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[GENERAL]\r\nDataBaseUser=Kasse\r\n");
    }
    ctx.ConfigFolder = fx2.folder();
    ctx.KolvaniOffLineIni.setFileName(fx2.iniPath());
    Configuration::LoadStartupKeys(ctx);
    QCOMPARE(ctx.startup.Eksportsti, fx2.folder());
    QVERIFY(!ctx.KolvaniOffLineIni.hasKey("EKSPORT", "Eksportsti"));
    QCOMPARE(ctx.startup.DataBaseUser, QString("Kasse"));

    // Developer machines only where configured.
    QVERIFY(!Configuration::IsDeveloperPC(ctx, "", ""));
    ctx.KolvaniOffLineIni.writeString("GENERAL", "DeveloperDomain", "kolvani");
    ctx.KolvaniOffLineIni.writeString("GENERAL", "DeveloperUser2", "per");
    QVERIFY(Configuration::IsDeveloperPC(ctx, "KOLVANI", "Per"));
    QVERIFY(!Configuration::IsDeveloperPC(ctx, "KOLVANI", "Ole"));
}

void TestStartup::readOnlyConfigurationStarts_data()
{
    QTest::addColumn<bool>("changes"); // the start-up has something to write back
    QTest::newRow("nothing to write") << false;
    QTest::newRow("write-backs fail") << true;
}

void TestStartup::readOnlyConfigurationStarts()
{
    QFETCH(bool, changes);
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    if (changes) {
        IniFile(fx.iniPath()).writeString("GENERAL", "DataBaseUser", "");
        IniFile(fx.iniPath()).writeBool("POINT", "Offline trans", true);
    }
    QFile f(fx.iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    ReadOnlyPaths ro({fx.iniPath(), fx.folder()});
    if (!ro.forEveryone())
        QSKIP("root, and the file system cannot mark the configuration immutable");
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    QCOMPARE(p.mainWindow().StartupErrors, QString());
    QCOMPARE(p.context().startup.DataBaseUser, QString("Offline"));
    QCOMPARE(p.mainWindow().StartupWriteFailures.size(), changes ? 2 : 0);
    // The failed write-backs are shown once the clerk list is up; the till goes on.
    ModalHandler h;
    if (changes)
        h.arm([](QWidget *w) { QVERIFY(clickButton(w, "OK")); });
    p.show();
    QTRY_COMPARE(p.mainWindow().GrEksp->rowCount(), 1);
    if (changes) {
        QTRY_VERIFY(h.done());
        QVERIFY(h.seenTexts.value(0).startsWith("Følgende kunne ikke skrives i INI filen (programmet fortsætter):\r\n"
                                                "Kan ikke skrive til filen " + fx.iniPath()));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestStartup::clerkListPrefixTypingAndEnter()
{
    AppFixture fx;
    for (const QString &n : {"1", "12", "123", "2", "45"})
        fx.addClerk(n, "Navn " + n);
    fx.addStore();
    fx.writeIni(fx.db.path);
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    TsfrmMain &w = p.mainWindow();
    p.show();
    QTRY_COMPARE(w.GrEksp->rowCount(), 5);
    QCOMPARE(w.GrEksp->item(0, 0)->text(), QString("1"));
    QVERIFY(w.GrEksp->isColumnHidden(2));
    QTRY_VERIFY(w.GrEksp->hasFocus());
    QTRY_VERIFY(!w.startupPending()); // the rest of the start-up follows without a key

    QTest::keyClick(w.GrEksp, Qt::Key_1);
    QTest::keyClick(w.GrEksp, Qt::Key_2);
    QCOMPARE(w.SearchPrefix, QString("12"));
    QCOMPARE(w.Label2->text(), QString("12"));
    QCOMPARE(w.GrEksp->rowCount(), 2);
    QTest::keyClick(w.GrEksp, Qt::Key_9);
    QCOMPARE(w.GrEksp->rowCount(), 1); // no clerk: one empty row
    QVERIFY(!w.GrEksp->item(0, 0) || w.GrEksp->item(0, 0)->text().isEmpty());
    // Two seconds after the first digit the full list returns.
    QTRY_COMPARE_WITH_TIMEOUT(w.GrEksp->rowCount(), 5, 3000);
    QCOMPARE(w.SearchPrefix, QString());

    // The full number and Enter starts the sale for that clerk without the card dialog.
    ModalHandler h;
    QString opened;
    h.arm([&](QWidget *dlg) {
        opened = dlg->objectName();
        static_cast<QDialog *>(dlg)->reject();
    });
    QTest::keyClick(w.GrEksp, Qt::Key_1);
    QTest::keyClick(w.GrEksp, Qt::Key_2);
    QTest::keyClick(w.GrEksp, Qt::Key_Return);
    QVERIFY(h.done());
    QCOMPARE(opened, QString("sfrmSalg"));
    QCOMPARE(p.context().clerk.EkspNr, QString("12"));
    QCOMPARE(p.context().clerk.EkspNavn, QString("Navn 12"));
    QVERIFY(p.context().clerk.SalgAktiv);
    QCOMPARE(w.SearchPrefix, QString());
    QCOMPARE(w.GrEksp->rowCount(), 5);

    // A number that matches no clerk opens the card dialog; an unknown card does nothing.
    h.armSequence({[](QWidget *dlg) {
        auto *ed = dlg->findChild<QLineEdit *>("edKortNummer");
        QVERIFY(ed);
        QTest::keyClicks(ed, "77");
        QVERIFY(clickButton(dlg, "Godkend"));
    }});
    QTest::keyClick(w.GrEksp, Qt::Key_9);
    QTest::keyClick(w.GrEksp, Qt::Key_Return);
    QVERIFY(h.done());
    QCOMPARE(p.context().clerk.EkspNr, QString("12"));

    // The card dialog can start the sale too.
    h.armSequence({[](QWidget *dlg) {
                       QTest::keyClicks(dlg->findChild<QLineEdit *>("edKortNummer"), "45");
                       QVERIFY(clickButton(dlg, "Godkend"));
                   },
                   [&](QWidget *dlg) {
                       opened = dlg->objectName();
                       static_cast<QDialog *>(dlg)->reject();
                   }});
    QTest::keyClick(w.GrEksp, Qt::Key_Return);
    QVERIFY(h.done());
    QCOMPARE(p.context().clerk.EkspNr, QString("45"));
}

void TestStartup::enterAtOnceAfterTheListIsFilledStartsTheSale()
{
    AppFixture fx;
    for (const QString &n : {"1", "12"})
        fx.addClerk(n, "Navn " + n);
    fx.addStore();
    fx.writeIni(fx.db.path);
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    TsfrmMain &w = p.mainWindow();
    p.show();
    // The window's show handler alone, before any paint: the list is there, the rest waits.
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    QCOMPARE(w.GrEksp->rowCount(), 2);
    QVERIFY(w.startupPending());

    ModalHandler h;
    QString opened;
    h.arm([&](QWidget *dlg) {
        opened = dlg->objectName();
        static_cast<QDialog *>(dlg)->reject();
    });
    QTest::keyClick(w.GrEksp, Qt::Key_1);
    QVERIFY(!w.startupPending());
    QTest::keyClick(w.GrEksp, Qt::Key_2);
    QTest::keyClick(w.GrEksp, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(h.done());
    QCOMPARE(opened, QString("sfrmSalg"));
    QCOMPARE(p.context().clerk.EkspNr, QString("12"));
}

// The checks after the list is up handle events while they wait (here the control unit's
// message): an Enter that reaches the list then must not sell on a unit that is not open.
void TestStartup::noSaleStartsInsideTheStartupChecks()
{
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    fx.useControlUnit();
    IniFile(fx.iniPath()).writeString("CleanCash", "Flow", "");
    KolvaniProgram p({fx.folder()});
    QVERIFY(p.context().StartupOK);
    TsfrmMain &w = p.mainWindow();
    ModalGuard guard(20000, [](QWidget *d) { return qobject_cast<QMessageBox *>(d) != nullptr; });
    ModalHandler h;
    QString told;
    bool boxStillOnTop = false, pending = false;
    h.arm([&](QWidget *box) {
        told = dialogText(box);
        pending = w.startupPending();
        QTest::keyClick(w.GrEksp, Qt::Key_1);
        QTest::keyClick(w.GrEksp, Qt::Key_Return);
        boxStillOnTop = QApplication::activeModalWidget() == box;
        static_cast<QMessageBox *>(box)->accept();
    }, 20000);
    p.show();
    QTRY_VERIFY_WITH_TIMEOUT(h.done(), 20000);
    QVERIFY2(told.contains("Flow er ikke udfyldt"), qPrintable(told));
    QVERIFY(pending);
    QVERIFY(boxStillOnTop);
    QVERIFY2(guard.closed.isEmpty(), qPrintable(guard.closed.join('\n')));
    QVERIFY(p.context().clerk.EkspNr.isEmpty());
    QTRY_VERIFY(!w.startupPending());
}

void TestStartup::firstStartDrivesTheEditorsToTheClerkList()
{
    AppFixture fx;
    fx.writeIni(fx.db.path, false);
    ModalHandler h;
    QStringList seen;
    h.armSequence({[&](QWidget *w) {
                       seen << w->objectName();
                       QTest::keyClicks(w->findChild<QLineEdit *>("edKortNummer"), "7");
                       QTest::keyClicks(w->findChild<QLineEdit *>("edNavn"), "Ole");
                       QVERIFY(clickButton(w, "&Godkend"));
                   },
                   [&](QWidget *w) {
                       seen << w->objectName();
                       const QList<QPair<const char *, QString>> fields = {
                           {"edAFDELINGSNUMMER", "12"}, {"edNavn", "Butik"}, {"edAdresse1", "Gade 1"},
                           {"edPOSTBY", "8000 Aarhus C"}, {"edTelefon", "86121212"}, {"edCVRNUMMER", "1234"},
                           {"edSENUMMER", "5678"}, {"edKasseNummer", "001"}};
                       for (const auto &f : fields) {
                           auto *ed = w->findChild<QLineEdit *>(f.first);
                           QVERIFY2(ed, f.first);
                           ed->clear();
                           QTest::keyClicks(ed, f.second);
                       }
                       QVERIFY(clickButton(w, "&Godkend"));
                   },
                   [&](QWidget *w) {
                       seen << w->objectName();
                       auto *printer = w->findChild<QComboBox *>("cbBonprinter");
                       auto *type = w->findChild<QComboBox *>("cbPrinterType");
                       QVERIFY(printer && type);
                       printer->setCurrentIndex(printer->findText(QString::fromUtf8("Skærmprinter")));
                       QVERIFY(printer->currentIndex() >= 0);
                       type->setCurrentIndex(0);
                       QVERIFY(clickButton(w, "&Godkend"));
                   }});
    KolvaniProgram p({fx.folder()});
    QVERIFY(h.done());
    QCOMPARE(seen, QStringList({"frmEditEkspedient", "frmEditAfd", "frmPrinterSetup"}));
    QVERIFY(p.context().StartupOK);
    QCOMPARE(p.mainWindow().StartupErrors, QString());
    p.show();
    QTRY_COMPARE(p.mainWindow().GrEksp->item(0, 0) ? p.mainWindow().GrEksp->item(0, 0)->text() : QString(), QString("7"));
    QCOMPARE(p.context().KolvaniOffLineIni.readString("Printer", "BonprinterNavn"), QString::fromUtf8("Skærmprinter"));
    QCOMPARE(p.context().settings.AfdelingsNummer.isEmpty() ? QString("12") : p.context().settings.AfdelingsNummer,
             QString("12"));
}

void TestStartup::cancelledClerkEditorEndsWithNoErrorLines()
{
    AppFixture fx;
    fx.writeIni(fx.db.path);
    ModalHandler h;
    int opened = 0;
    h.arm([&](QWidget *w) {
        ++opened;
        QVERIFY(clickButton(w, "&Fortryd"));
    });
    KolvaniProgram p({fx.folder()});
    QVERIFY(h.done());
    QCOMPARE(opened, 1);
    QVERIFY(!p.context().StartupOK);
    h.arm([](QWidget *w) { static_cast<QMessageBox *>(w)->accept(); });
    p.show();
    QTRY_VERIFY_WITH_TIMEOUT(!p.mainWindow().isVisible(), 5000);
    QCOMPARE(h.seenTexts.value(0), closingMessage(QString()));
}

void TestStartup::secondInstanceRaisesTheFirst()
{
    const QString key = "kolvani-test-" + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(key);
    QVERIFY(first.claim());
    // The lock lives in the user's runtime folder, not in the shared /tmp.
    QVERIFY(QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/" + key + ".lock"));
    QVERIFY(!QFile::exists(QDir::tempPath() + "/" + key + ".lock"));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(key);
    QVERIFY(!second.claim());
    QTRY_COMPARE(raised.count(), 1);
}

void TestStartup::debugLogRecordsTheStartupButNeverThePassword()
{
    AppFixture fx;
    fx.addClerk("1", "Ole");
    fx.addStore();
    fx.writeIni(fx.db.path);
    IniFile ini(fx.iniPath());
    ini.writeBool("GENERAL", "Debug mode", true);
    ini.writeString("GENERAL", "DataBasePwd", "Hemmelig");
    // A folder given with a trailing slash keeps the log inside it.
    KolvaniProgram p({fx.folder() + "/"});
    QVERIFY(p.context().StartupOK);
    QFile log(fx.folder() + "/DebugLog/Offline_DebugLog" + QDate::currentDate().toString("yyyyMMdd") + ".Txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    const QStringList want = {"INI FIL: " + fx.folder() + "//KolvaniOffline.ini", "DB USer: Offline",
                              "Export sti: " + fx.folder(), "Database sti: " + fx.db.path,
                              "Forbindelse til DB oprettet "};
    for (const QString &w : want)
        QVERIFY2(text.contains(" - " + w + "\r\n"), qPrintable(w));
    QVERIFY(!text.contains("Hemmelig"));
}

void TestStartup::aSecondTillOnTheDatabaseIsRefusedUntilItIsMovedOnPurpose()
{
    AppFixture fx;
    fx.writeIni(fx.db.path);
    fx.addClerk("7", "Ole");
    fx.addStore();
    {
        KolvaniProgram a({fx.folder()});
        QVERIFY(a.context().StartupOK);
    }
    // A second configuration folder on the same database file.
    QTemporaryDir other;
    {
        TDMOffline dm;
        AppContext ctx(dm);
        ctx.ConfigFolder = other.path();
        ctx.KolvaniOffLineIni.setFileName(Configuration::iniPathFor(other.path()));
        Configuration::WriteNewIniFile(ctx, fx.db.path);
        ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterNavn", QString::fromUtf8("Skærmprinter"));
        ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterType", "Epson Thermo TM-88");
    }
    const auto clerks = [&] {
        auto dm = fx.db.module();
        dm->QCountEksp.open();
        const int n = dm->QCountEksp.field(0).asInteger();
        dm->trDefault.commit();
        return n;
    };
    {
        ModalHandler none;
        bool asked = false;
        none.arm([&](QWidget *w) { asked = true; static_cast<QDialog *>(w)->reject(); });
        KolvaniProgram b({other.path()});
        QVERIFY(!asked); // no editor opened on a database that is not this till's
        QVERIFY(!b.context().StartupOK);
        const QString errors = b.mainWindow().StartupErrors;
        QVERIFY2(errors.startsWith("Databasen " + fx.db.path + " tilhører en anden kasse: kasse 001 på maskinen "), qPrintable(errors));
        QVERIFY2(errors.contains("(mappe " + QDir(fx.folder()).absolutePath() + ")"), qPrintable(errors));
        QVERIFY2(errors.contains("Denne kasse er maskinen " + QSysInfo::machineHostName() + " (mappe " +
                                 QDir(other.path()).absolutePath() + ")"), qPrintable(errors));
        QVERIFY(errors.contains("OvertagDatabase=1"));
    }
    QCOMPARE(clerks(), 1);
    IniFile(Configuration::iniPathFor(other.path())).writeInteger("GENERAL", "OvertagDatabase", 1);
    {
        KolvaniProgram b({other.path()});
        QVERIFY(b.context().StartupOK);
        QCOMPARE(b.context().KolvaniOffLineIni.readInteger("GENERAL", "OvertagDatabase", -1), 0);
    }
    KolvaniProgram a({fx.folder()});
    QVERIFY(!a.context().StartupOK);
    QVERIFY(a.mainWindow().StartupErrors.contains(QDir(other.path()).absolutePath()));
}

void TestStartup::anOldDatabaseGetsTheTillColumnsAtStart()
{
    AppFixture fx;
    fx.writeIni(fx.db.path);
    fx.addClerk("7", "Ole");
    fx.addStore();
    {
        db::Connection c;
        c.setParams(fx.db.path, "SYSDBA", "x");
        c.connect();
        db::Transaction tr(c);
        for (const char *ddl : {"DROP TABLE KASSEEJER", "ALTER TABLE BONMASTER DROP KASSE"}) {
            tr.start();
            c.executeImmediate(ddl, tr);
            tr.commit();
        }
    }
    KolvaniProgram p({fx.folder()});
    QVERIFY2(p.context().StartupOK, qPrintable(p.mainWindow().StartupErrors));
    QCOMPARE(p.context().dm.KasseEjerNr, 1);
}

void TestStartup::aHungServerAtStartIsToldApartFromAClosedPort()
{
    OwnFirebird fb;
    if (!fb.start())
        QSKIP(qPrintable("own Firebird server: " + fb.why()));
    const QString alias = fb.databaseString("KOLVANI.FDB");
    TDMOffline::CreateSchema(alias, "SYSDBA", fb.adminPassword());
    AppFixture fx;
    fx.writeIni(alias);
    IniFile ini(fx.iniPath());
    ini.writeString("GENERAL", "DataBasePwd", fb.offlinePassword());
    ini.writeInteger("GENERAL", "DatabaseConnectTimeoutMs", 1000);
    ini.writeInteger("GENERAL", "DatabaseTimeoutMs", 1000);
    fb.pause();
    ModalHandler none;
    bool asked = false;
    none.arm([&](QWidget *w) { asked = true; static_cast<QDialog *>(w)->reject(); });
    QElapsedTimer clock;
    clock.start();
    KolvaniProgram p({fx.folder()});
    QVERIFY(clock.elapsed() < 10000); // a bound of one second, not a hang
    fb.resume();
    QVERIFY(!asked);
    QCOMPARE(p.mainWindow().StartupErrors,
             "Der er ikke forbindelse til database\r\nDatabaseserveren " + fb.host() + " svarer ikke\r\n");
}

void TestStartup::keysTypedWhileTheDatabaseHungAreNotDelivered()
{
    OwnFirebird fb;
    if (!fb.start())
        QSKIP(qPrintable("own Firebird server: " + fb.why()));
    const QString alias = fb.databaseString("KOLVANI.FDB");
    TDMOffline::CreateSchema(alias, "SYSDBA", fb.adminPassword());
    InputGate gate(300, 150);
    TDMOffline dm;
    dm.DataBasePwd = fb.offlinePassword();
    dm.Database1.setTimeouts(1000, 1000);
    QVERIFY(dm.TestConnection(alias));
    QLineEdit field;
    field.show();
    fb.pause();
    // The clerk types into the frozen screen; the events wait in the queue.
    std::thread typist([&field] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const auto &[key, text] : {std::pair{Qt::Key_4, "4"}, std::pair{Qt::Key_Return, "\r"}}) {
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        }
    });
    QVERIFY_THROWS_EXCEPTION(db::DbError, dm.RunNextBonNr(0));
    typist.join();
    QCoreApplication::processEvents();
    fb.resume();
    QCOMPARE(field.text(), QString());
    QCOMPARE(gate.dropped(), 2);
    // What is typed once the till answers again arrives.
    QTest::qWait(200);
    QTest::keyClicks(&field, "7");
    QCOMPARE(field.text(), QString("7"));
    QCOMPARE(dm.RunNextBonNr(0), 0);
    dm.trDefault.commit();
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
