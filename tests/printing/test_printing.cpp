#include "clock.h"
#include "dialogs.h"
#include "errors.h"
#include "kroner.h"
#include "printfixture.h"
#include "ufrmBonDirekte.h"
#include "ufrmBonDirekte2.h"
#include "ufrmSkaermprinter.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QPushButton>
#include <QTextBrowser>
#include <QTest>

Q_DECLARE_METATYPE(QByteArray)

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void decodePrinterCode_data();
    void decodePrinterCode();
    void decodeRejectsBadNumbers_data();
    void decodeRejectsBadNumbers();
    void printerCharsetTable();
    void repeatChar();
    void builtInProfiles_data();
    void builtInProfiles();
    void builtInProfilesAndStorage();

    void fullReceiptBytes();
    void copyAndCancelMarksAndTitles();
    void vatFreeSignatureAndPayments();
    void controlCodeBlock();
    void starProfileUsesWidth41();
    void giftCardModes();
    void extraTextDebtorAndBarcode();
    void wrapText_data();
    void wrapText();
    void badCodeEndsTheJobAndReachesTheCaller_data();
    void badCodeEndsTheJobAndReachesTheCaller();
    void anAmountNoTillCanHoldIsNotPrinted();
    void reprintOfARegisteredReceipt();

    void smallPrintouts();
    void creationMakesTheCleanCashTableAfterStartup();
    void cashDrawer();
    void screenPrinter();
};

void TestPrinting::decodePrinterCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("init") << "#27#64" << QByteArray("\x1B\x40");
    QTest::newRow("bell") << "#7" << QByteArray("\x07");
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("no hash") << "27 64" << QByteArray();
    QTest::newRow("text before first hash ignored") << "ESC#27#69#1" << QByteArray("\x1B\x45\x01");
    QTest::newRow("drawer") << "#27#112#48#100#200" << QByteArray("\x1B\x70\x30\x64\xC8");
    QTest::newRow("nul kept") << "#27#112#0#100" << QByteArray("\x1B\x70\x00\x64", 4);
    QTest::newRow("C1 byte") << "#27#133#255" << QByteArray("\x1B\x85\xFF");
    QTest::newRow("leading zeros") << "#027#0064" << QByteArray("\x1B\x40");
}

void TestPrinting::decodePrinterCode()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, bytes);
    QCOMPARE(PrinterBytes(DecodePrinterCode(code)), bytes);
}

void TestPrinting::decodeRejectsBadNumbers_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("trailing hash") << "#27#";
    QTest::newRow("lone hash") << "#";
    QTest::newRow("letters") << "#x";
    QTest::newRow("double hash") << "#27##64";
    QTest::newRow("mixed") << "#27#6a";
    QTest::newRow("above 255") << "#256";
    QTest::newRow("negative") << "#-1";
}

void TestPrinting::decodeRejectsBadNumbers()
{
    QFETCH(QString, code);
    QVERIFY_THROWS_EXCEPTION(KError, DecodePrinterCode(code));
}

