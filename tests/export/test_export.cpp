#include "appcontext.h"
#include "clock.h"
#include "codepage.h"
#include "dialogs.h"
#include "exportfixture.h"
#include "ownfirebird.h"
#include "passwordhash.h"
#include "testdb.h"
#include "transexporter.h"
#include "ufrmEksporter.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
const QDateTime kSaleTime(QDate(2026, 12, 18), QTime(10, 11, 12));
const QDateTime kStamp(QDate(2026, 12, 18), QTime(14, 7, 9));

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Answers the password question with `pwd` (empty optional: cancel).
ModalHandler::Fn answerPassword(const QString &pwd, bool cancel = false)
{
    return [pwd, cancel](QWidget *w) {
        QCOMPARE(w->windowTitle(), QString("Password"));
        auto *ed = w->findChild<QLineEdit *>("edAutKode");
        QVERIFY(ed);
        QCOMPARE(ed->maxLength(), 20);
        QCOMPARE(ed->echoMode(), QLineEdit::Password);
        if (cancel) {
            QVERIFY(clickButton(w, "&Afbryd"));
            return;
        }
        QTest::keyClicks(ed, pwd);
        QVERIFY(clickButton(w, "&Godkend"));
    };
}

ModalHandler::Fn acceptMessage(QString *seen)
{
    return [seen](QWidget *w) {
        *seen = dialogText(w);
        auto *mb = qobject_cast<QMessageBox *>(w);
        QVERIFY(mb);
        mb->accept();
    };
}
}

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setSource([] { return kStamp; }); }
    void cleanup() { Clock::setSource({}); }

    void fieldRules_data();
    void fieldRules();
    void lastAndReturMarking();
    void amountsLeaveInWholeOere();
    void selectionConditionsAndDates();
    void nullColumnsAndCharacterSet();

    void dialogExportMatchesTheFileByteForByte();
    void passwordGuardsEveryChoiceButThree();
    void choicesThroughTheDialog_data();
    void choicesThroughTheDialog();
    void folderButtons();

    void choiceTwoTwiceRaisesOverfortByTwo();
    void noRowsWritesNothing();
    void missingOrReadOnlyFolderLosesNothing();
    void failureAfterTheFilesLeavesNoFileAndOverfortUnchanged();
    void diskFullWhileWriting();
    void processDyingMidExportLeavesOnlyAPartFile();
    void markWhoseAnswerIsLostKeepsTheFilesItStandsFor();
};

// One row through the 23 fields; the fields that matter are compared by number.
void TestExport::fieldRules_data()
{
    QTest::addColumn<int>("art");
    QTest::addColumn<QString>("ekstra");
    QTest::addColumn<QString>("betvej");
    QTest::addColumn<double>("salg");
    QTest::addColumn<double>("antal");
    QTest::addColumn<QString>("deb");
    QTest::addColumn<QStringList>("want"); // "n=value" pairs

    QTest::newRow("head text: ; and CR LF") << 99 << "Tak; for\r\nbesøg" << "" << 0.0 << 0.0 << "0"
                                            << QStringList{"7=\"Tak, for besøg\"", "13=\" \"", "22=\" \"", "23=\"\""};
    QTest::newRow("item keeps ; but no line break") << 0 << "AB;CD\r\nEF" << "Kort: 1\n2" << 0.0 << 0.0 << "0\r\n1"
                                                    << QStringList{"7=\"AB;CD EF\"", "6=\"0 1\"", "22=\"1 2\""};
    QTest::newRow("Kontant") << 16 << "" << "Kontant" << 50.0 << 0.0 << "0"
                             << QStringList{"13=\"Kontant\"", "22=\" \"", "10=5000"};
    QTest::newRow("gift card") << 16 << "" << "Gavekort: 998877" << 20.0 << 0.0 << "0"
                               << QStringList{"13=\"Gavekort\"", "22=\"998877\""};
    QTest::newRow("several colons") << 16 << "" << "Valuta: EUR: 7,45" << 1.0 << 0.0 << "0"
                                    << QStringList{"13=\"Valuta\"", "22=\"EUR: 7,45\""};
    QTest::newRow("colon without space") << 16 << "" << "Kort:1234" << 1.0 << 0.0 << "0"
                                         << QStringList{"13=\"Kort\"", "22=\"1234\""};
    QTest::newRow("colon only") << 16 << "" << ":" << 1.0 << 0.0 << "0" << QStringList{"13=\" \"", "22=\" \""};
    QTest::newRow("-12.5 and 1") << 0 << "" << "" << -12.5 << 1.0 << "0" << QStringList{"10=-1250", "11=100"};
    QTest::newRow("rounding") << 0 << "" << "" << 0.125 + 1e-9 << 2.675 << "0" << QStringList{"10=13", "11=268"};
    QTest::newRow("quotes removed, empty is a space")
        << 0 << "" << "\"Kon\"tant\"" << 0.0 << 0.0 << "\"\"" << QStringList{"6=\" \"", "13=\"Kontant\""};
}

