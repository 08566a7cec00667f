#pragma once
// Payment in an alternative currency: shows what is owed in the currency and in kroner and
// takes the amount received in the currency. Writes nothing; the payment dialog does.
#include "money.h"

#include <QDialog>
#include <optional>

class NumberEdit;
class QLabel;
class QPushButton;

class TfrmBetValuta : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBetValuta(QWidget *parent = nullptr);

    QLabel *lblVal;           // currency name
    QLabel *lblValBelob;      // amount in the currency
    QLabel *lblKrBelob;       // amount owed in kroner
    NumberEdit *edtModtaget;  // amount received, in the currency
    QLabel *lblValbelobiKr;   // the received amount in kroner
    QPushButton *btnOK;       // invisible, result 1, reached with Enter
    QPushButton *btnFortryd;  // "Tilbage til salg", result 2

    bool ValChanged = false;  // the clerk changed the received amount (to the øre)
    std::optional<Money> CurrentVal;  // the received amount when the dialog opened
    double ValutaBrugt = 0;   // kroner per 100 units

    // The received amount converted to kroner, "#,##0.00"; "0,00" when it is not a number.
    static QString IKroner(const QString &beloebTekst, double kurs);
    // The received amount in whole øre of the currency; nullopt when it is no amount.
    std::optional<Money> Modtaget() const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    static std::optional<Money> iKroner(double beloeb, double kurs);
    void edtModtagetChange();
};