void TestPrinting::printerCharsetTable()
{
    // Every row of the code page 850 table, through the conversion and the printer encoding.
    const QList<QPair<char16_t, uchar>> table = {
        {0xA7, 0xF5}, {0xBC, 0xAC}, {0xBD, 0xAB}, {0xBE, 0xF3}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC6, 0x92},
        {0xC7, 0x80}, {0xC9, 0x90}, {0xD1, 0xA5}, {0xD6, 0x99}, {0xD8, 0x9D}, {0xDC, 0x9A}, {0xE1, 0xA0},
        {0xE2, 0x83}, {0xE4, 0x84}, {0xE5, 0x86}, {0xE6, 0x91}, {0xE7, 0x87}, {0xE8, 0x8A}, {0xE9, 0x82},
        {0xEA, 0x88}, {0xEB, 0x89}, {0xEC, 0x8D}, {0xED, 0xA1}, {0xEE, 0x8C}, {0xEF, 0x8B}, {0xF1, 0xA4},
        {0xF2, 0x95}, {0xF3, 0xA2}, {0xF6, 0x94}, {0xF8, 0x9B}, {0xF9, 0x97}, {0xFA, 0xA3}, {0xFC, 0x81},
        {0xFF, 0x98}};
    for (const auto &[ch, byte] : table) {
        const QByteArray got = PrinterBytes(ToPrinterCharset(QString(QChar(ch))));
        QVERIFY2(got == QByteArray(1, char(byte)), qPrintable(QString("U+%1 gave %2").arg(int(ch), 4, 16).arg(QString(got.toHex()))));
    }
    QCOMPARE(PrinterBytes(ToPrinterCharset("Æble 5 €")), QByteArray::fromHex("92626c65203520 4575726f"));
    // Characters outside the table stay as they are and reach the printer as Windows-1252.
    QCOMPARE(ToPrinterCharset("abc ;-) ÀÈ"), QString("abc ;-) ÀÈ"));
    QCOMPARE(PrinterBytes(QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")), QByteArray("\x81\x8D\x8F\x90\x9D"));
    QCOMPARE(PrinterBytes(QString::fromUtf16(u"\u20AC\u2019")), QByteArray("\x80\x92"));
}

void TestPrinting::repeatChar()
{
    QCOMPARE(RepeatChar('_', 3), QString("___"));
    QCOMPARE(RepeatChar('-', 1), QString("-"));
    QCOMPARE(RepeatChar(' ', 0), QString());
    QCOMPARE(RepeatChar(' ', -5), QString());
}

void TestPrinting::builtInProfiles_data()
{
    // bold on, bold off, wide on, wide off, initialise, page cut, 17 per inch, cash drawer ("kept": unchanged)
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("width");
    const QString drawer = "#27#112#48#100#200";
    QTest::newRow("Epson Thermo TM-88") << QStringList{"#27#69#1", "#27#69#0", "#27#33#48", "#27#33#0", "#27#64",
                                                       "#27#100#2#29#86#1", "#27#116#5", drawer} << 42;
    QTest::newRow("Citizen CBM 1000") << QStringList{"#27#69#1", "#27#69#0", "#27#33#48", "#27#33#0", "#27#64",
                                                     "#27#100#5#13#27#109", "#29#76#25#0", drawer} << 42;
    QTest::newRow("Citizen IDP3221") << QStringList{"#27#69#1", "#27#69#0", "#27#33#48", "#27#33#0", "",
                                                    "#27#100#5#27#109", "", drawer} << 42;
    QTest::newRow("Samsung TRP-350") << QStringList{"#27#69#1", "#27#69#0", "#27#45", "#27#46", "#27#64", "",
                                                    "#27#116#5", "#7"} << 42;
    QTest::newRow("STAR TSP-700") << QStringList{"#27#52", "#27#53", "#14", "#20", "#27#67#10#27#108#2",
                                                 "#27#97#4#27#100#1", "", "#7"} << 41;
    QTest::newRow("NCR 3105-9001") << QStringList{"#27#69#1", "#27#69#0", "#18", "#19", "#27#64", "#25#27#105",
                                                  "#27#116#5", "kept"} << 42;
}

void TestPrinting::builtInProfiles()
{
    QFETCH(QStringList, codes);
    QFETCH(int, width);
    PrinterProfile p;
    for (QString *f : {&p.edFedOn, &p.edFedOff, &p.edBredOn, &p.edBredOff, &p.edKursivOn, &p.edKursivOff, &p.edInit,
                       &p.edSideSkift, &p.ed17TegnTomme, &p.edStregKode, &p.edPengeSkuffe})
        *f = "#9";
    p.edTegnLinie = 60;
    QVERIFY(PrinterProfile::ApplyBuiltIn(QTest::currentDataTag(), p));
    const QStringList got{p.edFedOn, p.edFedOff, p.edBredOn, p.edBredOff, p.edInit, p.edSideSkift, p.ed17TegnTomme,
                          p.edPengeSkuffe == "#9" ? QString("kept") : p.edPengeSkuffe};
    QCOMPARE(got, codes);
    QCOMPARE(int(p.edTegnLinie), width);
    QCOMPARE(p.edKursivOn, QString());
    QCOMPARE(p.edKursivOff, QString());
    QCOMPARE(p.edStregKode, QString("#9")); // the bar code is no part of the built-in profiles
}

void TestPrinting::builtInProfilesAndStorage()
{
    QCOMPARE(PrinterProfile::TypeNames(), (QStringList{"Epson Thermo TM-88", "Citizen CBM 1000", "Citizen IDP3221",
                                                       "Samsung TRP-350", "STAR TSP-700", "NCR 3105-9001"}));
    PrinterProfile p;
    p.edPengeSkuffe = "#1#2";
    p.edStregKode = "#29";
    QVERIFY(PrinterProfile::ApplyBuiltIn("NCR 3105-9001", p));
    QCOMPARE(p.edPengeSkuffe, QString("#1#2")); // NCR keeps the drawer code
    QCOMPARE(p.edStregKode, QString("#29"));
    QCOMPARE(p.edSideSkift, QString("#25#27#105"));
    QVERIFY(PrinterProfile::ApplyBuiltIn("Samsung TRP-350", p));
    QCOMPARE(p.edSideSkift, QString());
    QCOMPARE(p.edPengeSkuffe, QString("#7"));
    QVERIFY(PrinterProfile::ApplyBuiltIn("STAR TSP-700", p));
    QCOMPARE(int(p.edTegnLinie), 41);
    QCOMPARE(p.edInit, QString("#27#67#10#27#108#2"));
    QVERIFY(!PrinterProfile::ApplyBuiltIn("HP LaserJet", p));
    // Every built-in code decodes.
    for (const QString &t : PrinterProfile::TypeNames()) {
        PrinterProfile q;
        QVERIFY(PrinterProfile::ApplyBuiltIn(t, q));
        for (const QString &c : {q.edFedOn, q.edFedOff, q.edBredOn, q.edBredOff, q.edInit, q.edSideSkift,
                                 q.ed17TegnTomme, q.edPengeSkuffe})
            DecodePrinterCode(c);
    }

    QTemporaryDir dir;
    IniFile ini(dir.filePath("OfflinePrinters.ini"));
    p.edKursivOn = "#27#52";
    p.Save(ini, "STAR TSP-700");
    PrinterProfile back;
    back.edStregKode = "#1";
    back.Load(ini, "STAR TSP-700");
    QCOMPARE(back.edStregKode, QString("#1")); // never stored
    back.edStregKode = p.edStregKode;
    QCOMPARE(back, p);
    QVERIFY(!ini.hasKey("STAR TSP-700", "edStregKode"));
    PrinterProfile never;
    never.Load(ini, "Citizen CBM 1000");
    QCOMPARE(never.edFedOn, QString());
    QCOMPARE(never.edPengeSkuffe, QString());
    QCOMPARE(int(never.edTegnLinie), 42);
    ini.writeString("Epson Thermo TM-88", "edTegnLinie", "999");
    never.Load(ini, "Epson Thermo TM-88");
    QCOMPARE(int(never.edTegnLinie), 250);
}

namespace {
const QDateTime kWhen(QDate(2026, 12, 18), QTime(10, 30));
const QByteArray WIDE_ON("\x1B\x21\x30"), WIDE_OFF("\x1B\x21\x00", 3), CUT("\x1B\x64\x02\x1D\x56\x01");

// A store, a head and the lines of receipt 1.
void standardReceipt(PrintFixture &f)
{
    f.addStore({"Kolvani Århus", "Søndergade 1", "", "", "8000 Aarhus C", "86 12 34 56", "12345678", "12", "3"});
    f.addHead(1, "Anne", kWhen);
    f.addLine(1, 0, "1234", 2, 59.90, 11.98, "Æble");
    f.addLine(1, 0, "55", 1, 10.00, 2.00, "   ");
    f.addLine(1, 16, "Kontant", 0, 100.00, 0, {}, "Kontant");
    f.addLine(1, 20, "Kontant", 0, -30.10, 0, {}, "Kontant");
}

QByteArray printReceipt(PrintFixture &f, int kind, std::function<void(TfrmBonDirekte &)> setup = {})
{
    TfrmBonDirekte bon(f.ctx);
    bon.Bonnr = 1;
    bon.UdskrivType = kind;
    bon.Belob = kr(69.90);
    if (setup)
        setup(bon);
    const int before = int(f.mem->jobs.size());
    bon.SkrivBONDirekte2();
    if (f.mem->jobs.size() != before + 1)
        return "no job";
    return f.mem->jobs.last().bytes;
}
}

void TestPrinting::fullReceiptBytes()
{
    PrintFixture f;
    standardReceipt(f);
    f.ctx.settings.StdBonText = "Tak for besøget\r\n"; // a closing line break prints no empty line
    const QByteArray got = printReceipt(f, 0);
    QByteArray e;
    auto L = [&](const QByteArray &l) { e += l + "\r\n"; };
    L("   ");
    e += "\x1B\x40\x1B\x74\x05";
    L(WIDE_ON + "Kolvani \x8Frhus" + WIDE_OFF);
    L("S\x9Bndergade 1");
    L("8000 Aarhus C");
    L("Telefon 86 12 34 56");
    L("CVR-NR 12345678");
    L(rep('_', 42));
    L("1234" + sp(13) + "  2,00" + " " + sp(13) + "59,90");
    L("  \x92" "ble");
    L("55" + sp(15) + "  1,00" + " " + sp(13) + "10,00");
    L(rep('_', 10));
    L("Totalt" + sp(13) + "3,00" + " " + sp(13) + "69,90");
    L("Heraf moms" + sp(7) + "(13,98)");
    L("Modtaget");
    L("Kontant" + sp(13) + sp(16) + "100,00" + "\r\n");
    L(sp(28) + rep('-', 14));
    L("Totalt modtaget" + sp(21) + "100,00");
    L("Retur");
    L("Kontant" + sp(13) + sp(16) + "-30,10" + "\r\n");
    L(rep('_', 42));
    L("Betjening       Anne");
    L("Butik           12");
    L("Kasse           3");
    L("Bonnummer       1");
    L("Dato            18-12-2026");
    L(" ");
    L("Tak for bes\x9B" "get");
    L(" ");
    L("   "); L("   "); L("   ");
    e += CUT;
    if (got != e)
        qDebug().noquote() << "got:\n" << got.toPercentEncoding(" \r\n_-,.():").replace("%0D%0A", "\n") << "\nexpected:\n"
                           << e.toPercentEncoding(" \r\n_-,.():").replace("%0D%0A", "\n");
    QCOMPARE(got, e);
    QCOMPARE(f.mem->jobs.last().title, QString("Kolvani. Bonnr: 1"));
    QCOMPARE(f.mem->jobs.last().printer, QString("Bonprinter 1"));
    QVERIFY(!f.dm->trDefault.active());
}

void TestPrinting::copyAndCancelMarksAndTitles()
{
    PrintFixture f;
    standardReceipt(f);
    const QByteArray copy = printReceipt(f, 1);
    QCOMPARE(f.mem->jobs.last().title, QString("Kolvani (Kopi). Bonnr: 1"));
    const QByteArray kopi = WIDE_ON + "KOPI - KOPI - KOPI" + WIDE_OFF + "\r\n";
    QCOMPARE(copy.count(kopi), 3);
    QVERIFY(copy.contains("CVR-NR 12345678\r\n" + kopi + rep('_', 42)));           // after the header
    QVERIFY(copy.contains(rep('_', 42) + "\r\n" + kopi + "Betjening"));             // after the closing rule
    QVERIFY(copy.contains("Dato            18-12-2026\r\n" + kopi + "   \r\n"));    // after the information block
    QVERIFY(!copy.contains("ANNULLERET"));

    const QByteArray cancelled = printReceipt(f, 2);
    QCOMPARE(f.mem->jobs.last().title, QString("Annulering Kolvani. Bonnr: 1"));
    QCOMPARE(cancelled.count(WIDE_ON + "ANNULLERET" + WIDE_OFF + "\r\n"), 3);
    QVERIFY(!cancelled.contains("KOPI"));
    // The normal receipt carries neither mark, and is the copy without them.
    QByteArray normal = printReceipt(f, 0);
    QByteArray stripped = copy;
    stripped.replace(kopi, "");
    QCOMPARE(stripped, normal);
}

void TestPrinting::vatFreeSignatureAndPayments()
{
    PrintFixture f;
    f.addHead(1, "Bo", kWhen);
    f.addLine(1, 0, "RETUR1", -1, -50.00, -10.00, "Returvare");
    f.addLine(1, 16, "", 0, -20.00, 0, {}, "Dankort");
    f.addLine(1, 16, "", 0, -30.00, 0, {}, "Kontant");
    const QByteArray got = printReceipt(f, 0, [](TfrmBonDirekte &b) {
        b.MedMoms = false;
        b.SaleMode = SaleModes::Momsfri;
        b.Belob = kr(-50.00);
    });
    // VAT-free: 0,00 in parentheses, right-aligned in 14 characters.
    QVERIFY(got.contains("\r\nHeraf moms" + sp(8) + "(0,00)\r\n"));
    QVERIFY(got.contains("RETUR1" + sp(11) + " -1,00 " + sp(12) + "-50,00\r\n"));
    // Two payment lines of exactly W characters, then an empty line.
    const QByteArray pay1 = "Dankort" + sp(13) + sp(16) + "-20,00";
    const QByteArray pay2 = "Kontant" + sp(13) + sp(16) + "-30,00";
    QCOMPARE(pay1.size(), 42);
    QVERIFY(got.contains("Modtaget\r\n" + pay1 + "\r\n" + pay2 + "\r\n\r\n" + sp(28) + rep('-', 14)));
    QVERIFY(got.contains("Totalt modtaget" + sp(21) + "-50,00\r\n"));
    QVERIFY(!got.contains("Retur\r\n"));
    // No store row: empty header fields, no Butik/Kasse lines.
    QVERIFY(got.startsWith("   \r\n\x1B\x40\x1B\x74\x05" + WIDE_ON + WIDE_OFF + "\r\n\r\nTelefon \r\nCVR-NR \r\n"));
    QVERIFY(!got.contains("Butik"));
    // Money paid out: the signature block right before the cut.
    QByteArray sig;
    auto L = [&](const QByteArray &l) { sig += l + "\r\n"; };
    L("   ");
    for (const QByteArray &l : {"   Navn   " + rep('_', 32), "   Adr    " + rep('_', 32), sp(10) + rep('_', 32),
                                sp(10) + rep('_', 32), QByteArray("   By     "), QByteArray("   Tlf    ")}) {
        L(l);
        L("   ");
    }
    L("   " + rep('_', 36));
    L(sp(15) + "Underskrift");
    QVERIFY(got.endsWith("   \r\n   \r\n   \r\n" + sig + CUT));
    // A positive sale prints none.
    const QByteArray positive = printReceipt(f, 0, [](TfrmBonDirekte &b) { b.Belob = kr(0.01); });
    QVERIFY(!positive.contains("Underskrift"));
}

void TestPrinting::controlCodeBlock()
{
    PrintFixture f;
    standardReceipt(f);
    QList<QList<QVariant>> calls;
    auto withUnit = [&](const QString &code) {
        return [&, code](TfrmBonDirekte &b) {
            b.RegisterControlUnit = [&, code](int bonnr, int kind, Money total) {
                calls.append({bonnr, kind, total.kroner()});
                return code;
            };
        };
    };
    // No unit configured: the hook is not asked and no block prints.
    QByteArray plain = printReceipt(f, 0, withUnit("X"));
    QVERIFY(calls.isEmpty());
    QVERIFY(!plain.contains("ControlCode:"));

    f.ctx.settings.CCRegNumber = "5566778899";
    f.ctx.settings.CCComPort = "/dev/ttyS0";
    f.ctx.CC_Ready = true;
    f.ctx.CC_UnitID = "UNIT123";
    const QString longCode = QString(40, 'A') + "BCDEF";
    QByteArray got = printReceipt(f, 1, withUnit(longCode));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0], (QList<QVariant>{1, 1, 69.90}));
    const QByteArray block = QByteArray("\x1B\x45\x01") + sp(15) + "ControlCode:\r\n" + rep('A', 40) + "\r\n" + sp(19)
                           + "BCDEF\r\n" + sp(15) + "Kontrolenhed:\r\n" + sp(18) + "UNIT123\r\n" + QByteArray("\x1B\x45\x00", 3)
                           + "Betjening       Anne\r\n";
    QVERIFY2(got.contains(block), got.constData());

    // A code of 40 characters or less: one line, then a line of W div 2 spaces.
    got = printReceipt(f, 0, withUnit("SHORTCODE"));
    QVERIFY(got.contains("ControlCode:\r\nSHORTCODE\r\n" + sp(21) + "\r\n" + sp(15) + "Kontrolenhed:"));
    // A failed registration prints its marker.
    got = printReceipt(f, 0, withUnit("ERROR!!!"));
    QVERIFY(got.contains("ControlCode:\r\nERROR!!!\r\n"));
    // The unit found not ready at the last check: the registration still runs (it checks the
    // unit itself), and what it gives is printed.
    f.ctx.CC_Ready = false;
    calls.clear();
    got = printReceipt(f, 0, withUnit("ERROR!!!"));
    QCOMPARE(calls.size(), 1);
    QVERIFY(got.contains("ControlCode:\r\nERROR!!!\r\n"));
}

