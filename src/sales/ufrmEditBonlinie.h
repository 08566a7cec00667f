#pragma once
// Edits one item line of the receipt in progress ("Redigering af Bonlinie").
// Created by the sale screen for one edit and released afterwards.
#include <QDialog>

class ReceiptStore;
class QLineEdit;
class QPushButton;
class NumberEdit;

class TfrmEditBonlinie : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditBonlinie(ReceiptStore &store, QWidget *parent = nullptr);

    // The receipt and the line's ID; set by the caller, then LoadLine().
    int Bonnr = 0;
    QString LinieNr;
    // Fills the fields from the line (QGetBOnLinie); false when the line was not found.
    bool LoadLine();

    QLineEdit *edtVarenr;     // at most 25
    QLineEdit *edVaretekst;   // at most 70
    NumberEdit *edtKostPris;  // "Kode", not a tab stop
    NumberEdit *edtStkPris;
    QLineEdit *edtAntal;      // the quantity with the discount grammar
    QPushButton *btnGodkend;  // saves (CmdUpdateBonlinie), result 1
    QPushButton *btnCancel;   // result 2

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void btnGodkendClick();
    ReceiptStore &m_store;
    QString m_antalVedStart;
};
