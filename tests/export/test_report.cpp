#include "appcontext.h"
#include "kroner.h"
#include "dialogs.h"
#include "exportfixture.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "salesreport.h"
#include "testdb.h"
#include "ufrmPrintSales.h"
#include "ufrmSporgPaaBon.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {
const QDateTime kT1(QDate(2026, 12, 18), QTime(10, 11, 12));
const QDateTime kT2(QDate(2026, 12, 18), QTime(11, 0, 0));

PrinterProfile epson()
{
    PrinterProfile p;
    PrinterProfile::ApplyBuiltIn("Epson Thermo TM-88", p);
    return p;
}

QString sp(int n) { return QString(n, ' '); }

// Answers the message box or the question dialog that appears with `button`.
ModalHandler::Fn press(const QString &button, QString *seen = nullptr)
{
    return [button, seen](QWidget *w) {
        if (seen)
            *seen = dialogText(w);
        if (auto *mb = qobject_cast<QMessageBox *>(w)) {
            mb->accept();
            return;
        }
        QVERIFY2(clickButton(w, button), qPrintable(button));
    };
}

QString cellText(QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *it = g->item(r, c);
    return it ? it->text() : QString();
}

QList<QStringList> gridRows(QTableWidget *g)
{
    QList<QStringList> out;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < g->columnCount(); ++c)
            row << cellText(g, r, c);
        out << row;
    }
    return out;
}

int postedHeads(TDMOffline &dm)
{
    dm.trDefault.startIfInactive();
    dm.Qtemp.setSql("select count(*) from BONTRANS where BONPRINTET=1");
    dm.Qtemp.open();
    const int n = dm.Qtemp.field(0).asInteger();
    dm.Qtemp.close();
    dm.trDefault.commit();
    return n;
}
}

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void lineLayouts();
    void itemNumberAsBarCodeOrText_data();
    void itemNumberAsBarCodeOrText();
    void wholeReportBytes();

    void windowListsUnpostedNewestFirst();
    void printPostAndExport();
    void noDataAndFailedPrinting();
    void barCodesOnlyForTheFirstPrinterType();

    void reportReadsTheLinesOfEveryUnpostedReceipt();
    void reportAddsTheLinesInWholeOere();

    void lookupListsReceiptsAndShowsTheSelectedOne();
    void lookupShowsTheStoredTimeInTheSpringsMissingHour();
    void lookupNumberFieldAndReprint();
    void lookupPagesReachEveryReceiptByKeyboard();
    void lookupReadsOnAtTheEndOfTheList();
    void enterOnAFocusedButtonPressesIt();
    void lookupGroupBoxesLookAsTheStyleDrawsThem();
};

void TestReport::lineLayouts()
{
    const PrinterProfile p = epson();
    QCOMPARE(p.W(), 42);
    const SalesReportLayout l(p);
    QCOMPARE(l.AntalLine(2), "Antal:" + sp(33) + "2,00");
    QCOMPARE(l.AntalLine(2).size(), 43);
    QCOMPARE(l.SalgsprisLine(kr(5), 0), "Salgspris:  (0.00)" + sp(42 - 11 - 6 - 4) + "5,00");
    QCOMPARE(l.SalgsprisLine(kr(119.8), 2), "Salgspris:  (59,90)" + sp(42 - 11 - 7 - 6) + "119,80");
    QCOMPARE(l.SalgsprisLine(kr(1), 2).size(), 43);
    QCOMPARE(SalesReportLayout::KostprisLine(kr(1234.5)), "Kostpris:" + sp(22 - 10) + "(1.234,50)");
    QCOMPARE(SalesReportLayout::KostprisLine(Money()).size(), 31);
    QCOMPARE(SalesReportLayout::MomsLine(kr(-2.5)), "Heraf Moms:" + sp(13) + "(-2,50)");
    QCOMPARE(l.TotaltLine(kr(-12)).size(), 43);
    QCOMPARE(l.BonnrLine("17"), "Bonnr: " + sp(35) + "17");
    QCOMPARE(l.BonnrLine("17").size(), 44);
    QCOMPARE(l.DatoLine("18-12-2026 10:11:12").size(), 44);
    QCOMPARE(l.EkspedientLine("7").size(), 44);
    QCOMPARE(l.PaymentLine("Kontant", kr(50)), "Kontant" + sp(43 - 7 - 5) + "50,00");
    QCOMPARE(l.PaymentLine("", kr(1)), sp(43 - 4) + "1,00");
    // Too long: cut rather than pushed past the paper.
    const QString longName(40, 'x');
    QCOMPARE(l.PaymentLine(longName, kr(1234.5)), longName + "1.");
    // A name of W characters or more leaves no room for the amount at all.
    QCOMPARE(l.PaymentLine(QString(42, 'x'), kr(5)), QString(42, 'x'));
    QCOMPARE(l.PaymentLine(QString(50, 'x'), kr(5)), QString(50, 'x'));
    // The largest amount there is: the unit price fills the line and the total is cut.
    const QString most = SalesReportLayout::fmt(kr(9e14));
    QCOMPARE(l.SalgsprisLine(kr(9e14), 1), "Salgspris:  (" + most + ")" + most.left(42 - 11 - int(most.size()) - 2));
    QCOMPARE(l.EkspedientLine(QString(40, 'e')), "Ekspedient: " + QString(21, 'e'));
    QCOMPARE(l.DatoLine(QString(40, 'd')), "Dato:  " + QString(40, 'd'));
    QCOMPARE(l.BonnrLine(QString(40, '9')), "Bonnr: " + QString(26, '9'));
}