void TestPrinting::starProfileUsesWidth41()
{
    PrintFixture f("STAR TSP-700");
    standardReceipt(f);
    const QByteArray got = printReceipt(f, 0);
    QVERIFY(got.startsWith("   \r\n\x1B\x43\x0A\x1B\x6C\x02\x0EKolvani \x8Frhus\x14\r\n"));
    QVERIFY(got.contains("\r\n" + rep('_', 41) + "\r\n"));
    QVERIFY(!got.contains(rep('_', 42)));
    QVERIFY(got.contains("1234" + sp(13) + "  2,00 " + sp(12) + "59,90\r\n"));
    const QByteArray pay = "Kontant" + sp(13) + sp(15) + "100,00";
    QCOMPARE(pay.size(), 41);
    QVERIFY(got.contains("Modtaget\r\n" + pay + "\r\n\r\n" + sp(27) + rep('-', 14)));
    QVERIFY(got.endsWith("   \r\n\x1B\x61\x04\x1B\x64\x01"));

    // Every section of a copy with a control code and money paid out, at 41 characters.
    f.ctx.settings.CCRegNumber = "5566778899";
    f.ctx.settings.CCComPort = "/dev/ttyS0";
    f.ctx.CC_Ready = true;
    f.ctx.CC_UnitID = "UNIT123";
    const QByteArray copy = printReceipt(f, 1, [](TfrmBonDirekte &b) {
        b.Belob = kr(-1);
        b.RegisterControlUnit = [](int, int, Money) { return QString(40, 'A') + "BCDEF"; };
    });
    QByteArray e;
    auto L = [&](const QByteArray &l) { e += l + "\r\n"; };
    const QByteArray kopi = "\x0E" "KOPI - KOPI - KOPI\x14";
    L("   ");
    e += "\x1B\x43\x0A\x1B\x6C\x02";
    L("\x0E" "Kolvani \x8Frhus\x14");
    L("S\x9Bndergade 1");
    L("8000 Aarhus C");
    L("Telefon 86 12 34 56");
    L("CVR-NR 12345678");
    L(kopi);
    L(rep('_', 41));
    L("1234" + sp(13) + "  2,00" + " " + sp(12) + "59,90");
    L("  \x92" "ble");
    L("55" + sp(15) + "  1,00" + " " + sp(12) + "10,00");
    L(rep('_', 10));
    L("Totalt" + sp(13) + "3,00" + " " + sp(12) + "69,90");
    L("Heraf moms" + sp(7) + "(13,98)");
    L("Modtaget");
    L(pay + "\r\n");
    L(sp(27) + rep('-', 14));
    L("Totalt modtaget" + sp(20) + "100,00");
    L("Retur");
    L("Kontant" + sp(13) + sp(15) + "-30,10" + "\r\n");
    L(rep('_', 41));
    L(kopi);
    e += "\x1B\x34";
    L(sp(14) + "ControlCode:");
    L(rep('A', 40));
    L(sp(18) + "BCDEF");
    L(sp(14) + "Kontrolenhed:");
    L(sp(17) + "UNIT123");
    e += "\x1B\x35";
    L("Betjening       Anne");
    L("Butik           12");
    L("Kasse           3");
    L("Bonnummer       1");
    L("Dato            18-12-2026");
    L(kopi);
    L("   "); L("   "); L("   ");
    L("   ");
    for (const QByteArray &l : {"   Navn   " + rep('_', 31), "   Adr    " + rep('_', 31), sp(10) + rep('_', 31),
                                sp(10) + rep('_', 31), QByteArray("   By     "), QByteArray("   Tlf    ")}) {
        L(l);
        L("   ");
    }
    L("   " + rep('_', 35));
    L(sp(15) + "Underskrift");
    e += "\x1B\x61\x04\x1B\x64\x01";
    QCOMPARE(copy, e);
}

