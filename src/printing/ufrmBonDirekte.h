#pragma once
// The receipt printout, created once at program start and never shown, and the smaller
// printouts that share its printer handling.
#include "receiptlayout.h"

#include <QWidget>
#include <functional>

struct AppContext;

class TfrmBonDirekte : public QWidget {
    Q_OBJECT
public:
    // Runs EnsureCleanCashTable when ctx.StartupOK.
    explicit TfrmBonDirekte(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmBonDirekte() override;

    // Set by the caller before SkrivBONDirekte2.
    int Bonnr = 0;
    int UdskrivType = 0; // 0 receipt, 1 copy, 2 cancelled

    // What the sale screen shows while it prints.
    QString SaleMode = SaleModes::Normal; // its mode caption
    bool MedMoms = true;                  // its VAT flag
    Money Belob;                          // its edtBelob (the sale total)

    // The webshop password drawn by the electronic gift card line of the last receipt printed
    // (empty when it had none); the registration of the receipt stores it.
    QString WebshopKode;

    // Registers a printout with the control unit and gives its control code, or "ERROR!!!".
    // Called when the unit is active and ready; while empty no unit is configured.
    std::function<QString(int bonnr, int udskrivType, Money saleTotal)> RegisterControlUnit;
    // The webshop password source (10 characters of 0-9, A-Z, a-z); random by default.
    std::function<QString(int)> RandomText;

    // Prints receipt Bonnr from BONMASTER/BONDETAIL as kind UdskrivType. Errors (database,
    // printer, an undecodable code) reach the caller after the job has been ended.
    void SkrivBONDirekte2();
    // The current profile of the setup (the profile in force).
    PrinterProfile IndlaesPrinterKoder() const;
    // lMemoNumber 1: the text without codes, otherwise the text with codes.
    void SkrivVIMReceipt(int lMemoNumber, const QString &textWithoutCodes, const QString &textWithCodes);
    void SkrivPointLog2(const QString &receiptText);
    void UdskrivAscii();

    // The text of the last control-code registration of SkrivBONDirekte2 (empty without a unit).
    QString ControlCode() const { return m_controlCode; }
    ReceiptTotals LastTotals() const { return m_totals; }

    // Reads the receipt as SkrivBONDirekte2 prints it (the head, lines and store data).
    static ReceiptInput ReadReceipt(AppContext &ctx, int bonnr);

private:
    AppContext &m_ctx;
    QString m_controlCode;
    ReceiptTotals m_totals;
};
