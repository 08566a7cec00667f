#pragma once
// Asks for a clerk's card number ("Indtast kortnummer").
#include <QDialog>

class QLineEdit;
class QPushButton;

class Tfrmgeteksp : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmgeteksp(QWidget *parent = nullptr);

    QLineEdit *edKortNummer; // at most 5 characters; emptied and focused on show
    QPushButton *btnGodkend; // "Godkend", default, result 1
    QPushButton *btnFortryd; // "&Fortryd", result 2

    // The entered card number, trimmed.
    QString KortNummer() const;

protected:
    void showEvent(QShowEvent *e) override;
};