void TestPrinting::giftCardModes()
{
    PrintFixture f;
    f.addHead(1, "Anne", kWhen);
    f.addLine(1, 0, "Elektronisk gavekortsbetaling", 1, 200.00, 0, "9876543210");
    f.addLine(1, 0, "EGV Betaling", 1, 100.00, 0);
    f.addLine(1, 16, "", 0, 300.00, 0, {}, "Kontant");
    int draws = 0;
    TfrmBonDirekte bon(f.ctx);
    bon.Bonnr = 1;
    bon.SaleMode = SaleModes::UdstedElektroniskGavekort;
    bon.Belob = kr(300);
    bon.RandomText = [&](int n) { return QString("Pw%1").arg(++draws).leftJustified(n, 'x'); };
    bon.SkrivBONDirekte2();
    QByteArray got = f.mem->jobs.last().bytes;
    QCOMPARE(bon.WebshopKode, QString("Pw1xxxxxxx"));
    QVERIFY(got.contains("Udstedt elektronisk gavekort\r\nBel\x9B" "b" + sp(12) + sp(7) + sp(12) + "200,00\r\n"
                         "Gavekortsnr. 9876543210\r\nPassword (webshop) Pw1xxxxxxx\r\n"));
    QVERIFY(got.contains("Udstedt gavekort\r\nBel\x9B" "b" + sp(31) + "100,00\r\n"));
    QCOMPARE(got.count(WIDE_ON + "KUNDENS KVITTERING" + WIDE_OFF + "\r\n"), 2);
    QVERIFY(got.contains("\r\nTotalt" + sp(17) + " " + sp(12) + "300,00\r\n")); // no quantity
    // A second printout draws a new password.
    bon.UdskrivType = 1;
    bon.SkrivBONDirekte2();
    QCOMPARE(bon.WebshopKode, QString("Pw2xxxxxxx"));
    // The next receipt without a gift card line carries no password.
    PrintFixture h;
    standardReceipt(h);
    TfrmBonDirekte plain(h.ctx);
    plain.WebshopKode = "old";
    plain.Bonnr = 1;
    plain.SkrivBONDirekte2();
    QCOMPARE(plain.WebshopKode, QString());
    QVERIFY(ReceiptLayout::DefaultRandomText(10).contains(QRegularExpression("^[0-9A-Za-z]{10}$")));

    // Money put on a gift card: paid out, no "Modtaget", totals negated.
    PrintFixture g;
    g.addHead(1, "Anne", kWhen);
    g.addLine(1, 0, "EGV Overførsel", 1, -150.00, -30.00);
    TfrmBonDirekte over(g.ctx);
    over.Bonnr = 1;
    over.SaleMode = SaleModes::OverfoerTilGavekort;
    over.Belob = kr(-150);
    over.SkrivBONDirekte2();
    got = g.mem->jobs.last().bytes;
    QVERIFY(got.contains(WIDE_ON + "Udbetaling" + WIDE_OFF + "\r\n\r\nINDSAT P\x8F GAVEKORT\r\nUdbetalt" + sp(9) + sp(7)
                         + sp(12) + "150,00\r\n"));
    QVERIFY(got.contains("\r\nTotalt" + sp(17) + " " + sp(12) + "150,00\r\nHeraf moms" + sp(7) + "(30,00)\r\n"));
    QVERIFY(!got.contains("Modtaget"));
    QVERIFY(got.contains("Underskrift"));
}

