#pragma once
// The reprint of a registered receipt from BONTRANS in the receipt layout ("&Genudskriv bon").
#include "receiptlayout.h"

#include <QWidget>
#include <functional>

struct AppContext;

class TfrmBonDirekte2 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBonDirekte2(AppContext &ctx, QWidget *parent = nullptr);

    int Bonnr = 0;
    int UdskrivType = 0;  // 0 receipt, 1 copy, 2 cancelled
    bool MedMoms = true;  // false while the sale screen is in "Momsfri Ekspedition"
    // Registers a copy with the control unit (bonnr, kind 1, sale total, with VAT) and gives its
    // control code; empty: no unit in use.
    // The total is nullopt when a line read back holds no amount a till can have: the unit is not
    // asked and says so.
    std::function<QString(int bonnr, int udskrivType, std::optional<Money> saleTotal, bool medMoms)> RegisterControlUnit;

    // Prints receipt Bonnr from BONTRANS. Errors reach the caller after the job has been ended.
    void SkrivBONDirekte2a();

    static ReceiptInput ReadRegisteredReceipt(AppContext &ctx, int bonnr);

private:
    AppContext &m_ctx;
};
