#pragma once
// The byte values of one card payment request and the decoding of what the driver answers
// during it: card data, questions and menus. No widgets: TfrmPointBet and the tests use it.
#include "money.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The card as the terminal reported it.
struct PointCardData {
    QString KreditKortNr;     // may contain blanks
    QString KreditkortNrType; // at least 3 characters, "???" when unknown
    QString OpdBetVej;        // at most 75 characters
};

// A question or menu the driver raised at offsets 185-414.
struct PointMenuRequest {
    int lineCount = 0;        // 1 = a yes/no question; bounded to 0..10 lines shown
    QStringList lines;        // always ten, trimmed
    int suggestion = 1;
    int timeOutMs = 120000;
    bool isQuestion() const { return lineCount == 1; }
};

namespace PointPayment {
constexpr int MaxMenuLines = 10;
constexpr int MenuLineLen = 21;
constexpr int MenuTimeOutDefault = 120000;
constexpr int SignatureTimeOutMs = 240000;

// |amount| in øre, zero-padded to 20 digits.
QByteArray amountField(Money amount);
QByteArray transType(Money amount);  // "FLX_TRANS_REFUND" for a negative amount
// Offsets 86 and 87: PIN "1","0"; signature "0","1"; offline (always signature) "0","2".
QByteArray pinFlag(bool signature);
QByteArray verifyMode(bool signature, bool offline);
// ISO 4217 numeric code of the "Currency to terminal" setting (an unknown value: kroner).
QByteArray currencyCode(int currencyToTerminal);
// The offline code field: the code padded with fill bytes; six blanks for an empty code.
QByteArray offlineCodeField(const QString &code);
// A menu answer right-padded with blanks to 3 bytes ("2  ", "-2 "); a question's "  1"/" -1".
QByteArray menuAnswerField(int value);
QByteArray questionAnswerField(bool yes);

// The card data field as text, without the driver's fill bytes (a text shorter than the field).
QString cardText(const QByteArray &field);
// Card numbers the terminal sent whole: the digits past the first six and before the last four
// become "X" (blanks or dashes between groups are kept). withLuhn: only digit runs that are
// card numbers by their check digit (for free text such as a receipt).
QString maskCardNumbers(const QString &text, bool withLuhn = false);
// Card data text (offsets 120-159 or "Sale.Card"): number, type and card text; a whole card
// number is masked.
PointCardData TolkKortData(const QString &cardData);
// "Sale.Card" as the forced abort reads it: bytes below 32 dropped (and every blank when
// removeBlanks), the first 75 characters; empty when the file cannot be read.
QString LaesKortFil(const QString &path, bool removeBlanks);
// Offsets 185-414 of KOMM2.P (the request flag itself is not looked at).
PointMenuRequest parseMenu(const QByteArray &komm185to415);
// Whole numbers of the driver's fixed fields; def when the field is no number.
qint64 fieldNumber(const QByteArray &field, qint64 def);
}
