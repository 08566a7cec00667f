#pragma once
// The two export files the main system imports: the transaction file (".txt") and the
// CleanCash file (".cc"). Windows-1252, CR LF, ";" between fields.
#include "money.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

// One BONTRANS row as the export reads it. Numeric columns written "as the database gives
// them" are kept as text.
struct ExportTransRow {
    QString id;
    QDateTime dato;
    int art = 0;
    QString artText;
    QString bonnr;
    QString ekspedient;
    QString debitornummer;
    QString ekstrabontekst;
    QString varenummer;
    Money kostpris, salgspris, moms; // null reads 0
    double antal = 0;               // a quantity, not money
    QString betvej;
    QString varetekst;
    QString bonprintet;
    QString momsbon;
    QString overfort;
};

struct ExportCleanCashRow {
    QString id;
    QDateTime dato;
    QString art;
    QString kvBonnr;
    QString controlCode;
};

// What every exported row carries besides its own columns.
struct ExportContext {
    QString ekspNr;    // the clerk running the export
    QString ekspNavn;
    QString afd;       // AFDELINGSNUMMER of the store row, empty when there is none
    QString maskine;   // KASSENUMMER
};

// One row's values as views, filled by the exporter straight from the fetched row (UTF-8)
// or from an ExportTransRow. An invalid date is a null DATO.
struct ExportLineView {
    QAnyStringView id, artText, bonnr, ekspedient, debitornummer, ekstrabontekst, varenummer, betvej, varetekst,
        bonprintet, momsbon, overfort;
    int art = 0;
    Money kostpris, salgspris, moms;
    double antal = 0;
    QDate date;
    QTime time;
};

namespace ExportFormat {
QString TransHeader();
QString CleanCashHeader();
// The 23 fields of one row, without the line end. `nextArt` is the ART of the next exported
// row, or -1 when this is the last one (decides "Last").
QString TransLine(const ExportTransRow &r, int nextArt, const ExportContext &c);
QString CleanCashLine(const ExportCleanCashRow &r);
// The same lines as Windows-1252 bytes with CR LF, appended to `out` (what the files get).
void AppendTransLine(QByteArray &out, const ExportTransRow &r, int nextArt, const ExportContext &c);
void AppendCleanCashLine(QByteArray &out, const ExportCleanCashRow &r);
// Fields 1 to 22 and the ";" before field 23. Field 23 needs the next row: AppendTransEnd.
void AppendTransFields(QByteArray &out, const ExportLineView &r, const ExportContext &c);
// Field 23 ("Retur", "Last" or empty) and CR LF.
void AppendTransEnd(QByteArray &out, int art, int nextArt);
// Field 13: BETVEJ up to its first ":".
QString PaymentMethod(const QString &betvej);
// Field 22: what follows "<method>: ", or a single space when BETVEJ has no ":".
QString PaymentNumber(const QString &betvej);
// Quantity × 100, rounded to the nearest whole number.
QString Cents(double v);
// An amount column in whole øre, half away from zero on its decimal; null, not a number or
// beyond any till's range reads 0.
Money AmountOf(double column);
// "dd-mm-yyyy hh:mm:ss"
QString DateTimeText(const QDateTime &d);
// "2024-03-05-14-07-09"
QString Stamp(const QDateTime &d);
// Windows-1252 bytes of one line followed by CR LF.
QByteArray LineBytes(const QString &line);
}

// The rows an export selects (the choices of "Hvilke transaktioner").
struct ExportSelection {
    int choice = 3;             // 0..3
    QDate fra0, til0;           // first range (choice 0)
    QDate fra1, til1;           // second range (choice 1)
    // The WHERE clause, with the dates as the parameters PFRA and PTIL.
    QString condition() const;
    bool usesDates() const { return choice == 0 || choice == 1; }
    // From 00:00 on the from-date to 23:59 on the to-date.
    QDateTime from() const;
    QDateTime to() const;
};
