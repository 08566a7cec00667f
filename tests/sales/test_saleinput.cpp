// The quantity grammar and the number formats of the sale screen, without windows.
#include "antalinput.h"
#include "salgformat.h"
#include "ufrmSalg.h"

#include <QTest>

using Fejl = AntalInput::Fejl;
Q_DECLARE_METATYPE(AntalInput::Fejl)

class TestSaleInput : public QObject {
    Q_OBJECT
private slots:
    void quantityGrammar_data();
    void quantityGrammar();
    void messagesAreTheTillsOwn();
    void formats();
    void cardNumberMasking();
};

void TestSaleInput::quantityGrammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("checkMax");
    QTest::addColumn<Fejl>("fejl");
    QTest::addColumn<double>("antal");
    QTest::addColumn<double>("stkPris");
    QTest::addColumn<QString>("antalTekst");

    QTest::newRow("plain") << "3" << 49.95 << true << Fejl::Ingen << 3.0 << 49.95 << "3";
    QTest::newRow("initial 0") << "0" << 10.0 << true << Fejl::Ingen << 0.0 << 10.0 << "0";
    QTest::newRow("99 ok") << "99" << 10.0 << true << Fejl::Ingen << 99.0 << 10.0 << "99";
    QTest::newRow("100 too many") << "100" << 10.0 << true << Fejl::ForStort << 0.0 << 10.0 << "100";
    QTest::newRow("100 editor") << "100" << 10.0 << false << Fejl::Ingen << 100.0 << 10.0 << "100";
    QTest::newRow("return -150") << "-150" << 10.0 << true << Fejl::Ingen << -150.0 << 10.0 << "-150";
    QTest::newRow("150,5 not integer") << "150,5" << 10.0 << true << Fejl::Ingen << 150.5 << 10.0 << "150,5";
    QTest::newRow("amount off") << "2/10" << 50.0 << true << Fejl::Ingen << 2.0 << 40.0 << "2";
    QTest::newRow("percent off") << "2*10" << 50.0 << true << Fejl::Ingen << 2.0 << 45.0 << "2";
    QTest::newRow("decimal percent") << "2,5*12,5" << 20.0 << true << Fejl::Ingen << 2.5 << 17.5 << "2,5";
    QTest::newRow("editor 2/5") << "2/5" << 20.0 << false << Fejl::Ingen << 2.0 << 15.0 << "2";
    QTest::newRow("both kinds") << "2/1*5" << 50.0 << true << Fejl::BeggeRabattyper << 0.0 << 50.0 << "2/1*5";
    QTest::newRow("bad discount") << "2/x" << 50.0 << true << Fejl::UgyldigRabat << 0.0 << 50.0 << "2/x";
    QTest::newRow("empty discount") << "2*" << 50.0 << true << Fejl::UgyldigRabat << 0.0 << 50.0 << "2*";
    QTest::newRow("not a number") << "abc" << 50.0 << true << Fejl::UgyldigAntal << 0.0 << 50.0 << "abc";
    QTest::newRow("empty") << "" << 50.0 << true << Fejl::UgyldigAntal << 0.0 << 50.0 << "";
    QTest::newRow("discount, no quantity") << "/10" << 50.0 << true << Fejl::UgyldigAntal << 0.0 << 40.0 << "";
    QTest::newRow("leading comma") << ",5" << 10.0 << true << Fejl::Ingen << 0.5 << 10.0 << ",5";
    // Every quantity the line editor shows ("#,##0.00") reads back; a grouped whole number is
    // a whole number for the limit.
    QTest::newRow("thousands, editor") << "1.000,50" << 10.0 << false << Fejl::Ingen << 1000.5 << 10.0 << "1.000,50";
    QTest::newRow("negative thousands, editor") << "-12.345.678,00" << 1.0 << false << Fejl::Ingen << -12345678.0 << 1.0
                                                << "-12.345.678,00";
    QTest::newRow("thousands and discount") << "1.000,00/1" << 10.0 << false << Fejl::Ingen << 1000.0 << 9.0 << "1.000,00";
    QTest::newRow("thousands, not integer") << "1.000,50" << 10.0 << true << Fejl::Ingen << 1000.5 << 10.0 << "1.000,50";
    QTest::newRow("thousands point") << "1.000" << 10.0 << true << Fejl::ForStort << 0.0 << 10.0 << "1.000";
    QTest::newRow("thousands point, editor") << "1.000" << 10.0 << false << Fejl::Ingen << 1000.0 << 10.0 << "1.000";
    QTest::newRow("bad grouping") << "1.00,5" << 10.0 << false << Fejl::UgyldigAntal << 0.0 << 10.0 << "1.00,5";
    QTest::newRow("group of four") << "1.0000" << 10.0 << false << Fejl::UgyldigAntal << 0.0 << 10.0 << "1.0000";
    QTest::newRow("decimal point") << "2.5" << 10.0 << true << Fejl::UgyldigAntal << 0.0 << 10.0 << "2.5";
    QTest::newRow("exponent") << "1e3" << 10.0 << true << Fejl::UgyldigAntal << 0.0 << 10.0 << "1e3";
    QTest::newRow("exponent, editor") << "1e3/1" << 10.0 << false << Fejl::UgyldigAntal << 0.0 << 9.0 << "1e3";
    QTest::newRow("discount above price") << "1/60" << 50.0 << true << Fejl::Ingen << 1.0 << -10.0 << "1";
    // The discounted price is whole øre, half an øre away from zero.
    QTest::newRow("percent to whole øre") << "1*15" << 99.95 << true << Fejl::Ingen << 1.0 << 84.96 << "1";
    QTest::newRow("percent, half øre") << "1*50" << 0.05 << true << Fejl::Ingen << 1.0 << 0.02 << "1";
    QTest::newRow("percent of a return price") << "-1*10" << 19.99 << true << Fejl::Ingen << -1.0 << 17.99 << "-1";
    QTest::newRow("amount off, fraction") << "1/0,005" << 10.0 << true << Fejl::Ingen << 1.0 << 9.99 << "1";
    QTest::newRow("percent beyond range") << "1*1e300" << 10.0 << true << Fejl::UgyldigRabat << 0.0 << 10.0 << "1*1e300";
}

