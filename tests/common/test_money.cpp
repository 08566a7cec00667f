#include "money.h"

#include <QTest>
#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
const std::optional<qint64> invalid;

std::optional<qint64> oere(const std::optional<Money> &m)
{
    return m ? std::optional<qint64>(m->oere()) : std::nullopt;
}
} // namespace

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void danishText_data();
    void danishText();
    void fromColumnsAndFields_data();
    void fromColumnsAndFields();
    void products_data();
    void products();
    void cashRoundingToQuarters_data();
    void cashRoundingToQuarters();
};

void TestMoney::danishText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("want");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("plain");
    QTest::newRow("thousands") << "1.234,50" << std::optional<qint64>(123450) << "1.234,50" << "1234,50";
    QTest::newRow("one decimal") << "12,5" << std::optional<qint64>(1250) << "12,50" << "12,50";
    QTest::newRow("point as decimal") << "12.50" << std::optional<qint64>(1250) << "12,50" << "12,50";
    QTest::newRow("point groups three") << "1.234" << std::optional<qint64>(123400) << "1.234,00" << "1234,00";
    QTest::newRow("spaces, whole") << " 7 " << std::optional<qint64>(700) << "7,00" << "7,00";
    QTest::newRow("negative below a krone") << "-0,50" << std::optional<qint64>(-50) << "-0,50" << "-0,50";
    QTest::newRow("negative millions") << "-1.234.567,89" << std::optional<qint64>(-123456789) << "-1.234.567,89"
                                       << "-1234567,89";
    // Three decimals round half away from zero on the exact digits (as a double 0,285 is below).
    QTest::newRow("half up") << "0,285" << std::optional<qint64>(29) << "0,29" << "0,29";
    QTest::newRow("half away, negative") << "-0,285" << std::optional<qint64>(-29) << "-0,29" << "-0,29";
    QTest::newRow("below half") << "100,004" << std::optional<qint64>(10000) << "100,00" << "100,00";
    QTest::newRow("zero") << "0" << std::optional<qint64>(0) << "0,00" << "0,00";
    QTest::newRow("minus zero") << "-0,00" << std::optional<qint64>(0) << "0,00" << "0,00";
    for (const char *bad : {"", "abc", "1,2,3", "1e3", "-", "12,5 kr", "--1", "½", "1234567890123456,00"})
        QTest::newRow(*bad ? bad : "empty") << QString::fromUtf8(bad) << invalid << QString() << QString();
}

void TestMoney::danishText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, want);
    QFETCH(QString, shown);
    QFETCH(QString, plain);
    const auto m = Money::parse(text);
    QCOMPARE(oere(m), want);
    if (!m)
        return;
    QCOMPARE(m->format(), shown);
    QCOMPARE(m->formatPlain(), plain);
    QCOMPARE(oere(Money::parse(m->format())), want);
}

void TestMoney::fromColumnsAndFields_data()
{
    QTest::addColumn<double>("kroner");
    QTest::addColumn<std::optional<qint64>>("want");
    QTest::newRow("fraction of an øre") << 245.9589 << std::optional<qint64>(24596);
    QTest::newRow("computed at a rate") << 33 * 745.33 / 100 << std::optional<qint64>(24596);
    QTest::newRow("2,675 as written") << 2.675 << std::optional<qint64>(268);
    QTest::newRow("-2,675 as written") << -2.675 << std::optional<qint64>(-268);
    QTest::newRow("1,005 as written") << 1.005 << std::optional<qint64>(101);
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << std::optional<qint64>(30);
    QTest::newRow("return") << -12.5 << std::optional<qint64>(-1250);
    QTest::newRow("below half an øre") << 0.004999 << std::optional<qint64>(0);
    QTest::newRow("tiny") << 1e-300 << std::optional<qint64>(0);
    QTest::newRow("a million kroner") << 1234567.89 << std::optional<qint64>(123456789);
    QTest::newRow("not a number") << std::nan("") << invalid;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << invalid;
    QTest::newRow("beyond the range") << 1e16 << invalid;
}