void TestReport::itemNumberAsBarCodeOrText_data()
{
    QTest::addColumn<QString>("varenr");
    QTest::addColumn<bool>("barcodes");
    QTest::addColumn<QByteArray>("want");
    const QByteArray head("\x1d\x68\x28\x1d\x48\x32\x1d\x77\x02\x1d\x6b\x46", 12);
    QTest::newRow("even digits") << "1234" << true << head + QByteArray("\x04" "1234\r\n", 7);
    QTest::newRow("20 digits") << QString(20, '5') << true << head + QByteArray(1, 20) + QByteArray(20, '5') + "\r\n";
    QTest::newRow("odd 12345") << "12345" << true << QByteArray("Varenummer: 12345\r\n");
    QTest::newRow("13 digits as text") << "5701234567890" << true << QByteArray("Varenummer: 5701234567890\r\n");
    QTest::newRow("22 digits as text") << QString(22, '1') << true << "Varenummer: " + QByteArray(22, '1') + "\r\n";
    QTest::newRow("letters") << "AB12" << true << QByteArray("Varenummer: AB12\r\n");
    QTest::newRow("setting off") << "1234" << false << QByteArray("Varenummer: 1234\r\n");
    QTest::newRow("converted") << "Æ1" << false << QByteArray("Varenummer: \x92" "1\r\n");
}

void TestReport::itemNumberAsBarCodeOrText()
{
    QFETCH(QString, varenr);
    QFETCH(bool, barcodes);
    QFETCH(QByteArray, want);
    const PrinterProfile p = epson();
    BufferSink s;
    s.PrintText(SalesReportLayout(p).ItemNumber(varenr, barcodes));
    QCOMPARE(s.bytes, want);
}

void TestReport::wholeReportBytes()
{
    const PrinterProfile p = epson();
    ReportInput in;
    in.minBon = "1";
    in.minDate = "18-12-2026 10:11:12";
    in.maxBon = "2";
    in.maxDate = "18-12-2026 11:00:00";
    ReportReceipt sale;
    sale.bonnr = "1";
    sale.dato = in.minDate;
    sale.ekspedient = "7";
    sale.items << ReportItem{"1234", "Æble", kr(119.8), kr(20), 2, kr(23.96)};
    sale.payments << ReportPayment{"Kontant", kr(100)} << ReportPayment{"Gavekort: 55", kr(50)};
    sale.changes << ReportPayment{"Kontant", kr(-30.2)};
    ReportReceipt cancelled;
    cancelled.art = 255;
    cancelled.bonnr = "2";
    cancelled.dato = in.maxDate;
    cancelled.ekspedient = "7";
    in.receipts << sale << cancelled;
    BufferSink s;
    SalesReportLayout(p).Print(in, s);

    const QString wideOn = "\x1b\x21\x30", wideOff = QString("\x1b\x21") + QChar(0);
    const QString boldOn = "\x1b\x45\x01", boldOff = QString("\x1b\x45") + QChar(0);
    const QString rule = QString(20, '_');
    const QString eq = boldOn + QString(42, '=') + boldOff;
    QString want = "   \r\n"
                   "\x1b\x40\x1b\x74\x05"
        + wideOn + "Offline Bondata" + wideOff + "\r\n\r\n"
        + "F" + QChar(0x203A) + "rste bon : 1     18-12-2026 10:11:12\r\n"
        + "Sidste bon : 2     18-12-2026 11:00:00\r\n"
        + "\r\n"
        + "Bonnr: " + sp(36) + "1\r\n"
        + "Dato: " + sp(42 - 4 - 19) + "18-12-2026 10:11:12\r\n"
        + "Ekspedient: " + sp(31) + "7\r\n"
        + "\r\nBonlinier:\r\n"
        + "Varenummer: 1234\r\n"
        + "\x1b\x40" + "Æble\r\n"
        + "Salgspris:  (59,90)" + sp(18) + "119,80\r\n"
        + "Kostpris:" + sp(15) + "(20,00)\r\n"
        + "Antal:" + sp(33) + "2,00\r\n"
        + rule + "\r\n"
        + "Totalt:" + sp(30) + "119,80\r\n"
        + "Heraf Moms:" + sp(13) + "(23,96)\r\n"
        + "Modtaget:\r\n"
        + "Kontant" + sp(30) + "100,00\r\n"
        + "Gavekort: 55" + sp(26) + "50,00\r\n"
        + "\r\n"
        + "Retur:\r\n"
        + "Kontant" + sp(30) + "-30,20\r\n"
        + eq + "\r\n"
        + "\r\n"
        + wideOn + "ANNULLERET" + wideOff + "\r\n"
        + "Bonnr: " + sp(36) + "2\r\n"
        + "Dato: " + sp(19) + "18-12-2026 11:00:00\r\n"
        + "Ekspedient: " + sp(31) + "7\r\n"
        + "\r\nBonlinier:\r\n"
        + rule + "\r\n"
        + "Totalt:" + sp(32) + "0,00\r\n"
        + "Heraf Moms:" + sp(14) + "(0,00)\r\n"
        + "Modtaget:\r\n"
        + "\r\n"
        + eq + "\r\n"
        + "\x1b\x64\x02\x1d\x56\x01";
    const QByteArray expected = PrinterBytes(want);
    const QList<QByteArray> got = s.bytes.split('\n'), exp = expected.split('\n');
    for (int i = 0; i < qMin(got.size(), exp.size()); ++i)
        QCOMPARE(got[i], exp[i]);
    QCOMPARE(s.bytes, expected);
}

