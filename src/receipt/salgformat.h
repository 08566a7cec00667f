#pragma once
// Number formats of the sale screen.
#include <QString>

namespace salgformat {
// "0.00#,##": two to five decimals, thousands points (80 -> "80,00", 0.125 -> "0,125").
QString Grid(double v);
// "0#.##": up to two decimals, none forced (20.1 -> "20,1", 20 -> "20").
QString Valuta(double v);
// "#,##0.00".
QString Beloeb(double v);
}
