#pragma once
// The unposted receipts window "Udskrivning af Bondata" and its report printout.
#include "salesreport.h"

#include <QDialog>
#include <functional>

struct AppContext;
class QLabel;
class QPushButton;
class QTableWidget;

// The report of all unposted receipts, created for one report.
class TfrmPrintSalesRep {
public:
    explicit TfrmPrintSalesRep(AppContext &ctx) : m_ctx(ctx) {}
    // Prints "Offline Bondata" on the receipt printer; errors (database, printer, codes) reach the caller.
    void SkrivBONDirekte2();
    // What the report shows, read from BONTRANS on the default transaction.
    static ReportInput ReadReport(AppContext &ctx);

private:
    AppContext &m_ctx;
};

class TfrmPrintSales : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintSales(AppContext &ctx, QWidget *parent = nullptr);

    QLabel *lblFoersteBon, *lblFoersteTid;   // after "Første ikke bogførte Bonnr:", "Tidspunkt for bon:"
    QLabel *lblSidsteBon, *lblSidsteTid;     // after "Sidste ikke bogførte Bonnr:", "Tidspunkt for bon:"
    QTableWidget *GrBonner;                  // Bonnr, Dato, Ekspedient, Status
    QPushButton *btnUdskriv;                 // "&Udskriv Ikke bogførte Bonner"
    QPushButton *btnBogfoer;                 // "Udskriv og &Bogfør Ikke bogførte Bonner"
    QPushButton *btnLuk;                     // "&Luk"

    // Shows a message; a message box by default.
    std::function<void(const QString &)> showMessage;

    // Fills the labels and the grid from the unposted receipt heads.
    void Refresh();

public slots:
    void btnUdskrivClick();
    void btnBogfoerClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool confirmPrint();
    // True when there is something to print; shows "Der er ingen Data" otherwise.
    bool haveData();
    void askExport();
    AppContext &m_ctx;
};
