#pragma once
// The answers of the VIM integration program read as JSON objects, and the card name table.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>

// A JSON object text; members are read as strings (a number or boolean as its text).
class VimJson {
public:
    explicit VimJson(const QString &text);
    bool isObject() const { return m_isObject; }
    QString parseError() const { return m_error; }
    bool has(const QString &name) const;
    // The member as text; a missing member sets *ok false (ok may be null).
    QString get(const QString &name, bool *ok = nullptr) const;
    // Reads every name; false with an error text naming the first that is missing.
    bool read(const QStringList &names, QStringList *values, QString *error) const;

private:
    QJsonObject m_obj;
    bool m_isObject = false;
    QString m_error;
};

// The terminal information from the login answer.
struct VimTerminalInfo {
    QString TerminalSoftwareversion, DDBVersion, DDBVersionMajor, DDBVersionMinor, SHopname, ShopCVR, ECR_ID,
        TerminalNumberReg, TerminalNumberInUse;
    QStringList asList() const;
};

struct VimLoginAnswer {
    bool isObject = false;
    QString CMD, OUTPUT;
    VimTerminalInfo info;   // all empty when one member could not be read
    // A login answer: the command echoed and no error reported.
    bool valid = false;
};
VimLoginAnswer parseLoginAnswer(const QString &text);
// "3.2#15" -> "3.2", "15"; without "#" the major is empty and the minor is the whole text.
void splitVersion(const QString &version, QString *major, QString *minor);

// The final answer of a payment, refund or offline payment.
struct VimPaymentAnswer {
    enum Kind { Empty, Unreadable, NotApproved, Approved };
    Kind kind = Empty;
    QString error; // Unreadable: why
    QString TRANSAKTION, STATUS, STATUSKODE, STATUSTXTDK, STATUSTXTEN;
    QString BELOB_MODTAGET, BELOB_SENDT, ECRTRANSIDMEM, ECRTRANSIDVIM, BETTYPE, KORTNAVN, KORTNUMMER;
};
VimPaymentAnswer parsePaymentAnswer(const QString &text);

// Whether an approval belongs to the payment that was sent (amount text as sent, receipt number);
// amounts by value without sign, receipt numbers as numbers.
enum class VimMatch { Matches, Inconsistent, OtherPayment };
VimMatch matchApproval(const VimPaymentAnswer &a, const QString &amountSent, int receiptNumber);

// Card numbers as the till keeps them: the digits past the first six and before the last four
// become "X"; a number already masked, or too short to be a card number, is kept.
namespace vimcard {
QString maskNumber(const QString &number);
// Every card number in a result file's bytes (ASCII-compatible code page) or text.
QByteArray maskInText(const QByteArray &bytes);
QString maskInText(const QString &text);
}

struct TKortNavnNummer {
    QString CardName, CardNumberFrom, CardNumberTo, KolvaniPaymentName;
};
// Records 1..200; index 0 is unused.
using KortNavnTabel = std::array<TKortNavnNummer, 201>;
QString FindPaymentMethod(const KortNavnTabel &table, const QString &name, const QString &number,
                          const QString &type);
// The lines of the card name list (records with a card name).
QStringList cardNameLines(const KortNavnTabel &table);
