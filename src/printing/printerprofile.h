#pragma once
// Printer profiles (OfflinePrinters.ini) and the byte helpers every printout shares.
#include <QString>
#include <QStringList>

class IniFile;

// The control codes of one printer model, in the "#"-number notation, and the line width.
// Field names are the keys of OfflinePrinters.ini (and the setup dialog's field names).
struct PrinterProfile {
    QString edFedOn, edFedOff;       // bold on / off
    QString edBredOn, edBredOff;     // wide on / off
    QString edKursivOn, edKursivOff; // italic on / off
    QString edInit;                  // initialise
    QString edSideSkift;             // feed and cut
    QString ed17TegnTomme;           // 17 characters per inch
    QString edStregKode;             // bar code; never stored, empty at every start
    QString edPengeSkuffe;           // cash drawer kick
    quint8 edTegnLinie = 42;         // characters per line (W), 30..250

    static constexpr int MinWidth = 30;
    static constexpr int MaxWidth = 250;

    // The six model names, in the order of the type list.
    static QStringList TypeNames();
    // Fills the built-in defaults of `type` ("&Hent Printerkoder"); false for an unknown type.
    // Fields the model keeps (NCR's cash drawer, the bar code) are left as they are.
    static bool ApplyBuiltIn(const QString &type, PrinterProfile &p);

    // Reads the eleven stored keys of section `type`; missing keys give empty fields
    // (the width then reads 42). The bar code field is left as it is.
    void Load(const IniFile &ini, const QString &type);
    // Writes the eleven stored keys; throws KError when the file cannot be written.
    void Save(IniFile &ini, const QString &type) const;

    // Width as a whole number for the layouts.
    int W() const { return edTegnLinie; }
    bool operator==(const PrinterProfile &) const = default;
};

// `count` copies of c; empty for count <= 0.
QString RepeatChar(QChar c, int count);
// "#27#64" -> "\x1B\x40" as characters U+0000..U+00FF. Text before the first "#" is ignored.
// Throws KError for an empty, non-numeric or out-of-range (above 255) number after a "#".
QString DecodePrinterCode(const QString &code);
// Maps the characters of the code page 850 table to the Windows-1252 characters whose byte is
// their code page 850 byte; "€" becomes "Euro". Everything else is left unchanged.
QString ToPrinterCharset(const QString &text);
// The bytes a printer receives for `text`: Windows-1252, except that U+0080..U+009F travel
// as the byte of the same value (decoded control codes, the five unassigned slots).
QByteArray PrinterBytes(const QString &text);