void TestExport::fieldRules()
{
    QFETCH(int, art);
    QFETCH(QString, ekstra);
    QFETCH(QString, betvej);
    QFETCH(double, salg);
    QFETCH(double, antal);
    QFETCH(QString, deb);
    QFETCH(QStringList, want);
    ExportTransRow r;
    r.id = "5";
    r.dato = kSaleTime;
    r.art = art;
    r.artText = QString::number(art);
    r.bonnr = "1";
    r.ekspedient = "7";
    r.debitornummer = deb;
    r.ekstrabontekst = ekstra;
    r.betvej = betvej;
    r.salgspris = ExportFormat::AmountOf(salg);
    r.antal = antal;
    r.bonprintet = "0";
    r.momsbon = "0";
    r.overfort = "0";
    const QString line = ExportFormat::TransLine(r, 0, {"7", "Søren", "12", "003"});
    // Split on ";" only where the field count allows: the item row's text holds one.
    QStringList fields = line.split(';');
    if (fields.size() == 24) {
        fields[6] += ";" + fields[7];
        fields.removeAt(7);
    }
    QCOMPARE(fields.size(), 23);
    QCOMPARE(fields[1], QString("\"18-12-2026 10:11:12\""));
    for (const QString &w : want) {
        const int n = w.section('=', 0, 0).toInt();
        QCOMPARE(fields[n - 1], w.section('=', 1));
    }
}

// Amount columns reach the file in whole øre. Every row but the marked ones gives the bytes the
// file always had (amount × 100 rounded); an exact half øre now goes away from zero by its
// decimal, where the binary product used to tip it either way.
void TestExport::amountsLeaveInWholeOere()
{
    struct Case {
        double kost, salg, antal, moms;
        const char *fields; // 9-12
    };
    const Case cases[] = {
        {10, 59.9, 2, 11.98, "1000;5990;200;1198"},
        {0, -10.1, 0, 0, "0;-1010;0;0"},                   // money paid back
        {-8, -22, -1, -4.4, "-800;-2200;-100;-440"},        // a return
        {0, 245.9589, 0, 0, "0;24596;0;0"},                 // a currency at its rate, stored unrounded
        {12.345, 19.99, 0.125, 3.998, "1235;1999;13;400"},  // VAT of one line, a quantity in thousandths
        {0, -12.345, -1.5, -3.998, "0;-1235;-150;-400"},
        {0.004, -0.004, 0, 0.333, "0;0;0;33"},              // below half an øre; no "-0"
        {0, -0.005, 0, 0.015, "0;-1;0;2"},
        {0, 1234567.891, 1, 246913.578, "0;123456789;100;24691358"},
        {0, 0.285, 0, 1.005, "0;29;0;101"},                 // half an øre: was 28 and 100
        {0, -0.285, 0, -1.005, "0;-29;0;-101"},             // was -28 and -100
        {2.675, 0, 2.675, 0, "268;0;268;0"},
    };
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    int bonnr = 1;
    for (const Case &c : cases)
        addTrans(*dm, kSaleTime, {0, bonnr++, "1", c.kost, c.salg, c.antal, c.moms, {}, "Vare"});
    dm->trDefault.commit();
    TransExporter ex(*dm);
    const auto r = ex.run(ExportSelection{}, t.folder(), "7", "Ole");
    QCOMPARE(r.message, QString("Posterne er eksporteret."));
    const QList<QByteArray> lines = readAll(r.txtPath).split('\n');
    QCOMPARE(lines.size(), int(std::size(cases)) + 2);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QList<QByteArray> f = lines[i + 1].split(';');
        QCOMPARE(f.mid(8, 4).join(';'), QByteArray(cases[i].fields));
    }
}

void TestExport::lastAndReturMarking()
{
    ExportTransRow r;
    r.art = 16;
    const ExportContext c;
    auto field23 = [&](int art, int next) {
        r.art = art;
        return ExportFormat::TransLine(r, next, c).section(';', -1);
    };
    QCOMPARE(field23(16, 16), QString("\"\""));
    QCOMPARE(field23(16, 20), QString("\"Last\""));
    QCOMPARE(field23(16, 99), QString("\"Last\""));
    QCOMPARE(field23(16, -1), QString("\"Last\""));
    QCOMPARE(field23(20, 20), QString("\"Retur\""));
    QCOMPARE(field23(0, 16), QString("\"\""));
    QCOMPARE(ExportFormat::Stamp(kStamp), QString("2026-12-18-14-07-09"));
}

