#include "exportformat.h"

#include "codepage.h"
#include <cmath>

namespace {
// Quote removal, and one space for a text that ends up empty.
QString clean(QString v)
{
    v.remove(QLatin1Char('"'));
    return v.isEmpty() ? QStringLiteral(" ") : v;
}

QString quoted(const QString &v) { return QLatin1Char('"') + v + QLatin1Char('"'); }

// Field 7 of a head row: the main system reads one line per row and ";" between fields.
QString headText(const QString &t)
{
    QString out = t;
    out.remove(QLatin1Char('\r'));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char(';'), QLatin1Char(','));
    return out;
}
}

namespace ExportFormat {

QString TransHeader()
{
    return QStringLiteral("ID;DATO;Art;BONNR;Ekspedient;Debitornummer;EKSTRABONTEKST;VARENUMMER;KOSTPRIS*100;"
                          "SALGSPRIS*100;ANTAL*100;MOMS*100;BETVEJ;VARETEKST;BONPRINTET;MOMSBON;OVERFORT;"
                          "EKSPOVERFORT;EKSPNAVN;AFD;Maskine;Nr-Gave-Tilgode-valutapris;Retur/Last");
}

QString CleanCashHeader() { return QStringLiteral("ID;DATO;ART;BONNR;CONTROLCODE"); }

QString PaymentMethod(const QString &betvej)
{
    const int colon = betvej.indexOf(QLatin1Char(':'));
    return colon < 0 ? betvej : betvej.left(colon);
}

QString PaymentNumber(const QString &betvej)
{
    const int colon = betvej.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QStringLiteral(" ");
    // The till writes "<method>: <number>"; a missing space must not cost the first character.
    int from = colon + 1;
    if (from < betvej.size() && betvej.at(from) == QLatin1Char(' '))
        ++from;
    return betvej.mid(from);
}

QString Cents(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    return QString::number(qint64(std::llround(v * 100.0)));
}

QString DateTimeText(const QDateTime &d)
{
    if (!d.isValid())
        return QString();
    return d.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

QString Stamp(const QDateTime &d)
{
    const QDate dt = d.date();
    const QTime t = d.time();
    return QString::asprintf("%.4d-%.2d-%.2d-%.2d-%.2d-%.2d", dt.year(), dt.month(), dt.day(), t.hour(), t.minute(),
                             t.second());
}

QString TransLine(const ExportTransRow &r, int nextArt, const ExportContext &c)
{
    QString last;
    if (r.art == 20)
        last = QStringLiteral("Retur");
    else if (r.art == 16 && nextArt != 16)
        last = QStringLiteral("Last");

    const QString ekstra = (r.art == 99 && !r.ekstrabontekst.isEmpty()) ? headText(r.ekstrabontekst) : r.ekstrabontekst;
    QString betvej = PaymentMethod(r.betvej);
    betvej.remove(QLatin1Char('"'));
    if (betvej.isEmpty())
        betvej = QStringLiteral(" ");

    QString line;
    line.reserve(256);
    const QLatin1Char sep(';');
    line += clean(r.id) + sep;                               // 1
    line += quoted(DateTimeText(r.dato)) + sep;              // 2
    line += clean(r.artText) + sep;                          // 3
    line += clean(r.bonnr) + sep;                            // 4
    line += clean(r.ekspedient) + sep;                       // 5
    line += quoted(clean(r.debitornummer)) + sep;            // 6
    line += quoted(clean(ekstra)) + sep;                     // 7
    line += quoted(clean(r.varenummer)) + sep;               // 8
    line += Cents(r.kostpris) + sep;                         // 9
    line += Cents(r.salgspris) + sep;                        // 10
    line += Cents(r.antal) + sep;                            // 11
    line += Cents(r.moms) + sep;                             // 12
    line += quoted(betvej) + sep;                            // 13
    line += quoted(clean(r.varetekst)) + sep;                // 14
    line += clean(r.bonprintet) + sep;                       // 15
    line += clean(r.momsbon) + sep;                          // 16
    line += clean(r.overfort) + sep;                         // 17
    line += clean(c.ekspNr) + sep;                           // 18
    line += quoted(clean(c.ekspNavn)) + sep;                 // 19
    line += clean(c.afd) + sep;                              // 20
    line += clean(c.maskine) + sep;                          // 21
    line += quoted(clean(PaymentNumber(r.betvej))) + sep;    // 22
    line += quoted(last);                                    // 23
    return line;
}

QString CleanCashLine(const ExportCleanCashRow &r)
{
    const QLatin1Char sep(';');
    return quoted(clean(r.id)) + sep + quoted(clean(DateTimeText(r.dato))) + sep + quoted(clean(r.art)) + sep
        + quoted(clean(r.kvBonnr)) + sep + quoted(clean(r.controlCode));
}

QByteArray LineBytes(const QString &line)
{
    QByteArray b = cp::toCp1252(line);
    b.append("\r\n", 2);
    return b;
}

} // namespace ExportFormat

QString ExportSelection::condition() const
{
    switch (choice) {
    case 0:
        return QStringLiteral("WHERE Dato>=:PFRA AND Dato<=:PTIL");
    case 1:
        return QStringLiteral("WHERE Dato>=:PFRA AND Dato<=:PTIL AND overfort=0");
    case 2:
        return QString();
    default:
        return QStringLiteral("WHERE overfort=0");
    }
}

QDateTime ExportSelection::from() const { return QDateTime(choice == 1 ? fra1 : fra0, QTime(0, 0)); }
QDateTime ExportSelection::to() const { return QDateTime(choice == 1 ? til1 : til0, QTime(23, 59)); }
