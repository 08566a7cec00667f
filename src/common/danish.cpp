#include "danish.h"
#include <cmath>

namespace dk {

double roundTo(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    // A small nudge absorbs binary representation error (2.675 -> 2.68).
    const double x = v * f;
    return std::round(x + (x >= 0 ? 1e-9 : -1e-9)) / f;
}

QString formatFixed(double v, int decimals)
{
    QString s = QString::number(roundTo(v, decimals), 'f', decimals);
    if (s.startsWith('-') && s.mid(1).toDouble() == 0.0)
        s.remove(0, 1);
    s.replace('.', ',');
    return s;
}

QString formatAmount(double v)
{
    QString s = formatFixed(v, 2);
    const bool neg = s.startsWith('-');
    if (neg)
        s.remove(0, 1);
    const int comma = s.indexOf(',');
    QString intPart = s.left(comma);
    const QString frac = s.mid(comma);
    for (int i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, '.');
    return (neg ? "-" : "") + intPart + frac;
}

bool parseAmount(const QString &text, double *out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.contains(',')) {
        t.remove('.');
        t.replace(',', '.');
    } else if (t.count('.') == 1) {
        const int decs = t.size() - t.indexOf('.') - 1;
        if (decs == 3) // "1.234" is a thousands group in Danish
            t.remove('.');
    } else {
        t.remove('.');
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

} // namespace dk
