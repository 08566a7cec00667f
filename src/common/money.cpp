#include "money.h"

#include <charconv>
#include <cmath>

namespace {
// ±10^15 kroner: far beyond any till, and every product below stays inside 64 bits.
constexpr qint64 kMaxOere = 100'000'000'000'000'000LL;
// Quantities, percentages and rates carry six decimals.
constexpr int kFactorDecimals = 6;
constexpr qint64 kFactorOne = 1'000'000;
constexpr qint64 kMaxFactor = 1'000'000'000'000'000'000LL; // 10^12 with six decimals

qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A decimal written as digits, scaled to `decimals` places and rounded half away from zero
// on the next digit. Digits only, no sign; either part may be empty, not both.
std::optional<qint64> scaleDigits(bool negative, QByteArrayView whole, QByteArrayView frac, int decimals,
                                  qint64 limit)
{
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    while (whole.size() > 1 && whole.front() == '0')
        whole = whole.sliced(1);
    if (whole.size() > 18)
        return std::nullopt;
    qint64 v = 0;
    for (char c : whole)
        v = v * 10 + (c - '0');
    if (v > limit / pow10(decimals))
        return std::nullopt;
    v *= pow10(decimals);
    qint64 f = 0;
    for (int i = 0; i < decimals; ++i)
        f = f * 10 + (i < frac.size() ? frac[i] - '0' : 0);
    v += f;
    if (frac.size() > decimals && frac[decimals] >= '5')
        ++v;
    if (v > limit)
        return std::nullopt;
    return negative ? -v : v;
}

// "[+-]digits[.digits]" exactly, as scaled digits.
std::optional<qint64> scaleText(QByteArrayView t, int decimals, qint64 limit)
{
    bool negative = false;
    if (!t.isEmpty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t = t.sliced(1);
    }
    const qsizetype point = t.indexOf('.');
    const QByteArrayView whole = point < 0 ? t : t.first(point);
    const QByteArrayView frac = point < 0 ? QByteArrayView() : t.sliced(point + 1);
    for (QByteArrayView part : {whole, frac})
        for (char c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
    return scaleDigits(negative, whole, frac, decimals, limit);
}

// The shortest decimal that reads back as the same double, so 2.675 counts as 2,675 and
// not as the binary value just below it.
std::optional<qint64> scaleDouble(double v, int decimals, qint64 limit)
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e18)
        return std::nullopt;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::nullopt;
    return scaleText(QByteArrayView(buf, r.ptr - buf), decimals, limit);
}

std::optional<qint64> factor(double v) { return scaleDouble(v, kFactorDecimals, kMaxFactor); }

// a × b / c, rounded half away from zero.
std::optional<Money> mulDiv(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return std::nullopt;
    const __int128 n = static_cast<__int128>(a) * b;
    __int128 q = n / c;
    const __int128 rest = n % c;
    const __int128 absRest = rest < 0 ? -rest : rest;
    const __int128 absC = c < 0 ? -static_cast<__int128>(c) : c;
    if (2 * absRest >= absC)
        q += ((n < 0) != (c < 0)) ? -1 : 1;
    if (q > kMaxOere || q < -kMaxOere)
        return std::nullopt;
    return Money::fromOere(static_cast<qint64>(q));
}

QString formatted(qint64 oere, bool thousands)
{
    const bool negative = oere < 0;
    const quint64 a = negative ? quint64(-oere) : quint64(oere);
    QString whole = QString::number(a / 100);
    if (thousands)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}
} // namespace

std::optional<Money> Money::fromKroner(double kroner)
{
    const auto o = scaleDouble(kroner, 2, kMaxOere);
    if (!o)
        return std::nullopt;
    return Money(*o);
}

std::optional<Money> Money::parse(const QString &text)
{
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        if (t.count(QLatin1Char(',')) > 1)
            return std::nullopt;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (t.count(QLatin1Char('.')) == 1) {
        if (t.size() - t.indexOf(QLatin1Char('.')) - 1 == 3) // "1.234" groups thousands
            t.remove(QLatin1Char('.'));
    } else {
        t.remove(QLatin1Char('.'));
    }
    for (QChar c : t)
        if (c.unicode() > 127)
            return std::nullopt;
    const QByteArray latin = t.toLatin1();
    const auto o = scaleText(latin, 2, kMaxOere);
    if (!o)
        return std::nullopt;
    return Money(*o);
}

QString Money::format() const { return formatted(m_oere, true); }

QString Money::formatPlain() const { return formatted(m_oere, false); }

std::optional<Money> Money::times(double quantity) const
{
    const auto q = factor(quantity);
    if (!q)
        return std::nullopt;
    return mulDiv(m_oere, *q, kFactorOne);
}

std::optional<Money> Money::percent(double percent) const
{
    const auto p = factor(percent);
    if (!p)
        return std::nullopt;
    return mulDiv(m_oere, *p, 100 * kFactorOne);
}

std::optional<Money> Money::atRate(double rate) const
{
    // Same arithmetic as a percentage: the rate is kroner per 100 units.
    return percent(rate);
}

std::optional<Money> Money::inCurrency(double rate) const
{
    const auto r = factor(rate);
    if (!r || *r <= 0)
        return std::nullopt;
    return mulDiv(m_oere, 100 * kFactorOne, *r);
}

std::optional<Money> Money::vatContained(double ratePercent) const
{
    const auto r = factor(ratePercent);
    if (!r || 100 * kFactorOne + *r <= 0)
        return std::nullopt;
    return mulDiv(m_oere, *r, 100 * kFactorOne + *r);
}

Money Money::toQuarter() const
{
    const qint64 a = m_oere < 0 ? -m_oere : m_oere;
    const qint64 f = a % 100;
    qint64 r = a - f;
    if (f >= 88)
        r += 100;
    else if (f >= 63)
        r += 75;
    else if (f >= 38)
        r += 50;
    else if (f >= 13)
        r += 25;
    return Money(m_oere < 0 ? -r : r);
}
