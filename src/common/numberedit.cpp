#include "numberedit.h"
#include "danish.h"
#include <QKeyEvent>

NumberEdit::NumberEdit(QWidget *parent, int decimals) : QLineEdit(parent), m_decimals(decimals)
{
    setAlignment(Qt::AlignRight);
    setValue(0);
}

void NumberEdit::setDecimals(int d)
{
    const double v = value();
    m_decimals = d;
    setValue(v);
}

bool NumberEdit::isValidNumber() const
{
    double v;
    return dk::parseAmount(text(), &v);
}

double NumberEdit::value() const
{
    double v = 0;
    if (!dk::parseAmount(text(), &v))
        return 0;
    return v;
}

void NumberEdit::setValue(double v)
{
    if (v < m_min) v = m_min;
    if (v > m_max) v = m_max;
    setText(dk::formatFixed(v, m_decimals));
}

void NumberEdit::focusOutEvent(QFocusEvent *e)
{
    // Normalise what was typed to the fixed decimals, as the field shows it.
    if (!text().trimmed().isEmpty() && isValidNumber())
        setValue(value());
    QLineEdit::focusOutEvent(e);
}

void NumberEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    if (t.size() == 1 && t[0].isPrint()) {
        const QChar c = t[0];
        const bool ok = c.isDigit() || c == ',' || c == '.' || (c == '-' && m_allowNegative);
        if (!ok) {
            e->accept();
            return;
        }
        if (c == '.') { // the keypad's point types a decimal comma
            insert(QStringLiteral(","));
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}
