#pragma once
// The till's own logic around the control unit: open it when the main window is shown, check
// it before each receipt, register every printout (three attempts), close it at the end, and
// log each step in CLEANCASH.
#include "ccunit.h"
#include "money.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct AppContext;
class QWidget;
class TfrmBonDirekte;
class TsfrmSalg;
class TfrmVent;

// The nine arguments of SendReceipt.
struct CleanCashReceipt {
    QString dateTime, receiptId;
    int receiptType = 0;
    QString receiptTotal, negativeTotal, vat1, vat2, vat3, vat4;

    // From the sale total, the VAT rate and the printout kind. A VAT-free sale charged no VAT.
    static CleanCashReceipt Build(const QDateTime &now, int bonnr, int udskrivType, Money total, double momssats,
                                  bool medMoms);
    // Two decimals, decimal comma, leading minus, no thousands separator; zero is "0,00".
    static QString Amount(Money v) { return v.formatPlain(); }
    // The VAT rate in the same form ("25,00").
    static QString Rate(double percent);
};

class CleanCashRegistration {
public:
    // parent: where messages are shown when no modal window is open (the active window when empty).
    CleanCashRegistration(AppContext &ctx, ICommunication &unit, std::function<QWidget *()> parent = {});
    ~CleanCashRegistration();

    // Where messages go; a message box by default.
    std::function<void(const QString &)> showMessage;

    void Open();
    void TjekCleanCash();
    // The unit's control code, or "ERROR!!!". Never throws: a failing unit never stops the receipt.
    // The unit is checked first; a receipt the unit may already hold is asked about, not sent.
    // The total comes in kroner from the printout; a total no till can have is not sent.
    QString RegisterPrintout(int bonnr, int udskrivType, std::optional<Money> total, bool medMoms) noexcept;
    // The receipt was left unfinished by a run that died: its registrations are looked up in
    // the log and the unit's own record before anything is sent.
    void VerifyBeforeSending(int bonnr);
    void Close();

    // Plugs the check into the sale screen and the registration into the receipt printout.
    void Attach(TsfrmSalg &salg, TfrmBonDirekte &bon);

    static QString ConnectionString(const QString &port, const QString &baud, const QString &flow,
                                    const QString &options);
    static QString Message(const QString &lead, int code, const QString &codeText);

private:
    enum class Held { Logged, Yes, No, Unknown };
    struct Doubt {
        int bonnr = 0, type = 0;
    };
    bool readyForRegistration();
    // Whether the unit holds the receipt (type 0) or copy (1), with its control code.
    Held held(int bonnr, int type, QString *code);
    void wait(const QString &text);
    void endWait();
    void fail(const QString &shownLead, const QString &logPrefix, const QString &message);
    void log(int art, int bonnr, const QString &text);

    AppContext &m_ctx;
    ICommunication &m_unit;
    std::function<QWidget *()> m_parent;
    std::unique_ptr<TfrmVent> m_ownVent;
    std::optional<Doubt> m_doubt; // a send that passed its bound
    int m_verifyBonnr = 0;
};