void TestExport::selectionConditionsAndDates()
{
    ExportSelection s;
    s.fra0 = QDate(2026, 12, 1);
    s.til0 = QDate(2026, 12, 2);
    s.fra1 = QDate(2026, 11, 1);
    s.til1 = QDate(2026, 11, 3);
    s.choice = 0;
    QCOMPARE(s.condition(), QString("WHERE Dato>=:PFRA AND Dato<=:PTIL"));
    QCOMPARE(s.from(), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    QCOMPARE(s.to(), QDateTime(QDate(2026, 12, 2), QTime(23, 59)));
    s.choice = 1;
    QCOMPARE(s.condition(), QString("WHERE Dato>=:PFRA AND Dato<=:PTIL AND overfort=0"));
    QCOMPARE(s.to(), QDateTime(QDate(2026, 11, 3), QTime(23, 59)));
    s.choice = 2;
    QCOMPARE(s.condition(), QString());
    s.choice = 3;
    QCOMPARE(s.condition(), QString("WHERE overfort=0"));

    // The range ends at 23:59 on the to-date: a row at 23:59:30 is outside it.
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    addTrans(*dm, QDateTime(QDate(2026, 12, 2), QTime(23, 59)), {99, 1});
    addTrans(*dm, QDateTime(QDate(2026, 12, 2), QTime(23, 59, 30)), {99, 2});
    addTrans(*dm, QDateTime(QDate(2026, 12, 1), QTime(0, 0)), {99, 3});
    dm->trDefault.commit();
    TransExporter ex(*dm);
    s.choice = 0;
    const auto r = ex.run(s, t.folder(), "7", "Ole");
    QCOMPARE(int(r.outcome), int(TransExporter::Outcome::Exported));
    QCOMPARE(r.total, 2);
    QCOMPARE(overfortValues(*dm), (QList<int>{1, 0, 1}));
}

// Nulls read as the data layer reads them; characters outside Windows-1252 become "?".
void TestExport::nullColumnsAndCharacterSet()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    dm->trDefault.startIfInactive();
    dm->Qtemp.setSql("insert into BONTRANS (ART, BONNR) values (0, 9)");
    dm->Qtemp.exec();
    addTrans(*dm, kSaleTime, {0, 9, "x", 0, 1, 1, 0, {}, "Kaffe \u20ac \u2603 \u00e6"});
    dm->Qtemp.setSql("insert into BONTRANS (ART) values (99)");
    dm->Qtemp.exec();
    dm->trDefault.commit();
    // A row without a receipt number takes no control code along, not even one of receipt 0.
    dm->WriteCleanCash(1, 0, "NUL", "12", "003");
    dm->WriteCleanCash(1, 9, "NI", "12", "003");
    TransExporter ex(*dm);
    const auto r = ex.run(ExportSelection{}, t.folder(), "7", "Ole");
    QCOMPARE(r.message, QString("Posterne er eksporteret."));
    const QList<QByteArray> lines = readAll(r.txtPath).split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[3], QByteArray("3;\"\";99; ; ;\" \";\" \";\" \";0;0;0;0;\" \";\" \";0; ;0;7;\"Ole\"; ; ;\" \";\"\"\r"));
    QCOMPARE(readAll(r.ccPath), QByteArray("ID;DATO;ART;BONNR;CONTROLCODE\r\n\"2\";\"18-12-2026 00:00:00\";\"1\";\"9\";\"NI\"\r\n"));
    QCOMPARE(lines[1], QByteArray("1;\"\";0;9; ;\" \";\" \";\" \";0;0;0;0;\" \";\" \";0; ;0;7;\"Ole\"; ; ;\" \";\"\"\r"));
    QVERIFY2(lines[2].contains(";\"Kaffe \x80 ? \xe6\";"), lines[2].constData());
}

