#pragma once
// The bytes of the receipt printouts, built without a window from plain data.
#include "printerprofile.h"
#include "money.h"
#include "rawprinter.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

struct ReceiptHead {
    QString EKSTRABONTEXT;
    QString EKSPEDIENTNAVN;   // the reprint puts the clerk number EKSPEDIENT here
    QDateTime DATO;
    QString DEBITORNR = QStringLiteral("0");
};

struct ReceiptLine {
    int ART = 0;
    QString VARENUMMER, VARETEKST, BETVEJ;
    double ANTAL = 0;
    Money SALGSPRIS, MOMSLINIE; // MOMSLINIE: MOMS in the reprint
};

struct StoreData {
    bool present = false;
    QString NAVN, ADRESSE1, ADRESSE2, ADRESSE3, POSTBY, TELEFON, CVRNUMMER, AFDELINGSNUMMER, KASSENUMMER;
};

// Sale screen mode captions the layout looks at.
namespace SaleModes {
inline const QString Normal = QStringLiteral("Normal Ekspedition");
inline const QString Momsfri = QStringLiteral("Momsfri Ekspedition");
inline const QString UdstedElektroniskGavekort = QStringLiteral("UDSTEDELSE AF ELEKTRONISK GAVEKORT");
inline const QString OverfoerTilGavekort = QStringLiteral("OVERØRER PENGE TIL ELEKTRONISK GAVEKORT");
}

struct ReceiptInput {
    int Bonnr = 0;
    int UdskrivType = 0;           // 0 receipt, 1 copy, 2 cancelled
    ReceiptHead head;
    QList<ReceiptLine> lines;      // in ID order
    StoreData store;
    QString SaleMode = SaleModes::Normal;
    bool MedMoms = true;           // the sale screen's VAT flag
    Money Belob;                   // the sale screen's edtBelob
    QString ControlCode;           // empty: no control unit
    bool UnitReady = false;
    QString UnitID;
    QString StdBonText;
    // The registered-receipt reprint: ordinary item lines only, no control code, no gift card
    // mode lines, no signature block, "Modtaget" always, quantity always, never negated.
    bool Reprint = false;
    // Width (characters) at which the extra and standard texts wrap at word boundaries.
    int TextWrapWidth = 35;
    // Draws the webshop password (10 characters of 0-9, A-Z, a-z); a random source by default.
    std::function<QString(int)> RandomText;
};

struct ReceiptTotals {
    Money items, vat, received;
    double quantity = 0;
    QString paymentText, changeText;
    QString WebshopKode;           // the password drawn last, or empty
};

class ReceiptLayout {
public:
    explicit ReceiptLayout(const PrinterProfile &p) : m_p(p) {}
    // Every section of the receipt, top to bottom, ending with the cut code.
    // Throws KError when a profile code cannot be decoded.
    ReceiptTotals Print(const ReceiptInput &in, RawSink &out) const;

    // The pieces, for the other printouts.
    QString code(const QString &c) const { return DecodePrinterCode(c); }
    QString wide(const QString &t) const;
    // left(conv(nr) cut to 14, 17) + right(conv(fmt(antal)), 6) + " " + right(conv(fmt(pris)), W - 24)
    QString ItemLine(const QString &varenr, double antal, Money pris) const;
    // left(conv(betvej), 20) + right(conv(fmt(belob)), W - 20): exactly W characters.
    QString PaymentLine(const QString &betvej, Money belob) const;
    void SignatureBlock(RawSink &out) const;

    static QString Title(int udskrivType, int bonnr, bool reprint = false);
    static QString fmt(double v);
    static QString fmt(Money v) { return v.format(); }
    static QString right(const QString &t, int n);
    static QString left(const QString &t, int n);
    static QString pad(const QString &t, int n);
    static QStringList WrapText(const QString &text, int width);
    static QString DefaultRandomText(int length);

private:
    const PrinterProfile &m_p;
};

// The small printouts sharing the printer handling of the receipt.
namespace SmallPrintouts {
// "Kolvani": the VIM terminal receipt; "==CUT==" lines become the cut code once.
void VimReceipt(const PrinterProfile &p, const QString &text, RawSink &out);
// "Kolvani. Point log": every line converted.
void PointLog(const PrinterProfile &p, const QString &text, RawSink &out);
// "Kolvani. Ascii tegn": the character test page.
void AsciiPage(const PrinterProfile &p, RawSink &out);
}
