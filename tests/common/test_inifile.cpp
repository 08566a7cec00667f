#include "codepage.h"
#include "danish.h"
#include "errors.h"
#include "inifile.h"
#include "readonly.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readsLikeWindows();
    void writesReachTheFileAtOnceInWindows1252();
    void utf8FileIsReadCorrectly();
    void missingAndGarbageFilesGiveDefaults();
    void lineBreakInAValueStaysInItsValue_data();
    void lineBreakInAValueStaysInItsValue();
    void readOnlyFileOrFolder();
    void codepageRoundTripsTheWholeTable();
    void invalidUtf8IsReadAsWindows1252_data();
    void invalidUtf8IsReadAsWindows1252();
    void danishAmounts_data();
    void danishAmounts();
};

static QString write(QTemporaryDir &d, const QByteArray &bytes)
{
    const QString p = d.filePath("x.ini");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
}

void TestIniFile::readsLikeWindows()
{
    QTemporaryDir d;
    IniFile ini(write(d, "[general]\r\n Debug Mode = 1 \r\nDataBaseUser=\r\nStopIKode=abc\r\nQuoted=\"a b\"\r\n"
                         "[POINT]\r\nCurrency to terminal=2\r\n"));
    QCOMPARE(ini.readBool("GENERAL", "debug mode", false), true);
    QCOMPARE(ini.readString("GENERAL", "DataBaseUser", "Offline"), QString()); // present but empty
    QCOMPARE(ini.readString("GENERAL", "Missing", "def"), QString("def"));
    QCOMPARE(ini.readInteger("GENERAL", "StopIKode", 7), 7);                  // unreadable -> default
    QCOMPARE(ini.readInteger("GENERAL", "DataBaseUser", 3), 3);               // empty -> default
    QCOMPARE(ini.readString("GENERAL", "Quoted"), QString("a b"));
    QCOMPARE(ini.readInteger("point", "CURRENCY TO TERMINAL", 0), 2);
    QCOMPARE(ini.readInteger("GENERAL", "Currency to terminal", 0), 0);       // other section
}

void TestIniFile::writesReachTheFileAtOnceInWindows1252()
{
    QTemporaryDir d;
    IniFile ini(write(d, "[GENERAL]\r\nA=1\r\n\r\n[EKSPORT]\r\nEksportsti=x\r\n"));
    ini.writeString("general", "a", "2");             // replaced in place
    ini.writeString("GENERAL", "Kolvani Elektronisk Gavekort længde", "16"); // appended to its section
    ini.writeString("POINT", "Offline trans", "0");   // new section at the end
    QFile f(ini.fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[GENERAL]\r\na=2\r\nKolvani Elektronisk Gavekort l\xE6ngde=16\r\n\r\n"
                                     "[EKSPORT]\r\nEksportsti=x\r\n[POINT]\r\nOffline trans=0\r\n"));
    QCOMPARE(IniFile(ini.fileName()).readString("GENERAL", "Kolvani Elektronisk Gavekort længde"), QString("16"));
}

void TestIniFile::utf8FileIsReadCorrectly()
{
    QTemporaryDir d;
    IniFile ini(write(d, "\xEF\xBB\xBF[GENERAL]\nNavn=Søren Ærø\n"));
    QCOMPARE(ini.readString("GENERAL", "Navn"), QString("Søren Ærø"));
    IniFile ansi(write(d, "[GENERAL]\r\nNavn=S\xF8ren\r\n"));
    QCOMPARE(ansi.readString("GENERAL", "Navn"), QString("Søren"));
}

void TestIniFile::missingAndGarbageFilesGiveDefaults()
{
    QTemporaryDir d;
    IniFile missing(d.filePath("nope.ini"));
    QVERIFY(!missing.exists());
    QCOMPARE(missing.readInteger("GENERAL", "X", 16), 16);
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 256));
    IniFile g(write(d, garbage));
    QCOMPARE(g.readString("GENERAL", "DataBaseUser", "Offline"), QString("Offline"));
    g.writeString("GENERAL", "DataBaseUser", "Offline"); // still writable, and then readable
    QCOMPARE(g.readString("GENERAL", "DataBaseUser"), QString("Offline"));
    IniFile ro(d.filePath("sub/none.ini")); // folder does not exist
    QVERIFY_THROWS_EXCEPTION(KError, ro.writeString("A", "B", "C"));
}

void TestIniFile::lineBreakInAValueStaysInItsValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("lone CR before a section") << "x\r[CleanCash]\rCOMPOrt=evil" << "x [CleanCash] COMPOrt=evil";
    QTest::newRow("LF before a key") << "x\nStopIKode=1" << "x StopIKode=1";
    QTest::newRow("CR LF") << "a\r\nb" << "a b";
    QTest::newRow("CR LF CR LF") << "a\r\n\r\nb" << "a  b";
    QTest::newRow("LF CR") << "a\n\rb" << "a  b";
    QTest::newRow("trailing CR") << "a\r" << "a";
    QTest::newRow("only line breaks") << "\r\n\r" << "";
}

