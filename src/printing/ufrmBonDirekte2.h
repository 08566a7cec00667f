#pragma once
// The reprint of a registered receipt from BONTRANS in the receipt layout ("&Genudskriv bon").
#include "receiptlayout.h"

#include <QWidget>

struct AppContext;

class TfrmBonDirekte2 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBonDirekte2(AppContext &ctx, QWidget *parent = nullptr);

    int Bonnr = 0;
    int UdskrivType = 0;  // 0 receipt, 1 copy, 2 cancelled
    bool MedMoms = true;  // false while the sale screen is in "Momsfri Ekspedition"

    // Prints receipt Bonnr from BONTRANS. Errors reach the caller after the job has been ended.
    void SkrivBONDirekte2a();

    static ReceiptInput ReadRegisteredReceipt(AppContext &ctx, int bonnr);

private:
    AppContext &m_ctx;
};