namespace {
struct ReportWorld {
    TestDb t;
    std::unique_ptr<TDMOffline> dm = moduleWithCleanCash(t);
    AppContext ctx{*dm};
    std::shared_ptr<MemoryPrintBackend> printer;
    ReportWorld()
    {
        ctx.ConfigFolder = t.folder();
        printer = installPrintBackend(ctx, std::make_shared<MemoryPrintBackend>());
        printerState(ctx).BonprinterNavn = "Bonprinter 1";
        printerState(ctx).BonprinterType = "Epson Thermo TM-88";
        PrinterProfile::ApplyBuiltIn("Epson Thermo TM-88", printerState(ctx).profile);
    }
};
}

void TestReport::windowListsUnpostedNewestFirst()
{
    ReportWorld w;
    TfrmPrintSales empty(w.ctx);
    empty.show();
    QCOMPARE(empty.GrBonner->rowCount(), 1);
    QCOMPARE(cellText(empty.GrBonner, 0, 0), QString());
    QCOMPARE(empty.lblFoersteBon->text(), QString());

    addSale(*w.dm, kT1, 1);
    addTrans(*w.dm, kT2, {255, 2, {}, 0, 0, 0, 0, {}, {}, "Bon Annulleret"});
    addSale(*w.dm, kT2.addSecs(60), 3);
    w.dm->Qtemp.setSql("update BONTRANS set BONPRINTET=1 where BONNR=1"); // posted earlier
    w.dm->Qtemp.exec();
    w.dm->trDefault.commit();
    TfrmPrintSales dlg(w.ctx);
    QCOMPARE(dlg.windowTitle(), QString("Udskrivning af Bondata"));
    dlg.show();
    QCOMPARE(gridRows(dlg.GrBonner),
             (QList<QStringList>{{"3", "18-12-2026 11:01:00", "7", "Gennemført"},
                                 {"2", "18-12-2026 11:00:00", "7", "Annulleret"}}));
    QCOMPARE(dlg.lblFoersteBon->text(), QString("2"));
    QCOMPARE(dlg.lblFoersteTid->text(), QString("18-12-2026 11:00:00"));
    QCOMPARE(dlg.lblSidsteBon->text(), QString("3"));
    QCOMPARE(dlg.lblSidsteTid->text(), QString("18-12-2026 11:01:00"));
}