void TestPrinting::extraTextDebtorAndBarcode()
{
    PrintFixture f;
    f.addHead(1, "Anne", kWhen, "4711", "Levering fredag\r\nRing på døren ved ankomst til bagdøren");
    f.addLine(1, 0, "1", 1, 1, 0.2);
    printerState(f.ctx).profile.edStregKode = "#29#107";
    const QByteArray got = printReceipt(f, 0);
    QVERIFY(got.contains(rep('_', 42) + "\r\n \r\nLevering fredag\r\nRing p\x86 d\x9Bren ved ankomst til\r\nbagd\x9Bren\r\n \r\nBetjening"));
    QVERIFY(got.contains("Debitor         4711\r\n \r\n\x1D\x6B \x1D\x6B\r\n \r\n"));
}

void TestPrinting::wrapText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one line") << "Tak for besøget" << QStringList{"Tak for besøget"};
    QTest::newRow("closing line break") << "Tak\r\nfor besøget\r\n" << QStringList{"Tak", "for besøget"};
    QTest::newRow("empty line kept") << "Tak\r\n\r\nHej\r\n\r\n" << QStringList{"Tak", "", "Hej", ""};
    QTest::newRow("LF and CR") << "a\nb\rc" << QStringList{"a", "b", "c"};
    QTest::newRow("only a line break") << "\r\n" << QStringList{""};
    QTest::newRow("word boundary") << "Ring på døren ved ankomst til bagdøren"
                                   << QStringList{"Ring på døren ved ankomst til", "bagdøren"};
    QTest::newRow("long word") << "a " + QString(40, 'x') << QStringList{"a", QString(35, 'x'), QString(5, 'x')};
}