void TestExport::dialogExportMatchesTheFileByteForByte()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    dm->EnsureCleanCashTable();
    addStore(*dm);
    addTrans(*dm, kSaleTime, {99, 1, {}, 0, 0, 0, 0, {}, {}, "Tak; for\r\nbesøg"});
    addTrans(*dm, kSaleTime, {0, 1, "1234", 10, 59.9, 2, 11.98, {}, "Æble \"rød\""});
    addTrans(*dm, kSaleTime, {16, 1, {}, 0, 50, 0, 0, "Kontant"});
    addTrans(*dm, kSaleTime, {16, 1, {}, 0, 20, 0, 0, "Gavekort: 998877"});
    addTrans(*dm, kSaleTime, {20, 1, {}, 0, -10.1, 0, 0, "Kontant"});
    addTrans(*dm, QDateTime(QDate(2026, 12, 18), QTime(11, 0)), {255, 2, {}, 0, 0, 0, 0, {}, {}, "Bon Annulleret"});
    dm->trDefault.commit();
    dm->WriteCleanCash(100, 0, "CleanCash Ready", "12", "003");
    dm->WriteCleanCash(1, 1, "CODE;1\"x", "12", "003");
    dm->WriteCleanCash(2, 1, "KOPI", "12", "003");
    dm->WriteCleanCash(1, 99, "ANDEN", "12", "003");

    AppContext ctx(*dm);
    ctx.ConfigFolder = t.folder();
    ctx.startup.Eksportsti = t.folder() + "/ud";
    QDir().mkpath(ctx.startup.Eksportsti);
    ctx.clerk.EkspNr = "7";
    ctx.clerk.EkspNavn = "Søren \"Sø\"";

    TfrmEksporter dlg(ctx);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.ItemIndex(), 3);
    QCOMPARE(dlg.Edit1->text(), ctx.startup.Eksportsti);
    QVERIFY(!dlg.lblAntal->isVisible());
    QVERIFY(dlg.dtTransFra->calendarPopup());
    QCOMPARE(dlg.dtTransFra->date(), kStamp.date());

    ModalHandler mh;
    QString seen;
    bool disabledWhileRunning = false;
    dlg.afterStep = [&](const char *) { disabledWhileRunning = !dlg.btnCancel->isEnabled() && !dlg.btnOverfor->isEnabled(); };
    mh.arm(acceptMessage(&seen));
    QTest::mouseClick(dlg.btnOverfor, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(seen, QString("Posterne er eksporteret."));
    QVERIFY(disabledWhileRunning);
    QCOMPARE(dlg.result(), 1);
    QCOMPARE(dlg.lblAntal->text(), QString("6/6 transaktionerne er eksporteret."));

    const QString base = ctx.startup.Eksportsti + "/2026-12-18-14-07-09";
    QCOMPARE(filesIn(ctx.startup.Eksportsti), (QStringList{"2026-12-18-14-07-09.cc", "2026-12-18-14-07-09.txt"}));
    const QByteArray tail = ";\"7\";\"S\xf8ren S\xf8\";12;003;";
    QByteArray want =
        "ID;DATO;Art;BONNR;Ekspedient;Debitornummer;EKSTRABONTEKST;VARENUMMER;KOSTPRIS*100;SALGSPRIS*100;"
        "ANTAL*100;MOMS*100;BETVEJ;VARETEKST;BONPRINTET;MOMSBON;OVERFORT;EKSPOVERFORT;EKSPNAVN;AFD;Maskine;"
        "Nr-Gave-Tilgode-valutapris;Retur/Last\r\n"
        "1;\"18-12-2026 10:11:12\";99;1;7;\"0\";\"Tak, for bes\xf8g\";\" \";0;0;0;0;\" \";\" \";0;0;0;7;\"S\xf8ren "
        "S\xf8\";12;003;\" \";\"\"\r\n"
        "2;\"18-12-2026 10:11:12\";0;1;7;\"0\";\" \";\"1234\";1000;5990;200;1198;\" \";\"\xc6" "ble r\xf8" "d\";0;0;0;7;"
        "\"S\xf8ren S\xf8\";12;003;\" \";\"\"\r\n"
        "3;\"18-12-2026 10:11:12\";16;1;7;\"0\";\" \";\" \";0;5000;0;0;\"Kontant\";\" \";0;0;0;7;\"S\xf8ren S\xf8\";"
        "12;003;\" \";\"\"\r\n"
        "4;\"18-12-2026 10:11:12\";16;1;7;\"0\";\" \";\" \";0;2000;0;0;\"Gavekort\";\" \";0;0;0;7;\"S\xf8ren S\xf8\";"
        "12;003;\"998877\";\"Last\"\r\n"
        "5;\"18-12-2026 10:11:12\";20;1;7;\"0\";\" \";\" \";0;-1010;0;0;\"Kontant\";\" \";0;0;0;7;\"S\xf8ren S\xf8\";"
        "12;003;\" \";\"Retur\"\r\n"
        "6;\"18-12-2026 11:00:00\";255;2;7;\"0\";\"Bon Annulleret\";\" \";0;0;0;0;\" \";\" \";0;0;0;7;\"S\xf8ren "
        "S\xf8\";12;003;\" \";\"\"\r\n";
    Q_UNUSED(tail);
    QCOMPARE(readAll(base + ".txt"), want);
    const QByteArray wantCc = "ID;DATO;ART;BONNR;CONTROLCODE\r\n"
                              "\"2\";\"18-12-2026 00:00:00\";\"1\";\"1\";\"CODE;1x\"\r\n"
                              "\"3\";\"18-12-2026 00:00:00\";\"2\";\"1\";\"KOPI\"\r\n";
    QCOMPARE(readAll(base + ".cc"), wantCc);
    QCOMPARE(overfortValues(*dm), (QList<int>{1, 1, 1, 1, 1, 1}));
}

