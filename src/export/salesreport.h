#pragma once
// The report "Offline Bondata": every unposted receipt, built as printer bytes without a window.
#include "money.h"
#include "printerprofile.h"
#include "rawprinter.h"

#include <QList>
#include <QString>

struct ReportItem {
    QString varenummer, varetekst;
    Money salgspris, kostpris;
    double antal = 0; // a quantity, not money
    Money moms;
};

struct ReportPayment {
    QString betvej;
    Money salgspris;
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
    QString SalgsprisLine(Money salgspris, double antal) const;
    static QString KostprisLine(Money kostpris);
    QString AntalLine(double antal) const;
    QString TotaltLine(Money total) const;
    static QString MomsLine(Money moms);
    QString PaymentLine(const QString &betvej, Money belob) const;
    // The item number as a bar code (with its line break) or as "Varenummer: " + number.
    QString ItemNumber(const QString &varenr, bool barcodes) const;

    static QString Title() { return QStringLiteral("Offline Bondata: "); }
    static QString fmt(double v);
    static QString fmt(Money v) { return v.format(); }

private:
    int W() const { return m_p.W(); }
    QString wide(const QString &t) const;
    const PrinterProfile &m_p;
};