void TestPrinting::wrapText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ReceiptLayout::WrapText(text, 35), lines);
}

void TestPrinting::badCodeEndsTheJobAndReachesTheCaller_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    for (const char *field : {"edSideSkift", "edInit", "ed17TegnTomme", "edFedOn", "edFedOff", "edBredOn", "edBredOff",
                              "edStregKode"})
        QTest::newRow(field) << QString(field) << 0;
    QTest::newRow("edBredOn copy") << "edBredOn" << 1;
}

void TestPrinting::badCodeEndsTheJobAndReachesTheCaller()
{
    QFETCH(QString, field);
    QFETCH(int, kind);
    PrintFixture f;
    standardReceipt(f);
    PrinterProfile &p = printerState(f.ctx).profile;
    QString *code = field == "edSideSkift" ? &p.edSideSkift : field == "edInit" ? &p.edInit
                  : field == "ed17TegnTomme" ? &p.ed17TegnTomme : field == "edFedOn" ? &p.edFedOn
                  : field == "edFedOff" ? &p.edFedOff : field == "edBredOn" ? &p.edBredOn
                  : field == "edBredOff" ? &p.edBredOff : &p.edStregKode;
    *code = "#27#";
    TfrmBonDirekte bon(f.ctx);
    bon.Bonnr = 1;
    bon.UdskrivType = kind;
    QVERIFY_THROWS_EXCEPTION(KError, bon.SkrivBONDirekte2());
    QCOMPARE(f.mem->jobs.size(), 1); // the job was still ended
    QCOMPARE(f.mem->jobs[0].bytes, QByteArray()); // and holds no half receipt without its cut
    QVERIFY(!f.dm->trDefault.active());
    // A printer that cannot take the job is an error for the caller, too.
    code->clear();
    f.mem->failWith = "Printeren er slukket";
    QVERIFY_THROWS_EXCEPTION(KError, bon.SkrivBONDirekte2());
    QVERIFY(!f.dm->trDefault.active());
    // Italic is used by no printout: a bad italic code stops nothing.
    f.mem->failWith.clear();
    p.edKursivOn = "#x";
    bon.SkrivBONDirekte2();
    QVERIFY(f.mem->jobs.last().bytes.contains("Bonnummer       1\r\n"));
}

void TestPrinting::anAmountNoTillCanHoldIsNotPrinted()
{
    PrintFixture f;
    standardReceipt(f);
    f.addLine(1, 0, "77", 1, 1e300, 0, "Fejl");
    TfrmBonDirekte bon(f.ctx);
    bon.Bonnr = 1;
    try {
        bon.SkrivBONDirekte2();
        QFAIL("printed");
    } catch (const KError &e) {
        QCOMPARE(e.message(), QString("Bon 1 har et ugyldigt beløb i SALGSPRIS og kan ikke udskrives"));
    }
    QVERIFY(f.mem->jobs.isEmpty());
    QVERIFY(!f.dm->trDefault.active());
}