void TestExport::passwordGuardsEveryChoiceButThree()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    addTrans(*dm, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), {99, 1}); // outside today's range
    dm->trDefault.commit();
    AppContext ctx(*dm);
    ctx.startup.Eksportsti = t.folder();
    ctx.startup.ExportPasswordHash = PasswordHash::make("Vastrunol");
    TfrmEksporter dlg(ctx);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    ModalHandler mh;
    mh.arm(answerPassword("Vastrunol"));
    QTest::mouseClick(dlg.rbChoice[2], Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(dlg.ItemIndex(), 2);

    mh.arm(answerPassword("vastrunol"));
    QTest::mouseClick(dlg.rbChoice[0], Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(dlg.ItemIndex(), 3);

    mh.arm(answerPassword({}, true));
    QTest::mouseClick(dlg.rbChoice[1], Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(dlg.ItemIndex(), 3);

    // The right password typed, then Enter on "&Afbryd": cancelled, not "&Godkend".
    mh.arm([](QWidget *w) {
        auto *ed = w->findChild<QLineEdit *>("edAutKode");
        QTest::keyClicks(ed, "Vastrunol");
        auto *cancel = w->findChild<QPushButton *>("btnFortryd");
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
    });
    QTest::mouseClick(dlg.rbChoice[2], Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(dlg.ItemIndex(), 3);

    // A date of range 1 asks too; refused, the export ignores the dates and takes choice 3.
    mh.arm(answerPassword("forkert"));
    dlg.dtTransFra->setDate(QDate(2026, 1, 1));
    QVERIFY(mh.done());
    QCOMPARE(dlg.ItemIndex(), 3);
    QString seen;
    mh.arm(acceptMessage(&seen));
    dlg.btnOverfor->setFocus();
    QTest::keyClick(dlg.btnOverfor, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(mh.done());
    QCOMPARE(seen, QString("Posterne er eksporteret."));
    QCOMPARE(overfortValues(*dm), QList<int>{1});
}

// Each choice as the clerk makes it: the dates typed into its range, the password given.
void TestExport::choicesThroughTheDialog_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QList<int>>("ids");      // the rows in the file
    QTest::addColumn<QList<int>>("overfort"); // of rows 1..6 afterwards
    QTest::newRow("0: range, exported too") << 0 << QList<int>{1, 2} << QList<int>{1, 2, 0, 1, 0, 0};
    QTest::newRow("1: range, not exported") << 1 << QList<int>{5} << QList<int>{0, 1, 0, 1, 1, 0};
    QTest::newRow("2: all") << 2 << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{1, 2, 1, 2, 1, 1};
    QTest::newRow("3: not exported") << 3 << QList<int>{1, 3, 5, 6} << QList<int>{1, 1, 1, 1, 1, 1};
}

void TestExport::choicesThroughTheDialog()
{
    QFETCH(int, choice);
    QFETCH(QList<int>, ids);
    QFETCH(QList<int>, overfort);
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    const QDate d1(2026, 12, 1), d2(2026, 12, 2), n1(2026, 11, 1), n3(2026, 11, 3);
    const QList<std::pair<QDateTime, int>> rows = {
        {QDateTime(d1, QTime(9, 0)), 0},       {QDateTime(d2, QTime(10, 0)), 1},
        {QDateTime(d2, QTime(23, 59, 30)), 0}, {QDateTime(QDate(2026, 11, 2), QTime(12, 0)), 1},
        {QDateTime(n3, QTime(23, 59)), 0},     {QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59)), 0}};
    for (int i = 0; i < rows.size(); ++i)
        addTrans(*dm, rows[i].first, {99, i + 1});
    dm->Qtemp.setSql("update BONTRANS set OVERFORT=1 where BONNR in (2, 4)");
    dm->Qtemp.exec();
    dm->trDefault.commit();

    AppContext ctx(*dm);
    ctx.startup.Eksportsti = t.folder();
    ctx.startup.ExportPasswordHash = PasswordHash::make("Vastrunol");
    TfrmEksporter dlg(ctx);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    ModalHandler mh;
    if (choice != 3)
        mh.arm(answerPassword("Vastrunol"));
    if (choice == 0) {
        dlg.dtAlleTransFra->setDate(d1);
        dlg.dtAlleTransTil->setDate(d2);
    } else if (choice == 1) {
        dlg.dtTransFra->setDate(n1);
        dlg.dtTransTil->setDate(n3);
    } else if (choice == 2) {
        QTest::mouseClick(dlg.rbChoice[2], Qt::LeftButton);
    }
    QVERIFY(mh.done());
    QCOMPARE(dlg.ItemIndex(), choice);
    QString seen;
    mh.arm(acceptMessage(&seen));
    QTest::mouseClick(dlg.btnOverfor, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(seen, QString("Posterne er eksporteret."));

    QList<QByteArray> lines = readAll(t.folder() + "/2026-12-18-14-07-09.txt").split('\n');
    lines.removeFirst(); // header
    lines.removeLast();  // after the last CR LF
    QList<int> got;
    for (const QByteArray &l : lines)
        got << l.left(l.indexOf(';')).toInt();
    QCOMPARE(got, ids);
    QCOMPARE(overfortValues(*dm), overfort);
}

void TestExport::folderButtons()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    AppContext ctx(*dm);
    ctx.KolvaniOffLineIni.setFileName(t.folder() + "/KolvaniOffline.ini");
    ctx.startup.Eksportsti = t.folder();
    TfrmEksporter dlg(ctx);
    QString askedFrom;
    dlg.chooseFolder = [&](const QString &start) {
        askedFrom = start;
        return QString("/valgt/mappe");
    };
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // By keyboard: Enter in the folder field moves on to "Gennemse", and Enter there opens the choice.
    dlg.Edit1->setFocus();
    QTest::keyClick(dlg.Edit1, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), dlg.btnGennemse);
    QTest::keyClick(dlg.btnGennemse, Qt::Key_Return);
    QCOMPARE(askedFrom, t.folder());
    QCOMPARE(dlg.Edit1->text(), QString("/valgt/mappe"));
    QCOMPARE(ctx.startup.Eksportsti, QString("/valgt/mappe"));
    QVERIFY(!ctx.KolvaniOffLineIni.hasKey("EKSPORT", "Eksportsti"));
    dlg.Edit1->setText("/andet/sted");
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    QCOMPARE(ctx.KolvaniOffLineIni.readString("EKSPORT", "Eksportsti"), QString("/andet/sted"));
    // An emptied field is refused: the saved folder stays, and the field shows it again.
    QStringList shown;
    dlg.showMessage = [&](const QString &m) { shown << m; };
    dlg.Edit1->setText("  ");
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    QCOMPARE(shown, QStringList{TransExporter::NoFolderMessage()});
    QCOMPARE(ctx.KolvaniOffLineIni.readString("EKSPORT", "Eksportsti"), QString("/andet/sted"));
    QCOMPARE(dlg.Edit1->text(), QString("/andet/sted"));
}

