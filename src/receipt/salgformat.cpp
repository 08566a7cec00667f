#include "salgformat.h"
#include "danish.h"

namespace {
QString grupper(QString s)
{
    const bool neg = s.startsWith('-');
    if (neg)
        s.remove(0, 1);
    int comma = s.indexOf(',');
    if (comma < 0)
        comma = s.size();
    for (int i = comma - 3; i > 0; i -= 3)
        s.insert(i, '.');
    return (neg ? QStringLiteral("-") : QString()) + s;
}

QString trimDecimals(QString s, int minDecimals)
{
    const int comma = s.indexOf(',');
    if (comma < 0)
        return s;
    while (s.size() - comma - 1 > minDecimals && s.endsWith('0'))
        s.chop(1);
    if (s.endsWith(','))
        s.chop(1);
    return s;
}
}

namespace salgformat {

QString Grid(double v) { return grupper(trimDecimals(dk::formatFixed(v, 5), 2)); }

QString Valuta(double v) { return trimDecimals(dk::formatFixed(v, 2), 0); }

QString Beloeb(double v) { return dk::formatAmount(v); }

}