void TestIniFile::lineBreakInAValueStaysInItsValue()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    QTemporaryDir d;
    const QByteArray before = "[GENERAL]\r\nNavn=Ole\r\nStopIKode=0\r\n[CleanCash]\r\nCOMPOrt=/dev/ttyS0\r\n";
    IniFile ini(write(d, before));
    ini.writeString("GENERAL", "Navn", value);
    ini.writeString("POINT", "Offline trans", "0"); // a later write keeps it so
    QCOMPARE(ini.readString("GENERAL", "Navn"), readBack);
    QCOMPARE(ini.readInteger("GENERAL", "StopIKode", -1), 0);
    QCOMPARE(ini.readString("CleanCash", "COMPOrt"), QString("/dev/ttyS0"));
    QVERIFY(!ini.hasKey("CleanCash", "StopIKode"));
    QFile f(ini.fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QCOMPARE(text.count('\r'), text.count('\n')); // nothing but CR LF line ends
    QCOMPARE(text.count('\n'), before.count('\n') + 2);
}

void TestIniFile::readOnlyFileOrFolder()
{
    QTemporaryDir d;
    const QString path = write(d, "[GENERAL]\r\nDataBaseUser = \"Offline\"\r\nStopIKode=0\r\n[POINT]\r\nOffline trans=0\r\n");
    IniFile ini(path);
    {
        // A write that changes nothing is not made, so a read-only file starts the till;
        // one that changes something fails.
        ReadOnlyPaths ro({path, d.path()});
        ini.writeBool("POINT", "Offline trans", false);
        ini.writeString("general", "databaseuser", "Offline"); // the same value, spelt otherwise
        ini.writeInteger("GENERAL", "StopIKode", 0);
        QVERIFY_THROWS_EXCEPTION(KError, ini.writeInteger("GENERAL", "StopIKode", 1));
        QVERIFY_THROWS_EXCEPTION(KError, ini.writeString("GENERAL", "Nyt", "x"));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("DataBaseUser = \"Offline\"\r\n"));
    f.close();
    {
        // A writable file in a read-only folder is written in place.
        ReadOnlyPaths ro({d.path()});
        ini.writeInteger("GENERAL", "StopIKode", 1);
    }
    QCOMPARE(ini.readInteger("GENERAL", "StopIKode", 0), 1);
    QCOMPARE(QDir(d.path()).entryList(QDir::Files), QStringList{"x.ini"});
}

void TestIniFile::codepageRoundTripsTheWholeTable()
{
    QByteArray all;
    for (int i = 1; i < 256; ++i)
        all.append(char(i));
    QCOMPARE(cp::toCp1252(cp::fromCp1252(all)), all);
    QCOMPARE(cp::toCp1252(QString::fromUtf8("€\u0081\u008D\u008F\u0090\u009D")), QByteArray("\x80\x81\x8D\x8F\x90\x9D"));
    QCOMPARE(cp::toCp1252(QString::fromUtf8("ł")), QByteArray("?"));
}

void TestIniFile::invalidUtf8IsReadAsWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ø") << QByteArray("S\xC3\xB8ren") << true;
    QTest::newRow("euro") << QByteArray("\xE2\x82\xAC") << true;
    QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF") << true;
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("surrogate ED BF BF") << QByteArray("\xED\xBF\xBF") << false;
    QTest::newRow("surrogate ED A0 80") << QByteArray("a\xED\xA0\x80") << false;
    QTest::newRow("overlong 2") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong 3") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("overlong 4") << QByteArray("\xF0\x80\x80\xAF") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("truncated") << QByteArray("S\xC3") << false;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
}

void TestIniFile::invalidUtf8IsReadAsWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QCOMPARE(cp::isValidUtf8(bytes), utf8);
    QCOMPARE(cp::decodeText(bytes), utf8 ? QString::fromUtf8(bytes) : cp::fromCp1252(bytes));
    QVERIFY(!cp::decodeText(bytes).contains(QChar::ReplacementCharacter));
}

void TestIniFile::danishAmounts_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands") << 1234567.5 << "1.234.567,50";
    QTest::newRow("small") << 0.5 << "0,50";
    QTest::newRow("negative") << -1234.126 << "-1.234,13";
    QTest::newRow("negative zero") << -0.001 << "0,00";
    QTest::newRow("half up") << 2.675 << "2,68";
}

void TestIniFile::danishAmounts()
{
    QFETCH(double, v);
    QFETCH(QString, text);
    QCOMPARE(dk::formatAmount(v), text);
    double back = 0;
    QVERIFY(dk::parseAmount(text, &back));
    QCOMPARE(back, dk::roundTo(v, 2) == 0 ? 0.0 : dk::roundTo(v, 2));
}

QTEST_MAIN(TestIniFile)
#include "test_inifile.moc"
