#pragma once
#include <QString>

// Danish number formats: decimal comma, "." between thousands.
namespace dk {
// FormatFloat("#,##0.00"): 1234.5 -> "1.234,50", -0.5 -> "-0,50".
QString formatAmount(double v);
// Fixed decimals without thousands separator: 12.5, 2 -> "12,50".
QString formatFixed(double v, int decimals);
// Reads "1.234,50", "12,5", "12.5" (a lone "." with 1-2 decimals is taken as a decimal point), " 7 ".
// Returns false on anything else.
bool parseAmount(const QString &text, double *out);
// Rounds half away from zero to the given decimals (the way amounts are shown).
double roundTo(double v, int decimals);
}
