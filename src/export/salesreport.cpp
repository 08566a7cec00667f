#include "salesreport.h"

#include "danish.h"

namespace {
QString spaces(int n) { return RepeatChar(QLatin1Char(' '), n); }
// The first n characters; nothing for n <= 0 (QString::left would return the whole text).
QString cut(const QString &s, int n) { return n > 0 ? s.left(n) : QString(); }
const QString kCrLf = QStringLiteral("\r\n");

bool digitsOnly(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString bytes(std::initializer_list<int> b)
{
    QString s;
    for (int v : b)
        s += QChar(v);
    return s;
}
}

QString SalesReportLayout::fmt(double v) { return dk::formatAmount(v); }

QString SalesReportLayout::wide(const QString &t) const
{
    return DecodePrinterCode(m_p.edBredOn) + t + DecodePrinterCode(m_p.edBredOff);
}

QString SalesReportLayout::BonnrLine(const QString &b) const
{
    const QString label = QStringLiteral("Bonnr: ");
    if ((label + b).size() >= W())
        return label + cut(b, 26);
    return label + spaces(W() - 5 - int(b.size())) + b;
}

QString SalesReportLayout::DatoLine(const QString &d) const
{
    if ((QStringLiteral("Dato: ") + d).size() >= W())
        return QStringLiteral("Dato:  ") + d;
    return QStringLiteral("Dato: ") + spaces(W() - 4 - int(d.size())) + d;
}

QString SalesReportLayout::EkspedientLine(const QString &e) const
{
    const QString label = QStringLiteral("Ekspedient: ");
    if ((label + e).size() >= W())
        return label + cut(e, 21);
    return label + spaces(W() - 10 - int(e.size())) + e;
}

QString SalesReportLayout::SalgsprisLine(Money salgspris, double antal) const
{
    // The unit price is shown only, never added up: the division stays in kroner.
    const QString u =
        antal == 0 ? QStringLiteral("(0.00)") : QLatin1Char('(') + fmt(salgspris.kroner() / antal) + QLatin1Char(')');
    const QString p = fmt(salgspris);
    const QString label = QStringLiteral("Salgspris:  ");
    if ((label + u + p).size() >= W())
        return label + u + cut(p, W() - 11 - int(u.size()));
    return label + u + spaces(W() - 11 - int(u.size()) - int(p.size())) + p;
}

QString SalesReportLayout::KostprisLine(Money kostpris)
{
    const QString k = QLatin1Char('(') + fmt(kostpris) + QLatin1Char(')');
    return QStringLiteral("Kostpris:") + spaces(22 - int(k.size())) + k;
}

QString SalesReportLayout::AntalLine(double antal) const
{
    const QString a = fmt(antal);
    if ((QStringLiteral("Antal:") + a).size() >= W())
        return QStringLiteral("Antal:") + cut(a, W() - 9);
    return QStringLiteral("Antal:") + spaces(W() - 5 - int(a.size())) + a;
}

QString SalesReportLayout::TotaltLine(Money total) const
{
    const QString t = fmt(total);
    if ((QStringLiteral("Totalt:") + t).size() >= W())
        return QStringLiteral("Totalt:") + cut(t, W() - 9);
    return QStringLiteral("Totalt:") + spaces(W() - 6 - int(t.size())) + t;
}

QString SalesReportLayout::MomsLine(Money moms)
{
    const QString m = QLatin1Char('(') + fmt(moms) + QLatin1Char(')');
    return QStringLiteral("Heraf Moms:") + spaces(20 - int(m.size())) + m;
}

QString SalesReportLayout::PaymentLine(const QString &betvej, Money belob) const
{
    const QString p = fmt(belob);
    if ((betvej + p).size() >= W())
        return betvej + cut(p, W() - int(betvej.size()));
    return betvej + spaces(W() + 1 - int(betvej.size()) - int(p.size())) + p;
}

QString SalesReportLayout::ItemNumber(const QString &varenr, bool barcodes) const
{
    // Even lengths up to 20 digits go out as an interleaved 2 of 5 bar code. Longer numbers and
    // 13 digits (odd, which that symbology cannot carry) are printed as text.
    if (barcodes && digitsOnly(varenr) && varenr.size() % 2 == 0 && varenr.size() >= 2 && varenr.size() <= 20)
        return bytes({0x1D, 0x68, 0x28, 0x1D, 0x48, 0x32, 0x1D, 0x77, 0x02, 0x1D, 0x6B, 0x46, int(varenr.size())})
            + varenr + kCrLf;
    return QStringLiteral("Varenummer: ") + ToPrinterCharset(varenr) + kCrLf;
}

void SalesReportLayout::Print(const ReportInput &in, RawSink &out) const
{
    auto line = [&out](const QString &t) {
        out.PrintText(t);
        out.PrintNewLine();
    };
    const QString init = DecodePrinterCode(m_p.edInit);
    const QString boldOn = DecodePrinterCode(m_p.edFedOn);
    const QString boldOff = DecodePrinterCode(m_p.edFedOff);

    line(QStringLiteral("   "));
    out.PrintText(init + DecodePrinterCode(m_p.ed17TegnTomme));
    line(wide(ToPrinterCharset(QStringLiteral("Offline Bondata"))));
    out.PrintNewLine();
    line(ToPrinterCharset(QStringLiteral("Første bon : ") + in.minBon + spaces(5) + in.minDate));
    line(QStringLiteral("Sidste bon : ") + in.maxBon + spaces(5) + in.maxDate);

    for (const ReportReceipt &r : in.receipts) {
        line(QString());
        if (r.art == 255)
            line(wide(QStringLiteral("ANNULLERET")));
        line(BonnrLine(r.bonnr));
        line(DatoLine(r.dato));
        line(EkspedientLine(r.ekspedient));

        line(QString());
        line(QStringLiteral("Bonlinier:"));
        Money sum, moms;
        for (const ReportItem &it : r.items) {
            out.PrintText(ItemNumber(it.varenummer, in.barcodes));
            out.PrintText(init);
            line(it.varetekst);
            line(SalgsprisLine(it.salgspris, it.antal));
            line(KostprisLine(it.kostpris));
            line(AntalLine(it.antal));
            sum += it.salgspris;
            moms += it.moms;
        }
        line(RepeatChar(QLatin1Char('_'), 20));
        line(TotaltLine(sum));
        line(MomsLine(moms));
        line(QStringLiteral("Modtaget:"));
        for (const ReportPayment &p : r.payments)
            line(PaymentLine(p.betvej, p.salgspris));
        line(QString());
        if (!r.changes.isEmpty()) {
            line(QStringLiteral("Retur:"));
            for (const ReportPayment &p : r.changes)
                line(PaymentLine(p.betvej, p.salgspris));
        }
        line(boldOn + RepeatChar(QLatin1Char('='), W()) + boldOff);
    }
    out.PrintText(DecodePrinterCode(m_p.edSideSkift));
}