void TestPrinting::reprintOfARegisteredReceipt()
{
    PrintFixture f;
    f.addStore({"Kolvani", "", "", "", "8000 Aarhus C", "86", "1", "12", "3"});
    auto trans = [&](int art, const QString &varenr, double antal, double pris, double moms, const QString &betvej,
                     const QString &tekst) {
        auto &q = f.dm->CmdInsertBontrans;
        const QVariant v[] = {kWhen, art, 9, "7", "4711", art == 99 ? "Ekstra" : "", varenr, 0.0, pris, antal, moms,
                              betvej, tekst, 0};
        for (int i = 0; i < 14; ++i)
            q.setParam(QString("P%1").arg(i + 1), v[i]);
        f.dm->trDefault.startIfInactive();
        q.exec();
        f.dm->trDefault.commit();
    };
    trans(99, "", 0, 0, 0, "", "");
    trans(0, "Elektronisk gavekortsbetaling", 1, 200, 0, "", "123");
    trans(0, "1234", 2, 59.90, 11.98, "", "Æble");
    trans(16, "", 0, 300, 0, "Kontant", "");
    trans(20, "", 0, -40.10, 0, "Kontant", "");
    TfrmBonDirekte2 re(f.ctx);
    re.Bonnr = 9;
    re.SkrivBONDirekte2a();
    QCOMPARE(f.mem->jobs.size(), 1);
    QCOMPARE(f.mem->jobs[0].title, QString("Kolvani. Bonnr: 9"));
    const QByteArray got = f.mem->jobs[0].bytes;
    // Gift card lines print as ordinary lines; the clerk number and debtor come from BONTRANS.
    QVERIFY(got.contains(rep('_', 42) + "\r\nElektronisk ga" + sp(3) + "  1,00 " + sp(12) + "200,00\r\n  123\r\n1234"));
    QVERIFY(got.contains("Totalt" + sp(13) + "3,00 " + sp(12) + "259,90\r\nHeraf moms" + sp(7) + "(11,98)\r\nModtaget\r\n"));
    QVERIFY(got.contains("Retur\r\nKontant" + sp(29) + "-40,10\r\n\r\n"));
    QVERIFY(got.contains(" \r\nEkstra\r\n \r\nBetjening       7\r\n"));
    QVERIFY(got.contains("Bonnummer       9\r\nDato            18-12-2026\r\nDebitor         4711\r\n"));
    QVERIFY(!got.contains("Password"));
    QVERIFY(got.endsWith("   \r\n   \r\n   \r\n" + CUT));
    QVERIFY(!f.dm->trDefault.active());
    re.UdskrivType = 2;
    re.MedMoms = false;
    re.SkrivBONDirekte2a();
    QCOMPARE(f.mem->jobs.last().title, QString("Annullering Kolvani. Bonnr: 9"));
    QVERIFY(f.mem->jobs.last().bytes.contains("Heraf moms" + sp(8) + "(0,00)\r\n"));

    // A cancelled receipt is registered as one ART 255 row: reprinted as a normal receipt it
    // is marked cancelled as the cancelled printout is, with its clerk, date and text.
    {
        auto &q = f.dm->CmdInsertBontrans;
        const QVariant v[] = {kWhen, 255, 10, "8", "0", "Bon Annulleret", "", 0.0, 0.0, 0.0, 0.0, "", "", 0};
        for (int i = 0; i < 14; ++i)
            q.setParam(QString("P%1").arg(i + 1), v[i]);
        f.dm->trDefault.startIfInactive();
        q.exec();
        f.dm->trDefault.commit();
    }
    re.Bonnr = 10;
    re.UdskrivType = 0;
    re.MedMoms = true;
    re.SkrivBONDirekte2a();
    QCOMPARE(f.mem->jobs.last().title, QString("Annullering Kolvani. Bonnr: 10"));
    const QByteArray cancelled = f.mem->jobs.last().bytes;
    QCOMPARE(cancelled.count(WIDE_ON + "ANNULLERET" + WIDE_OFF + "\r\n"), 3);
    QVERIFY(cancelled.contains(" \r\nBon Annulleret\r\n \r\nBetjening       8\r\n"));
    QVERIFY(cancelled.contains("Bonnummer       10\r\nDato            18-12-2026\r\n"));
    QVERIFY(!cancelled.contains("Debitor"));
}

void TestPrinting::smallPrintouts()
{
    PrintFixture f;
    TfrmBonDirekte bon(f.ctx);
    bon.SkrivVIMReceipt(2, "ignored", "KORT: VISA\r\n==CUT==\r\nKunde ø\r\n==CUT==\r\nEnd\r\n");
    QCOMPARE(f.mem->jobs.last().title, QString("Kolvani"));
    QCOMPARE(f.mem->jobs.last().bytes, "KORT: VISA\r\n" + CUT + "\r\nKunde \xF8\r\nEnd\r\n\r\n\r\n" + CUT);
    bon.SkrivVIMReceipt(1, "Uden koder", "with");
    QCOMPARE(f.mem->jobs.last().bytes, "Uden koder\r\n\r\n\r\n" + CUT);
    printerState(f.ctx).profile.edSideSkift.clear(); // no cut code: the CUT line disappears
    bon.SkrivVIMReceipt(1, "A\n==CUT==\nB", "");
    QCOMPARE(f.mem->jobs.last().bytes, QByteArray("A\r\nB\r\n\r\n\r\n"));

    bon.SkrivPointLog2("Købt\r\nBeløb 100");
    QCOMPARE(f.mem->jobs.last().title, QString("Kolvani. Point log"));
    QCOMPARE(f.mem->jobs.last().bytes, QByteArray("K\x9B" "bt\r\nBel\x9B" "b 100\r\n\r\n\r\n"));

    bon.UdskrivAscii();
    const QByteArray a = f.mem->jobs.last().bytes;
    QCOMPARE(f.mem->jobs.last().title, QString("Kolvani. Ascii tegn"));
    QVERIFY(a.startsWith("DETTE ER EN TEST\r\n00032    \r\n00033   !\r\n"));
    QVERIFY(a.contains("00129   \x81\r\n00130   \x82\r\n"));
    QVERIFY(a.contains("00144   \x90\r\n"));
    QVERIFY(a.contains("00133   \x85\r\n"));
    QVERIFY(a.contains("00255   \xFF\r\nUdkrevet ascii v\x91rdier 32-255\r\nAlle sm\x86 bogstaver\r\n"));
    QVERIFY(a.contains("ABCDEFGHIJKLMOPQRSTUVXYZ\x92\x9D\x8F\r\nAlle tal\r\n==================\r\n1234567890\r\n"));
    QVERIFY(a.endsWith("1234567890\r\n" + QByteArray(20, '\0').replace('\0', "\r\n").left(20)));
    QCOMPARE(a.count("\r\n"), 1 + 224 + 10 + 10);
}