void TestExport::choiceTwoTwiceRaisesOverfortByTwo()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    addSale(*dm, kSaleTime, 1);
    TransExporter ex(*dm);
    ExportSelection all;
    all.choice = 2;
    const auto first = ex.run(all, t.folder(), "7", "Ole");
    QCOMPARE(first.message, QString("Posterne er eksporteret."));
    const auto second = ex.run(all, t.folder(), "7", "Ole"); // same stamp: replaces the files
    QCOMPARE(second.message, QString("Posterne er eksporteret."));
    QCOMPARE(overfortValues(*dm), (QList<int>{2, 2, 2, 2, 2}));
    // The second file shows OVERFORT as it was before that export.
    const QList<QByteArray> lines = readAll(second.txtPath).split('\n');
    QCOMPARE(lines[1].split(';')[16], QByteArray("1"));
    QCOMPARE(QFileInfo(first.ccPath).completeBaseName(), QFileInfo(first.txtPath).completeBaseName());
    QCOMPARE(filesIn(t.folder()).filter("2026").size(), 2);

    ExportSelection fresh; // choice 3: nothing left
    QCOMPARE(ex.run(fresh, t.folder(), "7", "Ole").message, QString("Der er ingen transaktioner der opfylder kriterierne"));
    // Without a folder nothing is written or marked.
    const auto none = ex.run(all, "", "7", "Ole");
    QCOMPARE(int(none.outcome), int(TransExporter::Outcome::Failed));
    QCOMPARE(none.message, QString("Der er ikke angivet en eksportmappe. Vælg mappen, filerne skal eksporteres til."));
    QCOMPARE(overfortValues(*dm), (QList<int>{2, 2, 2, 2, 2}));
}

