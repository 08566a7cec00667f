#pragma once
// An amount in whole øre. Amounts enter from columns, fields and files as doubles or Danish
// text and leave the same way; in between they are exact integers, and every product with a
// quantity, a percentage or a rate is rounded to whole øre, half away from zero, here alone.
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromOere(qint64 oere) { return Money(oere); }
    // The nearest whole øre, half away from zero, of the decimal the double stands for
    // (2.675 is 2,68; 245.9589 is 245,96). Not a number or beyond ±10^15 kroner: nullopt.
    static std::optional<Money> fromKroner(double kroner);
    // Danish text: "1.234,50", "-12,5", " 7 ", and "12.50" (a lone "." before one, two or more
    // than three decimals is a decimal point; before exactly three it groups thousands).
    // More than two decimals round half away from zero. Anything else: nullopt.
    static std::optional<Money> parse(const QString &text);

    constexpr qint64 oere() const { return m_oere; }
    // For a column or a field. Exact: the double nearest to the whole-øre decimal.
    double kroner() const { return double(m_oere) / 100.0; }
    // "#,##0.00": "1.234,50", "-0,50".
    QString format() const;
    // "#0.00", no thousands points: "1234,50", "-0,50".
    QString formatPlain() const;

    // A price × a quantity with decimals (a return is negative).
    std::optional<Money> times(double quantity) const;
    // percent / 100 of the amount: a percentage discount.
    std::optional<Money> percent(double percent) const;
    // A currency amount in kroner at a rate, the price in kroner of 100 units.
    std::optional<Money> atRate(double rate) const;
    // Kroner in the currency of a rate; nullopt for a rate of 0 or less.
    std::optional<Money> inCurrency(double rate) const;
    // The VAT contained in a VAT-inclusive amount at rate percent: A × r / (100 + r).
    std::optional<Money> vatContained(double ratePercent) const;
    // Change for cash: to the nearest quarter (0-12 øre down, 13-37 to 25, 38-62 to 50,
    // 63-87 to 75, 88-99 up to the next krone), the same way for a negative amount.
    Money toQuarter() const;

    constexpr Money operator-() const { return Money(-m_oere); }
    constexpr Money operator+(Money o) const { return Money(m_oere + o.m_oere); }
    constexpr Money operator-(Money o) const { return Money(m_oere - o.m_oere); }
    constexpr Money &operator+=(Money o) { m_oere += o.m_oere; return *this; }
    constexpr Money &operator-=(Money o) { m_oere -= o.m_oere; return *this; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(qint64 oere) : m_oere(oere) {}
    qint64 m_oere = 0;
};