void TestPrinting::cashDrawer()
{
    PrintFixture f;
    Clock::setSource([] { return kWhen; });
    OpenCashDrawer(f.ctx, "7", "Anne");
    Clock::setSource({});
    QCOMPARE(f.mem->jobs.size(), 1);
    QCOMPARE(f.mem->jobs[0].title, QString("Kolvani Åbne pengeskuffe"));
    QCOMPARE(f.mem->jobs[0].bytes, QByteArray("\x1B\x70\x30\x64\xC8"));
    auto countRows = [&] {
        db::Query q(f.dm->Database1, &f.dm->trDefault, "Select EKSPID, EKSPNAVN, DATO, LOGTYPE From LogPengeSkuffe");
        f.dm->trDefault.startIfInactive();
        QList<QStringList> rows;
        for (q.open(); !q.eof(); q.next())
            rows << QStringList{q.field(0).asString(), q.field(1).asString(), q.field(2).asDateTime().toString(Qt::ISODate),
                                q.field(3).asString()};
        q.close();
        f.dm->trDefault.commit();
        return rows;
    };
    QCOMPARE(countRows(), (QList<QStringList>{{"7", "Anne", "2026-12-18T10:30:00", "Åben Pengeskuffe"}}));

    // Cut before the first NUL.
    printerState(f.ctx).profile.edPengeSkuffe = "#27#112#0#100";
    OpenCashDrawer(f.ctx, "7", "Anne");
    QCOMPARE(f.mem->jobs.last().bytes, QByteArray("\x1B\x70"));

    // A bad code and a failing printer: the message, no job, no row.
    for (int i = 0; i < 2; ++i) {
        if (i == 0)
            printerState(f.ctx).profile.edPengeSkuffe = "#x";
        else {
            printerState(f.ctx).profile.edPengeSkuffe = "#7";
            f.mem->failWith = "Printeren \"Bonprinter 1\" findes ikke";
        }
        ModalHandler h;
        h.arm([](QWidget *w) { QVERIFY(clickButton(w, "OK")); });
        OpenCashDrawer(f.ctx, "7", "Anne");
        QVERIFY(h.done());
        QCOMPARE(h.seenTexts.value(0), QString("Fejl under åbning af printer. Kontroller opsætning !"));
    }
    QCOMPARE(f.mem->jobs.size(), 2);
    QCOMPARE(countRows().size(), 2);
}

void TestPrinting::screenPrinter()
{
    PrintFixture f;
    installPrintBackend(f.ctx, std::make_shared<ScreenPrintBackend>(f.ctx.ConfigFolder));
    printerState(f.ctx).BonprinterNavn = ScreenPrintBackend::Name();
    QCOMPARE(ScreenPrintBackend::Name(), QString("Skærmprinter"));
    OpenCashDrawer(f.ctx, "1", "A");
    standardReceipt(f);
    TfrmBonDirekte bon(f.ctx);
    bon.Bonnr = 1;
    bon.SkrivBONDirekte2();
    const auto jobs = ScreenPrintBackend::ReadJobs(f.ctx.ConfigFolder);
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs[0].title, QString("Kolvani Åbne pengeskuffe"));
    QCOMPARE(jobs[0].bytes, QByteArray("\x1B\x70\x30\x64\xC8"));
    QCOMPARE(jobs[1].title, QString("Kolvani. Bonnr: 1"));
    QVERIFY(jobs[1].bytes.endsWith(CUT));
    QFile prn(QDir(f.ctx.ConfigFolder).filePath(ScreenPrintBackend::DataFileName()));
    QVERIFY(prn.open(QIODevice::ReadOnly));
    QCOMPARE(prn.readAll(), jobs[0].bytes + jobs[1].bytes);

    const QString html = TfrmSkaermprinter::RenderJob(jobs[1].bytes, printerState(f.ctx).profile);
    QVERIFY(html.contains("font-size:x-large;'>Kolvani Århus</span>"));
    QVERIFY(html.contains("Søndergade 1"));
    QVERIFY(html.contains(QString(42, '-') + " ✂"));
    QVERIFY(!html.contains("\x1B"));
    QVERIFY(TfrmSkaermprinter::RenderJob(jobs[0].bytes, printerState(f.ctx).profile).contains("[Pengeskuffe åbnet]"));
    TfrmSkaermprinter view(f.ctx.ConfigFolder, printerState(f.ctx).profile);
    const QString shown = view.mmoBonner->toPlainText();
    QVERIFY(shown.indexOf("Kolvani. Bonnr: 1") < shown.indexOf("Kolvani Åbne pengeskuffe")); // newest on top
    view.btnSlet->click();
    QVERIFY(ScreenPrintBackend::ReadJobs(f.ctx.ConfigFolder).isEmpty());
    // A missing folder is a clear error, not a crash.
    ScreenPrintBackend gone(f.ctx.ConfigFolder + "/missing");
    QVERIFY_THROWS_EXCEPTION(KError, gone.submit(ScreenPrintBackend::Name(), "t", "x"));
}

void TestPrinting::creationMakesTheCleanCashTableAfterStartup()
{
    PrintFixture f;
    auto tableExists = [&] {
        db::Query q(f.dm->Database1, &f.dm->trDefault,
                    "Select Count(*) From RDB$RELATIONS Where RDB$RELATION_NAME = 'CLEANCASH'");
        f.dm->trDefault.startIfInactive();
        q.open();
        const int n = q.field(0).asInteger();
        q.close();
        f.dm->trDefault.commit();
        return n == 1;
    };
    { TfrmBonDirekte before(f.ctx); }
    QVERIFY(!tableExists());
    f.ctx.StartupOK = true;
    { TfrmBonDirekte after(f.ctx); }
    QVERIFY(tableExists());
}

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