void TestExport::noRowsWritesNothing()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    AppContext ctx(*dm);
    const QString out = t.folder() + "/ud";
    QDir().mkpath(out);
    ctx.startup.Eksportsti = out;
    TfrmEksporter dlg(ctx);
    dlg.show();
    ModalHandler mh;
    QString seen;
    mh.arm(acceptMessage(&seen));
    QTest::mouseClick(dlg.btnOverfor, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(seen, QString("Der er ingen transaktioner der opfylder kriterierne"));
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.btnOverfor->isEnabled() && dlg.btnCancel->isEnabled() && dlg.Edit1->isEnabled());
    QVERIFY(filesIn(out).isEmpty());
}

void TestExport::missingOrReadOnlyFolderLosesNothing()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    addSale(*dm, kSaleTime, 1);
    TransExporter ex(*dm);
    ExportSelection sel;
    auto r = ex.run(sel, t.folder() + "/findes/ikke", "7", "Ole");
    QCOMPARE(int(r.outcome), int(TransExporter::Outcome::Failed));
    QVERIFY2(r.message.startsWith("Fejl i udlæsning. \r\n"), qPrintable(r.message));
    QVERIFY2(r.message.contains("findes/ikke"), qPrintable(r.message));
    QCOMPARE(overfortValues(*dm), (QList<int>{0, 0, 0, 0, 0}));

    const QString ro = t.folder() + "/ro";
    QDir().mkpath(ro);
    bool mounted = false;
    if (geteuid() == 0) {
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", ro}) == 0;
        if (!mounted)
            QSKIP("running as root without mount: a read-only folder cannot be made");
    } else {
        QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    r = ex.run(sel, ro, "7", "Ole");
    if (mounted)
        QProcess::execute("umount", {ro});
    QCOMPARE(int(r.outcome), int(TransExporter::Outcome::Failed));
    QVERIFY2(r.message.startsWith("Fejl i udlæsning. \r\n"), qPrintable(r.message));
    QCOMPARE(overfortValues(*dm), (QList<int>{0, 0, 0, 0, 0}));
}

void TestExport::failureAfterTheFilesLeavesNoFileAndOverfortUnchanged()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    addSale(*dm, kSaleTime, 1);
    for (const char *step : {"txt", "cc", "mark"}) {
        TransExporter ex(*dm);
        ex.afterStep = [step](const char *s) {
            if (qstrcmp(s, step) == 0)
                throw KError("Disken er fuld");
        };
        const auto r = ex.run(ExportSelection{}, t.folder(), "7", "Ole");
        QCOMPARE(r.message, QString("Fejl i udlæsning. \r\nDisken er fuld"));
        QVERIFY2(filesIn(t.folder()).filter("2026-").isEmpty(), qPrintable(filesIn(t.folder()).join(",")));
        QCOMPARE(overfortValues(*dm), (QList<int>{0, 0, 0, 0, 0}));
    }
}

void TestExport::markWhoseAnswerIsLostKeepsTheFilesItStandsFor()
{
    OwnFirebird fb;
    if (!fb.start())
        QSKIP(qPrintable("own Firebird server: " + fb.why()));
    const QString file = fb.databaseString("EKSPORT.FDB").section(':', 1);
    TDMOffline::CreateSchema(fb.databaseString("EKSPORT.FDB"), "SYSDBA", fb.adminPassword());
    AnswerCutter relay(fb.port());
    QVERIFY(relay.port() > 0);
    TDMOffline dm;
    dm.DataBasePwd = fb.offlinePassword();
    QVERIFY(dm.TestConnection(QString("127.0.0.1/%1:").arg(relay.port()) + file));
    dm.EnsureCleanCashTable();
    addSale(dm, kSaleTime, 1);
    QTemporaryDir out;
    Clock::setSource([] { return kStamp; });

    // The mark's commit reaches the server and its answer is lost. Once the server answers
    // again, the rows are found marked: the files stay, they are the only copy for the main system.
    {
        TransExporter ex(dm);
        ex.afterStep = [&](const char *step) {
            if (qstrcmp(step, "mark") == 0)
                relay.cutNextCommitAnswer();
            else if (qstrcmp(step, "uncertain") == 0)
                relay.setAccepting(true);
        };
        const auto r = ex.run(ExportSelection{}, out.path(), "7", "Ole");
        QVERIFY(relay.cut());
        QCOMPARE(r.message, TransExporter::DoneMessage());
        QCOMPARE(filesIn(out.path()).size(), 2);
        QCOMPARE(overfortValues(dm), QList<int>(5, 1));
    }
    // The server stays away: no one can tell, so the files stay and the clerk is told so.
    QDir(out.path()).removeRecursively();
    QDir().mkpath(out.path());
    {
        TransExporter ex(dm);
        ex.afterStep = [&](const char *step) {
            if (qstrcmp(step, "mark") == 0)
                relay.cutNextCommitAnswer();
        };
        const auto r = ex.run(ExportSelection{2}, out.path(), "7", "Ole");
        QVERIFY(relay.cut());
        QVERIFY2(r.message.startsWith("Fejl i udlæsning. Det vides ikke, om posterne blev markeret"), qPrintable(r.message));
        QVERIFY2(r.message.contains(r.txtPath), qPrintable(r.message));
        QCOMPARE(filesIn(out.path()).size(), 2);
        relay.setAccepting(true);
        QCOMPARE(overfortValues(dm), QList<int>(5, 2));
    }
}