void TestReport::printPostAndExport()
{
    ReportWorld w;
    w.ctx.options.StregKoderIBonData = 1;
    addSale(*w.dm, kT1, 1);
    addTrans(*w.dm, kT2, {255, 2, {}, 0, 0, 0, 0, {}, {}, "Bon Annulleret"});
    w.dm->trDefault.commit();
    int exports = 0;
    w.ctx.runExport = [&] { ++exports; };
    TfrmPrintSales dlg(w.ctx);
    dlg.show();

    // The confirmation opens on "&Fortryd": Enter at once prints nothing.
    ModalHandler mh;
    mh.arm([](QWidget *d) {
        QCOMPARE(d->windowTitle(), QString("Bekræft udskrift"));
        QVERIFY(dialogText(d).contains("Er du sikker på at du vil udskrive transaktionerne."));
        QVERIFY(dialogText(d).contains("Dette kan tage tid."));
        auto *focus = qobject_cast<QPushButton *>(d->focusWidget());
        QVERIFY(focus);
        QCOMPARE(focus->text(), QString("&Fortryd"));
        focus->click();
    });
    QTest::mouseClick(dlg.btnUdskriv, Qt::LeftButton);
    QVERIFY(mh.done());
    QVERIFY(w.printer->jobs.isEmpty());

    // Print only, then answer the export question "no".
    QString asked;
    mh.armSequence({press("&Godkend"), press("&Fortryd", &asked)});
    QTest::mouseClick(dlg.btnUdskriv, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(asked, QString("Skal bonnerne eksporteres til fil?"));
    QCOMPARE(w.printer->jobs.size(), 1);
    QCOMPARE(w.printer->jobs[0].title, QString("Offline Bondata: "));
    const QByteArray &job = w.printer->jobs[0].bytes;
    QVERIFY(job.contains(QByteArray("\x1d\x6b\x46\x04" "1234\r\n", 10))); // the first profile prints bar codes
    QVERIFY(job.contains("\x1b\x21\x30" "ANNULLERET"));
    QCOMPARE(exports, 0);
    QCOMPARE(postedHeads(*w.dm), 0);

    // Print and post, then export.
    QString posting;
    mh.armSequence({press("&Godkend"), press("&Godkend", &posting), press("&Godkend", &asked)});
    QTest::mouseClick(dlg.btnBogfoer, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(posting, QString("Skal bonnerne bogføres ?"));
    QCOMPARE(w.printer->jobs.size(), 2);
    QCOMPARE(exports, 1);
    QCOMPARE(postedHeads(*w.dm), 2);
    QCOMPARE(gridRows(dlg.GrBonner), (QList<QStringList>{{"", "", "", ""}}));
    QCOMPARE(dlg.lblFoersteBon->text(), QString());
}

void TestReport::noDataAndFailedPrinting()
{
    ReportWorld w;
    int exports = 0;
    w.ctx.runExport = [&] { ++exports; };
    TfrmPrintSales dlg(w.ctx);
    dlg.show();
    ModalHandler mh;
    QString seen;
    mh.armSequence({press("&Godkend"), press("OK", &seen)});
    QTest::mouseClick(dlg.btnBogfoer, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(seen, QString("Der er ingen Data"));
    QVERIFY(w.printer->jobs.isEmpty());

    addSale(*w.dm, kT1, 1);
    w.printer->failWith = "Printeren svarer ikke";
    // First button: swallowed, no export question.
    mh.armSequence({press("&Godkend")});
    QTest::mouseClick(dlg.btnUdskriv, Qt::LeftButton);
    QVERIFY(mh.done());
    QTest::qWait(100);
    QVERIFY(!QApplication::activeModalWidget());
    // Second button: the error is shown and posting is not offered.
    mh.armSequence({press("&Godkend"), press("OK", &seen)});
    QTest::mouseClick(dlg.btnBogfoer, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(seen, QString("Printeren svarer ikke"));
    QTest::qWait(100);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(exports, 0);
    QCOMPARE(postedHeads(*w.dm), 0);
    // Receipts that cannot be read are no printer fault: the clerk is told.
    w.printer->failWith.clear();
    const QString masterSql = w.dm->QGetBonTransMaster.sql();
    w.dm->QGetBonTransMaster.setSql("Select NO_SUCH_COLUMN From BonTrans");
    seen.clear();
    mh.armSequence({press("&Godkend"), press("OK", &seen)});
    QTest::mouseClick(dlg.btnUdskriv, Qt::LeftButton);
    QVERIFY(mh.done());
    QVERIFY2(seen.contains("NO_SUCH_COLUMN"), qPrintable(seen));
    QVERIFY(w.printer->jobs.isEmpty());
    QCOMPARE(exports, 0);
    w.dm->QGetBonTransMaster.setSql(masterSql);

    // A failed posting is rolled back and reported; the export question still comes.
    w.printer->failWith.clear();
    w.dm->CmdUpdateBonReg.setSql("Update BonTrans Set NO_SUCH_COLUMN=1");
    mh.armSequence({press("&Godkend"), press("&Godkend"), press("OK", &seen), press("&Godkend")});
    QTest::mouseClick(dlg.btnBogfoer, Qt::LeftButton);
    QVERIFY(mh.done());
    QCOMPARE(mh.seenTexts.last(), QString("Fejl annulering af bon"));
    QCOMPARE(exports, 1);
    QCOMPARE(postedHeads(*w.dm), 0);
}

void TestReport::barCodesOnlyForTheFirstPrinterType()
{
    ReportWorld w;
    addSale(*w.dm, kT1, 1);
    w.ctx.options.StregKoderIBonData = 1;
    printerState(w.ctx).BonprinterType = "Citizen CBM 1000";
    TfrmPrintSalesRep(w.ctx).SkrivBONDirekte2();
    printerState(w.ctx).BonprinterType = "Epson Thermo TM-88";
    w.ctx.options.StregKoderIBonData = 0;
    TfrmPrintSalesRep(w.ctx).SkrivBONDirekte2();
    w.ctx.options.StregKoderIBonData = 1;
    TfrmPrintSalesRep(w.ctx).SkrivBONDirekte2();
    QCOMPARE(w.printer->jobs.size(), 3);
    QVERIFY(w.printer->jobs[0].bytes.contains("Varenummer: 1234\r\n"));
    QVERIFY(w.printer->jobs[1].bytes.contains("Varenummer: 1234\r\n"));
    QVERIFY(!w.printer->jobs[2].bytes.contains("Varenummer:"));
    // The report ends with the cut code of the profile in force.
    QVERIFY(w.printer->jobs[2].bytes.endsWith("\x1b\x64\x02\x1d\x56\x01"));
}

void TestReport::reportReadsTheLinesOfEveryUnpostedReceipt()
{
    ReportWorld w;
    TDMOffline &dm = *w.dm;
    addSale(dm, kT1, 1); // posted below: not in the report
    // Two receipts whose rows were registered interleaved, and a cancelled one between them.
    addTrans(dm, kT2, {99, 2});
    addTrans(dm, kT2.addSecs(-3600), {99, 3}, "8"); // the earliest time is not the lowest number's
    addTrans(dm, kT2, {0, 3, "30", 1, 30, 1, 6, {}, "Tredje"});
    addTrans(dm, kT2, {0, 2, "21", 2, 21, 1, 4.2, {}, "Første"});
    addTrans(dm, kT2, {255, 4, {}, 0, 0, 0, 0, {}, {}, "Bon Annulleret"});
    addTrans(dm, kT2, {16, 3, {}, 0, 30, 0, 0, {}}); // no payment name
    addTrans(dm, kT2, {0, 2, "22", 3, -22, -1, -4.4, {}, "Anden"});
    addTrans(dm, kT2, {20, 2, {}, 0, -1, 0, 0, "Kontant"});
    addTrans(dm, kT2, {16, 2, {}, 0, 0, 0, 0, "Dankort"});
    // A number given to two receipts: each lists the number's lines, once.
    addTrans(dm, kT2, {99, 5});
    addTrans(dm, kT2, {0, 5, "50", 1, 5, 1, 1, {}, "Femte"});
    addTrans(dm, kT2, {99, 5});
    dm.Qtemp.setSql("update BONTRANS set BONPRINTET=1 where BONNR=1");
    dm.Qtemp.exec();
    dm.trDefault.commit();

    const ReportInput in = TfrmPrintSalesRep::ReadReport(w.ctx);
    dm.trDefault.commitIfActive();
    QCOMPARE(in.minBon, QString("2"));
    QCOMPARE(in.maxBon, QString("5"));
    QCOMPARE(in.minDate, QString("18-12-2026 10:00:00"));
    QCOMPARE(in.maxDate, QString("18-12-2026 11:00:00"));
    QCOMPARE(in.receipts.size(), 5);
    for (const ReportReceipt &r5 : {in.receipts[3], in.receipts[4]}) {
        QCOMPARE(r5.bonnr, QString("5"));
        QCOMPARE(r5.items.size(), 1);
        QCOMPARE(r5.items[0].varetekst, QString("Femte"));
    }
    const ReportReceipt &r2 = in.receipts[0], &r3 = in.receipts[1], &r4 = in.receipts[2];
    QCOMPARE(r2.bonnr, QString("2"));
    QCOMPARE(r3.bonnr, QString("3"));
    QCOMPARE(r3.ekspedient, QString("8"));
    QCOMPARE(r4.bonnr, QString("4"));
    QCOMPARE(r4.art, 255);
    QCOMPARE(r2.items.size(), 2);
    QCOMPARE(r2.items[0].varetekst, QString("Første"));
    QCOMPARE(r2.items[0].varenummer, QString("21"));
    QCOMPARE(r2.items[0].kostpris, kr(2));
    QCOMPARE(r2.items[0].moms, kr(4.2));
    QCOMPARE(r2.items[1].varetekst, QString("Anden"));
    QCOMPARE(r2.items[1].antal, -1.0);
    QCOMPARE(r2.payments.size(), 1);
    QCOMPARE(r2.payments[0].betvej, QString("Dankort"));
    QCOMPARE(r2.changes.size(), 1);
    QCOMPARE(r2.changes[0].salgspris, kr(-1));
    QCOMPARE(r3.items.size(), 1);
    QCOMPARE(r3.items[0].salgspris, kr(30));
    QCOMPARE(r3.payments.size(), 1);
    QCOMPARE(r3.payments[0].betvej, QString());
    QVERIFY(r3.changes.isEmpty());
    QVERIFY(r4.items.isEmpty() && r4.payments.isEmpty() && r4.changes.isEmpty());
}

// Each line's amounts are read in whole øre and the receipt's total and VAT are their sums:
// three lines of 0,333 VAT make 0,99, as the export's three lines of 33 øre do.
void TestReport::reportAddsTheLinesInWholeOere()
{
    ReportWorld w;
    TDMOffline &dm = *w.dm;
    addTrans(dm, kT2, {99, 7});
    for (int i = 0; i < 3; ++i)
        addTrans(dm, kT2, {0, 7, "1", 0.5, 1.665, 1, 0.333, {}, "Vare"});
    addTrans(dm, kT2, {0, 7, "2", 0, -2.675, -1, -0.535, {}, "Retur"});
    addTrans(dm, kT2, {16, 7, {}, 0, 2.32, 0, 0, "Kontant"});
    dm.trDefault.commit();
    const ReportInput in = TfrmPrintSalesRep::ReadReport(w.ctx);
    dm.trDefault.commitIfActive();
    QCOMPARE(in.receipts.size(), 1);
    const ReportReceipt &r = in.receipts[0];
    QCOMPARE(r.items.size(), 4);
    QCOMPARE(r.items[0].salgspris, kr(1.67));
    QCOMPARE(r.items[0].moms, kr(0.33));
    QCOMPARE(r.items[3].salgspris, kr(-2.68));
    QCOMPARE(r.items[3].moms, kr(-0.54));
    const PrinterProfile p = epson();
    const SalesReportLayout l(p);
    BufferSink out, total, vat;
    l.Print(in, out);
    total.PrintText(l.TotaltLine(kr(2.33))); // 3 × 1,67 - 2,68
    vat.PrintText(SalesReportLayout::MomsLine(kr(0.45))); // 3 × 0,33 - 0,54
    QVERIFY2(out.bytes.contains(total.bytes + "\r\n"), out.bytes.constData());
    QVERIFY2(out.bytes.contains(vat.bytes + "\r\n"), out.bytes.constData());
}

void TestReport::lookupShowsTheStoredTimeInTheSpringsMissingHour()
{
    // 02:30 on the last Sunday of March does not exist on a Danish clock; a till whose clock
    // was not moved yet stores it all the same, and the list must show what is stored.
    ReportWorld w;
    const QDateTime stored(QDate(2026, 3, 29), QTime(2, 30, 5), Qt::UTC); // fields as they are
    addTrans(*w.dm, stored, {99, 4});
    addTrans(*w.dm, stored, {16, 4, {}, 0, 10, 0, 0, "Kontant"});
    w.dm->trDefault.commit();
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Copenhagen");
    TfrmSporgPaaBon dlg(w.ctx);
    dlg.show();
    const QString shown = cellText(dlg.GrBons, 0, 1);
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    QCOMPARE(shown, QDate(2026, 3, 29).toString(QLocale::system().dateFormat(QLocale::ShortFormat)) + " 02:30:05");
}

void TestReport::lookupListsReceiptsAndShowsTheSelectedOne()
{
    ReportWorld w;
    // Receipt 1: one item, two payments and the change; 2 cancelled; 3 one item, one payment.
    addSale(*w.dm, kT1, 1);
    addTrans(*w.dm, kT2, {255, 2, {}, 0, 0, 0, 0, {}, {}, "Bon Annulleret"});
    addTrans(*w.dm, kT2, {99, 3});
    addTrans(*w.dm, kT2, {0, 3, "9", 1, 1234.5, 1, 246.9, {}, "Stol"});
    addTrans(*w.dm, kT2, {0, 3, "8", 1, -10, -1, -2, {}, "Retur stol"});
    addTrans(*w.dm, kT2, {16, 3, {}, 0, 1224.5, 0, 0, "Dankort"});
    w.dm->trDefault.commit();

    TfrmSporgPaaBon dlg(w.ctx);
    QCOMPARE(dlg.windowTitle(), QString("Spørg på Bon"));
    dlg.show();
    QCOMPARE(dlg.GrBons->rowCount(), 3);
    QCOMPARE(cellText(dlg.GrBons, 0, 0), QString("3"));
    QCOMPARE(cellText(dlg.GrBons, 0, 2), QString("1.224,50"));
    QCOMPARE(cellText(dlg.GrBons, 1, 0), QString("2"));
    QCOMPARE(cellText(dlg.GrBons, 1, 2), QString("0,00"));
    QCOMPARE(cellText(dlg.GrBons, 2, 2), QString("59,90"));
    QCOMPARE(dlg.GrBons->item(2, 2)->textAlignment() & Qt::AlignRight, int(Qt::AlignRight));
    QCOMPARE(dlg.edBonNr->text(), QString("3"));
    QCOMPARE(dlg.GrBons->currentRow(), 0);
    QCOMPARE(dlg.ShownBonNr(), 0); // selected, but not shown yet
    QCOMPARE(dlg.GrBetalRetur->rowCount(), 0);

    dlg.GrBons->setCurrentCell(2, 0);
    QCOMPARE(dlg.ShownBonNr(), 1);
    QCOMPARE(gridRows(dlg.GrBonDetail), (QList<QStringList>{{"Æble", "2,00", "59,90"}}));
    QCOMPARE(gridRows(dlg.GrBetalRetur), (QList<QStringList>{{"Totalt:", "2,00", "59,90"},
                                                             {"Heraf Moms:", "(11,98)", ""},
                                                             {"Modtaget:", "", ""},
                                                             {"Kontant", "", "50,00"},
                                                             {"Gavekort: 998877", "", "20,00"},
                                                             {"", "", ""},
                                                             {"Retur", "", ""},
                                                             {"Kontant", "", "-10,10"},
                                                             {"", "", ""}}));
    QCOMPARE(dlg.GrBetalRetur->columnWidth(0), 119);

    // Fewer summary rows after more: nothing of the first receipt stays.
    dlg.GrBons->setCurrentCell(0, 0);
    QCOMPARE(gridRows(dlg.GrBonDetail),
             (QList<QStringList>{{"Stol", "1,00", "1.234,50"}, {"Retur stol", "-1,00", "-10,00"}}));
    QCOMPARE(gridRows(dlg.GrBetalRetur), (QList<QStringList>{{"Totalt:", "0,00", "1.224,50"},
                                                             {"Heraf Moms:", "(244,90)", ""},
                                                             {"Modtaget:", "", ""},
                                                             {"Dankort", "", "1.224,50"},
                                                             {"", "", ""}}));
    dlg.GrBons->setCurrentCell(1, 0);
    QCOMPARE(dlg.GrBonDetail->rowCount(), 0);
    QCOMPARE(dlg.GrBetalRetur->rowCount(), 4);
}

void TestReport::lookupNumberFieldAndReprint()
{
    ReportWorld w;
    addSale(*w.dm, kT1, 41);
    addSale(*w.dm, kT1, 42);
    TfrmSporgPaaBon dlg(w.ctx);
    QList<int> printed;
    QStringList shown;
    dlg.showMessage = [&](const QString &t) { shown << t; };
    dlg.show();
    QCOMPARE(dlg.edBonNr->text(), QString("42"));

    // Before any receipt was shown nothing is printed.
    QTest::mouseClick(dlg.btnDanBon, Qt::LeftButton);
    QVERIFY(w.printer->jobs.isEmpty());
    QCOMPARE(shown, QStringList{"Vælg først en bon i listen"});

    dlg.edBonNr->setFocus();
    dlg.edBonNr->selectAll();
    QTest::keyClicks(dlg.edBonNr, "17");
    QCOMPARE(dlg.edBonNr->text(), QString("17"));
    QTest::keyClick(dlg.edBonNr, Qt::Key_X); // down with "17": remembered; up with "17x": put back
    QCOMPARE(dlg.edBonNr->text(), QString("17"));
    QCOMPARE(dlg.MaxBonNr(), 17);
    QTest::keyClick(dlg.edBonNr, Qt::Key_End);
    QTest::keyClick(dlg.edBonNr, Qt::Key_Backspace);
    QTest::keyClick(dlg.edBonNr, Qt::Key_Backspace); // down with "1" remembers it; up with "" puts it back
    QCOMPARE(dlg.edBonNr->text(), QString("1"));

    // The receipt shown last goes out from BONTRANS as a copy: the customer has the original.
    dlg.GrBons->setCurrentCell(1, 0);
    QTest::mouseClick(dlg.btnDanBon, Qt::LeftButton);
    QCOMPARE(w.printer->jobs.size(), 1);
    QVERIFY2(w.printer->jobs[0].title.endsWith("Bonnr: 41"), qPrintable(w.printer->jobs[0].title));
    QVERIFY(w.printer->jobs[0].title.contains("Kopi"));
    QVERIFY(w.printer->jobs[0].bytes.contains("Bonnummer       41"));
    QVERIFY(w.printer->jobs[0].bytes.contains("59,90"));
    dlg.reprint = [&](int b) { printed << b; };
    QTest::mouseClick(dlg.btnDanBon, Qt::LeftButton);
    QCOMPARE(printed, QList<int>{41});
    dlg.reprint = [](int) { throw KError("Printeren svarer ikke"); };
    QTest::mouseClick(dlg.btnDanBon, Qt::LeftButton);
    QCOMPARE(shown.last(), QString("Printeren svarer ikke"));
}

namespace {
// Receipt heads, each with one item; the price tells the receipt apart, also in its time. Committed.
void addReceipts(TDMOffline &dm, const QList<QPair<int, double>> &bonnrAndPrice)
{
    for (const auto &[bonnr, price] : bonnrAndPrice) {
        const QDateTime when = kT1.addSecs(qint64(price));
        addTrans(dm, when, {99, bonnr});
        addTrans(dm, when, {0, bonnr, "1", 0, price, 1, 0, {}, QString("Vare %1").arg(price)});
    }
    dm.trDefault.commit();
}

QStringList column(QTableWidget *g, int c)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << cellText(g, r, c);
    return out;
}
}

void TestReport::lookupPagesReachEveryReceiptByKeyboard()
{
    ReportWorld w;
    // Number 5 was given three times (the numbering was set back): a page ends inside them.
    addReceipts(*w.dm, {{1, 1}, {2, 2}, {5, 51}, {5, 52}, {5, 53}, {7, 7}, {8, 8}});
    TfrmSporgPaaBon dlg(w.ctx);
    dlg.PageSize = 3;
    dlg.GrBons->setFixedHeight(90); // three rows fill it: no page is read to fill the view
    dlg.show();
    QCOMPARE(column(dlg.GrBons, 0), (QStringList{"8", "7", "5"}));
    QVERIFY(!dlg.AllBonsListed());
    QCOMPARE(dlg.edBonNr->text(), QString("8"));

    dlg.GrBons->setFocus();
    // Ctrl+End onto the last listed row brings the next page at once.
    QTest::keyClick(dlg.GrBons, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(dlg.GrBons->currentRow(), 2);
    QVERIFY(dlg.GrBons->rowCount() > 3);
    QCOMPARE(column(dlg.GrBons, 0).mid(0, 6), (QStringList{"8", "7", "5", "5", "5", "2"}));
    // Down from there on, to the end: every receipt once, highest number first.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(dlg.GrBons, Qt::Key_Down);
    QVERIFY(dlg.AllBonsListed());
    QCOMPARE(column(dlg.GrBons, 0), (QStringList{"8", "7", "5", "5", "5", "2", "1"}));
    const QStringList fives = column(dlg.GrBons, 1).mid(2, 3); // told apart by their time
    QCOMPARE(QSet<QString>(fives.begin(), fives.end()).size(), 3);
    // The receipt reached last is the one shown.
    QCOMPARE(dlg.GrBons->currentRow(), 6);
    QCOMPARE(dlg.ShownBonNr(), 1);
    QCOMPARE(gridRows(dlg.GrBonDetail), (QList<QStringList>{{"Vare 1", "1,00", "1,00"}}));
    QCOMPARE(cellText(dlg.GrBetalRetur, 0, 2), QString("1,00"));
    QCOMPARE(dlg.edBonNr->text(), QString("8")); // still the highest number

    // A receipt chosen on a later page shows its own lines; Ctrl+Home goes back to the top.
    dlg.GrBons->setCurrentCell(5, 0);
    QCOMPARE(dlg.ShownBonNr(), 2);
    QCOMPARE(gridRows(dlg.GrBonDetail), (QList<QStringList>{{"Vare 2", "1,00", "2,00"}}));
    QTest::keyClick(dlg.GrBons, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(dlg.ShownBonNr(), 8);
    QCOMPARE(dlg.GrBons->rowCount(), 7);

    // Page Down alone gets there too.
    TfrmSporgPaaBon paged(w.ctx);
    paged.PageSize = 3;
    paged.GrBons->setFixedHeight(90);
    paged.show();
    paged.GrBons->setFocus();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(paged.GrBons, Qt::Key_PageDown);
    QCOMPARE(column(paged.GrBons, 0), (QStringList{"8", "7", "5", "5", "5", "2", "1"}));
    QCOMPARE(paged.GrBons->currentRow(), 6);
    QCOMPARE(paged.ShownBonNr(), 1);
}

void TestReport::lookupReadsOnAtTheEndOfTheList()
{
    ReportWorld w;
    QList<QPair<int, double>> receipts;
    for (int i = 1; i <= 120; ++i)
        receipts << qMakePair(i, double(i));
    addReceipts(*w.dm, receipts);
    TfrmSporgPaaBon dlg(w.ctx);
    dlg.PageSize = 5;
    dlg.resize(1000, 400);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Too few rows to scroll: it reads on until the list can scroll, and stops there.
    QScrollBar *bar = dlg.GrBons->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QTest::qWait(50);
    const int filled = dlg.GrBons->rowCount();
    QVERIFY2(filled < 120, qPrintable(QString::number(filled)));
    QVERIFY(!dlg.AllBonsListed());
    // Scrolled to the end (the mouse drags the bar there), the next page comes.
    bar->setValue(bar->maximum());
    QVERIFY(dlg.GrBons->rowCount() > filled);
    for (int i = 0; i < 100 && !dlg.AllBonsListed(); ++i) {
        QApplication::processEvents(); // the scroll bar learns of the new rows
        bar->setValue(bar->maximum());
    }
    QVERIFY(dlg.AllBonsListed());
    QCOMPARE(dlg.GrBons->rowCount(), 120);
    QCOMPARE(cellText(dlg.GrBons, 0, 0), QString("120"));
    QCOMPARE(cellText(dlg.GrBons, 119, 0), QString("1"));
    QCOMPARE(dlg.GrBons->currentRow(), 0);
    QCOMPARE(dlg.ShownBonNr(), 0); // scrolling alone shows no receipt
}


// The window's buttons are not auto-default (Enter in a field presses nothing); a focused one
// still answers either Enter key.
void TestReport::enterOnAFocusedButtonPressesIt()
{
    ReportWorld w;
    addSale(*w.dm, kT1, 41);
    addSale(*w.dm, kT2, 42);
    {
        TfrmPrintSales dlg(w.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QString asked;
        ModalHandler mh;
        mh.arm([&](QWidget *d) {
            asked = d->windowTitle();
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        });
        dlg.btnUdskriv->setFocus();
        QTest::keyClick(dlg.btnUdskriv, Qt::Key_Return);
        QVERIFY(mh.done());
        QCOMPARE(asked, QString("Bekræft udskrift"));
        dlg.btnLuk->setFocus();
        QTest::keyClick(dlg.btnLuk, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!dlg.isVisible());
    }
    TfrmSporgPaaBon dlg(w.ctx);
    QList<int> printed;
    dlg.reprint = [&](int b) { printed << b; };
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.GrBons->setCurrentCell(1, 0);
    dlg.btnDanBon->setFocus();
    QTest::keyClick(dlg.btnDanBon, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(dlg.btnDanBon, Qt::Key_Return);
    QCOMPARE(printed, (QList<int>{41, 41}));
}

QTEST_MAIN(TestReport)
void TestReport::lookupGroupBoxesLookAsTheStyleDrawsThem()
{
    ReportWorld w;
    TfrmSporgPaaBon dlg(w.ctx);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Each box alone (not its children), against a plain group box of its title and size;
    // twice, the second from what the first drew.
    const auto image = [](QWidget *box) {
        QImage img(box->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(box->palette().window().color());
        box->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return img;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (QGroupBox *box : {dlg.grpBons, dlg.grpBondata}) {
            QGroupBox plain(box->title());
            plain.setFont(box->font());
            plain.resize(box->size());
            plain.ensurePolished();
            const QImage a = image(box), b = image(&plain);
            QCOMPARE(a.size(), b.size());
            int worst = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q))});
                }
            QVERIFY2(worst <= 2, qPrintable(QString("%1: %2").arg(box->title()).arg(worst)));
        }
    }
}

#include "test_report.moc"