void TestMoney::fromColumnsAndFields()
{
    QFETCH(double, kroner);
    QFETCH(std::optional<qint64>, want);
    const auto m = Money::fromKroner(kroner);
    QCOMPARE(oere(m), want);
    if (m) // back to a column, and read again, it is the same øre
        QCOMPARE(oere(Money::fromKroner(m->kroner())), want);
}

void TestMoney::products_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<double>("factor");
    QTest::addColumn<std::optional<qint64>>("want");
    auto row = [](const char *name, const char *op, qint64 amount, double factor, std::optional<qint64> want) {
        QTest::newRow(name) << QString(op) << amount << factor << want;
    };
    row("2 pieces", "times", 4000, 2, 8000);
    row("2,5 pieces", "times", 1995, 2.5, 4988);
    row("return of 1,5 rounds away from zero", "times", 1995, -1.5, -2993);
    row("a third", "times", 1000, 0.333, 333);
    row("150,5 pieces exact", "times", 199, 150.5, 29950);
    row("quantity not a number", "times", 100, std::nan(""), invalid);
    row("10 % of 50,00", "percent", 5000, 10, 500);
    row("12,5 % of 19,99", "percent", 1999, 12.5, 250);
    row("33 % of a returned 10,01", "percent", -1001, 33, -330);
    row("33 at 745,33", "atRate", 3300, 745.33, 24596);
    row("120 at 745", "atRate", 12000, 745, 89400);
    row("20,13 at 745", "atRate", 2013, 745, 14997);
    row("rate beyond the range", "atRate", 100, 1e13, invalid);
    row("150,00 kr in EUR", "inCurrency", 15000, 745, 2013);
    row("change 1.234,56 kr in EUR", "inCurrency", 123456, 745, 16571);
    row("negative change in EUR", "inCurrency", -123456, 745, -16571);
    row("no rate", "inCurrency", 15000, 0, invalid);
    row("negative rate", "inCurrency", 15000, -745, invalid);
    row("VAT of 125,00", "vat", 12500, 25, 2500);
    row("VAT of 100,00", "vat", 10000, 25, 2000);
    row("VAT of 99,99", "vat", 9999, 25, 2000);
    row("VAT of 0,03", "vat", 3, 25, 1);
    row("VAT of 0,01", "vat", 1, 25, 0);
    row("VAT of a return", "vat", -10000, 25, -2000);
    row("VAT at 12,5", "vat", 1000, 12.5, 111);
    row("VAT-free rate", "vat", 12500, 0, 0);
    row("VAT rate of -100", "vat", 12500, -100, invalid);
}

void TestMoney::products()
{
    QFETCH(QString, op);
    QFETCH(qint64, amount);
    QFETCH(double, factor);
    QFETCH(std::optional<qint64>, want);
    const Money m = Money::fromOere(amount);
    std::optional<Money> got;
    if (op == "times")
        got = m.times(factor);
    else if (op == "percent")
        got = m.percent(factor);
    else if (op == "atRate")
        got = m.atRate(factor);
    else if (op == "inCurrency")
        got = m.inCurrency(factor);
    else
        got = m.vatContained(factor);
    QCOMPARE(oere(got), want);
}

void TestMoney::cashRoundingToQuarters_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("want");
    const qint64 cases[][2] = {{1212, 1200}, {1213, 1225}, {1237, 1225}, {1238, 1250}, {1262, 1250},
                               {1263, 1275}, {1287, 1275}, {1288, 1300}, {99, 100},     {0, 0},
                               {-1237, -1225}, {-1288, -1300}, {123499, 123500}};
    for (const auto &c : cases)
        QTest::newRow(qPrintable(Money::fromOere(c[0]).format())) << c[0] << c[1];
}

void TestMoney::cashRoundingToQuarters()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, want);
    QCOMPARE(Money::fromOere(amount).toQuarter().oere(), want);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