namespace {
// Runs this program as a child that exports the database into `folder` (see main()).
QString runChild(const QString &db, const QString &folder, const QString &mode, int *exitCode)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--export-child", db, folder, mode});
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}
}

void TestExport::diskFullWhileWriting()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    for (int b = 1; b <= 150; ++b)
        addSale(*dm, kSaleTime, b, "Ekstra tekst til bonnen");
    dm->EnsureCleanCashTable();
    dm->Database1.disconnect(); // the embedded engine allows one process per file
    const QString out = t.folder() + "/ud";
    QDir().mkpath(out);
    int code = 0;
    const QString said = runChild(t.path, out, "limit:65536", &code);
    QCOMPARE(code, 0);
    QVERIFY2(said.startsWith("Fejl i udlæsning. \r\n"), qPrintable(said));
    QVERIFY2(said.contains("File too large") || said.contains("for stor"), qPrintable(said));
    QVERIFY2(filesIn(out).isEmpty(), qPrintable(filesIn(out).join(",")));
    QCOMPARE(overfortValues(*dm), QList<int>(750, 0));
}

void TestExport::processDyingMidExportLeavesOnlyAPartFile()
{
    TestDb t;
    auto dm = moduleWithCleanCash(t);
    addSale(*dm, kSaleTime, 1);
    dm->EnsureCleanCashTable();
    dm->Database1.disconnect();
    const QString out = t.folder() + "/ud";
    QDir().mkpath(out);
    for (const char *mode : {"die:cc", "die:mark"}) {
        int code = 0;
        runChild(t.path, out, mode, &code);
        QCOMPARE(code, 9);
        for (const QString &f : filesIn(out))
            QVERIFY2(f.endsWith(TransExporter::PartSuffix()), qPrintable(f));
        QCOMPARE(overfortValues(*dm), QList<int>(5, 0));
        dm->Database1.disconnect();
    }
    // The next export replaces the leftovers' names and counts the rows once.
    int code = 0;
    QCOMPARE(runChild(t.path, out, "run", &code), QString("Posterne er eksporteret.\n"));
    QVERIFY(filesIn(out).contains("2026-12-18-14-07-09.txt"));
    QCOMPARE(overfortValues(*dm), QList<int>(5, 1));
}

// The child: exports choice 3 of `db` into `folder`. "limit:N" caps the size of files it may
// write; "die:<step>" ends the process at once after that step; prints the message.
static int exportChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    Clock::setSource([] { return kStamp; });
    TDMOffline dm;
    dm.Database1.setParams(QString::fromLocal8Bit(argv[2]), "Offline", "Kasseno");
    dm.Database1.connect();
    const QString mode = QString::fromLocal8Bit(argv[4]);
    TransExporter ex(dm);
    if (mode.startsWith("limit:")) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{rlim_t(mode.mid(6).toLongLong()), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &lim);
    } else if (mode.startsWith("die:")) {
        const QByteArray step = mode.mid(4).toLatin1();
        ex.afterStep = [step](const char *s) {
            if (step == s)
                _exit(9);
        };
    }
    const auto r = ex.run(ExportSelection{}, QString::fromLocal8Bit(argv[3]), "7", "Ole");
    fputs(r.message.toUtf8().constData(), stdout);
    fputs("\n", stdout);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--export-child") == 0)
        return exportChild(argc, argv);
    QApplication app(argc, argv);
    TestExport t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_export.moc"
