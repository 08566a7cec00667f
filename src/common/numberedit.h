#pragma once
#include <QLineEdit>

// Number field with a fixed number of decimals and the Danish decimal comma.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr, int decimals = 2);
    void setDecimals(int d);
    int decimals() const { return m_decimals; }
    void setAllowNegative(bool on) { m_allowNegative = on; }
    void setRange(double lo, double hi) { m_min = lo; m_max = hi; }
    // 0 when the text is empty or not a number.
    double value() const;
    bool isValidNumber() const;
    void setValue(double v);

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int m_decimals;
    bool m_allowNegative = true;
    double m_min = -1e12, m_max = 1e12;
};
