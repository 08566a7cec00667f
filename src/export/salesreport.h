#pragma once
// The report "Offline Bondata": every unposted receipt, built as printer bytes without a window.
#include "printerprofile.h"
#include "rawprinter.h"

#include <QList>
#include <QString>

struct ReportItem {
    QString varenummer, varetekst;
    double salgspris = 0, kostpris = 0, antal = 0, moms = 0;
};

struct ReportPayment {
    QString betvej;
    double salgspris = 0;
};

struct ReportReceipt {
    int art = 99;           // 99 finished, 255 cancelled
    QString bonnr;
    QString dato;           // as text
    QString ekspedient;
    QList<ReportItem> items;
    QList<ReportPayment> payments;
    QList<ReportPayment> changes;
};

struct ReportInput {
    QString minBon, minDate, maxBon, maxDate;
    QList<ReportReceipt> receipts; // in ID order
    // "StregKoderIBonData" is 1 and the printer type is the first of the list.
    bool barcodes = false;
};

class SalesReportLayout {
public:
    explicit SalesReportLayout(const PrinterProfile &p) : m_p(p) {}
    // The whole report, ending with the cut code. Throws KError for an undecodable code.
    void Print(const ReportInput &in, RawSink &out) const;

    // The pieces, one line each, without the line break.
    QString BonnrLine(const QString &b) const;
    QString DatoLine(const QString &d) const;
    QString EkspedientLine(const QString &e) const;
    QString SalgsprisLine(double salgspris, double antal) const;
    static QString KostprisLine(double kostpris);
    QString AntalLine(double antal) const;
    QString TotaltLine(double total) const;
    static QString MomsLine(double moms);
    QString PaymentLine(const QString &betvej, double belob) const;
    // The item number as a bar code (with its line break) or as "Varenummer: " + number.
    QString ItemNumber(const QString &varenr, bool barcodes) const;

    static QString Title() { return QStringLiteral("Offline Bondata: "); }
    static QString fmt(double v);

private:
    int W() const { return m_p.W(); }
    QString wide(const QString &t) const;
    const PrinterProfile &m_p;
};
