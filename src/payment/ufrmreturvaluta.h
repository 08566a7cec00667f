#pragma once
// Asks whether change is given in one of the alternative currencies 1 to 3.
#include <QDialog>

class QLabel;
class QPushButton;

class Tfrmreturvaluta : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmreturvaluta(QWidget *parent = nullptr);

    QLabel *lblVal;               // currency name
    QLabel *lblValBelob;          // change in the currency
    QLabel *lblKrBelob;           // change in kroner
    QPushButton *btnAndenReturvej; // "&Anden returvej", result 2
    QPushButton *btnOk;           // "&Ok", result 1
};