void TestSaleInput::quantityGrammar()
{
    QFETCH(QString, text);
    QFETCH(double, price);
    QFETCH(bool, checkMax);
    QFETCH(Fejl, fejl);
    QFETCH(double, antal);
    QFETCH(double, stkPris);
    QFETCH(QString, antalTekst);
    const AntalInput r = AntalInput::Parse(text, price, checkMax);
    QCOMPARE(r.fejl, fejl);
    QCOMPARE(r.antal, antal);
    QCOMPARE(r.stkPris, stkPris);
    QCOMPARE(r.antalTekst, antalTekst);
}

void TestSaleInput::messagesAreTheTillsOwn()
{
    QCOMPARE(AntalInput::Besked(Fejl::ForStort), QString("Stk antal er for stort."));
    QCOMPARE(AntalInput::Besked(Fejl::BeggeRabattyper), QString("Ikke begge rabattyper samtidigt."));
    QCOMPARE(AntalInput::Besked(Fejl::UgyldigRabat), QString("Ikke gyldigt rabatindtastning."));
    QCOMPARE(AntalInput::Besked(Fejl::UgyldigAntal), QString("Ikke gyldigt indtastning."));
}

void TestSaleInput::formats()
{
    QCOMPARE(salgformat::Grid(80), QString("80,00"));
    QCOMPARE(salgformat::Grid(1234.5), QString("1.234,50"));
    QCOMPARE(salgformat::Grid(1234567.125), QString("1.234.567,125"));
    QCOMPARE(salgformat::Grid(1.0 / 3.0), QString("0,33333"));
    QCOMPARE(salgformat::Grid(-12), QString("-12,00"));
    QCOMPARE(salgformat::Valuta(20.1), QString("20,1"));
    QCOMPARE(salgformat::Valuta(20), QString("20"));
    QCOMPARE(salgformat::Valuta(100.0 * 100 / 745), QString("13,42"));
    QCOMPARE(salgformat::Beloeb(1234.5), QString("1.234,50"));
}

void TestSaleInput::cardNumberMasking()
{
    QCOMPARE(TsfrmSalg::MaskerKortnummer("4571 1234 5678 9012"), QString("4571XXXXXXXXXXXX"));
    QCOMPARE(TsfrmSalg::MaskerKortnummer("457"), QString("457"));
    QVERIFY(TsfrmSalg::ErGavekortVarenr("EGV Overførsel"));
    QVERIFY(!TsfrmSalg::ErGavekortVarenr("4711"));
}

QTEST_MAIN(TestSaleInput)
#include "test_saleinput.moc"
