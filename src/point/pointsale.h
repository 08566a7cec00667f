#pragma once
// One card payment on the Point terminal, without widgets: the request written into KOMM2.P,
// the answer loop (the terminal's receipts, card data, signature question and display), the
// cancel, the forced abort and the outcome. TfrmPointBet shows it and forwards the clerk's keys:
//   PointSale sale(terminal, view);
//   sale.OvfBelob = amount; sale.BonNr = 1234;
//   sale.prepare();
//   if (sale.mayStart(terminal.ViaFellesFil, &why) == PointStart::Go && sale.send(signature, offline, code))
//       sale.answerLoop();
//   sale.DKOK, sale.EkspFuldfort, sale.engine().result()
// The amount crosses into the driver's field only there, as whole øre.
#include "money.h"
#include "pointengine.h"
#include "pointpayment.h"
#include "pointrecovery.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class PointTerminal;
class ReceiptStore;

enum class PointLamp { BelobSendt, Godkendt, SignBon, ESletAlt, Fuldfort };
enum class PointSaleStep {
    Approved,   // the terminal approved: the window may close
    LoopEnded,  // the answer loop stopped (the clock and the menus stop with it)
    Abandoning, // the payment is given up without its answer: the clock and menus stop now
    Abandoned,  // what the driver left is printed and the clerk told: the window closes
};

// What the payment shows the clerk while it runs.
class PointSaleView {
public:
    virtual ~PointSaleView() = default;
    virtual void status(const QString &line) = 0;
    virtual void lamp(PointLamp which, const char *colour) = 0;
    virtual void message(const QString &text) = 0;
    // The receipt the terminal sent (empty: cleared); noLines: the file had no lines.
    virtual void receiptShown(const QStringList &lines, bool noLines) = 0;
    // The clerk checks the customer's signature; true when accepted.
    virtual bool askSignature() = 0;
    virtual void tellUnfinished(PointRecovery::When when, bool receiptPrinted) = 0;
    // "Afbryd kommunikation" may be used (the customer has not approved yet).
    virtual void cancelAllowed(bool allowed) = 0;
    // The receipt number the driver holds at 438 (developer PCs only).
    virtual void developerNumber(const QString &text) = 0;
    virtual void step(PointSaleStep s) = 0;
};

enum class PointStart {
    Go,      // the request may go
    Ignore,  // nothing to do (no driver files, or a request already runs)
    Refused, // the clerk is told why
};

class PointSale {
public:
    PointSale(PointTerminal &terminal, PointSaleView &view);

    // Set by the caller.
    Money OvfBelob;
    int lTimeOut = 180;
    int BonNr = 0;
    bool IsDeveloperPC = false;
    int CurrencyToTerminal = 0; // the setting "Currency to terminal"
    // Pause before each attempt to read a receipt file.
    int LaesPauseMs = 250;
    // A driver that changes nothing in its files for this long during a payment has died or
    // hangs: the payment ends as unknown ("POINT" "Driver stille sek").
    int StilleGraenseMs = 180000;

    // The outcome.
    bool DKOK = false;
    int EkspFuldfort = 0; // 0 approved, 1 not sent or cancelled, 255 declined or not approved
    bool DKAfbrudt = false;
    bool DKAfvist = false;
    QString FejlTekst;
    QString KreditKortNr;
    QString KreditkortNrType;
    QString OpdBetVej;
    bool unknown() const { return m_engine.result() == PointResult::Unknown; }
    const PointEngine &engine() const { return m_engine; }
    // A payment request is out and its answer loop runs.
    bool running() const { return m_transferRunning; }
    // The payment was given up without an answer (the forced abort or a dead driver).
    bool forcedAbort() const { return m_forcedAbort; }
    // The receipt lines fetched during this payment and not yet printed.
    QStringList collectedLines;

    // The window opens: the fields of an earlier payment are cleared, the outcome reset.
    void prepare();
    // A refund, or an offline payment, is always signed.
    bool mustSign(bool offline) const { return OvfBelob < Money() || offline; }
    // Whether a request may go now ("Overfør til Terminal"); *why gets the refusal's text.
    PointStart mayStart(bool viaFellesFil, QString *why);
    // The offline code field: the clerk's code, or fill bytes when there is none.
    void writeOfflineCode(const std::optional<QString> &code);
    // The offline code, then the request; false when it could not be written, and then no
    // payment is outstanding.
    bool send(bool signature, bool offline, const std::optional<QString> &offlineCode);
    static QString sendFailedText();
    // The payment request (true when every field and the command were written).
    bool StartOverfoersel(bool signature, bool offline);
    // Waits for the terminal's answer, answering its receipts and questions on the way.
    void answerLoop();
    // The clerk's "Afbryd kommunikation": asks the terminal to cancel while the request runs.
    void cancelRequest();
    // The payment is given up: the driver is gone or silent, or the clerk forced it.
    void abortPayment(PointRecovery::When when);

    enum class Hent { Normal, AbortFirst, AbortSecond };
    void HentBon(Hent variant = Hent::Normal);
    void TolkKortData(const QString &cardData);

    // Once a second during the answer loop: the progress position (back to 0 at lTimeOut);
    // after 14 seconds the loop looks less often.
    int tick(int pos);
    bool slowPoll() const { return m_slowPoll; }
    // The display lines; a second line is kept as the error text.
    QStringList display();
    // The terminal asks a question or shows a menu (taken once); the clerk's answer goes back.
    std::optional<PointMenuRequest> takeMenuRequest();
    void answerMenu(const QByteArray &answer);
    // The fourth "Q" in a row forces the abort; any other key starts the count again.
    bool keyQ() { return ++m_qCount >= 4 ? (m_qCount = 0, true) : false; }
    void otherKey() { m_qCount = 0; }

    // What the clerk reads on choosing signature, choosing offline, and before forcing the abort.
    static QStringList signatureInfo();
    static QStringList offlineInfo();
    static QStringList forcedAbortInfo();

private:
    void fetchAndPrint();
    void endNotApproved(const QString &statusText);
    void endOnDriverError(int answer);
    bool driverGone();
    // Nothing was asked of the terminal: no payment is outstanding.
    void requestFailed();
    bool pass(qint64 elapsedMs);
    static bool alive(const std::weak_ptr<int> &self) { return !self.expired(); }

    PointTerminal &m_t;
    PointSaleView &m_view;
    PointEngine m_engine;
    std::shared_ptr<int> m_life = std::make_shared<int>(0); // the weak copies see its end
    bool m_slowPoll = false;
    bool m_transferRunning = false;
    bool m_forcedAbort = false;
    bool m_keepLocked = false; // the payment ended, but what the terminal did is not known
    bool m_customerApproved = false;
    int m_qCount = 0;
    int m_receiptsFetched = 0;
    bool m_cardSeen = false;
    bool m_lastFetchRead = false;
    QString m_shownReceipt; // what the last fetch showed
};

// The receipt already holds a card-terminal payment line of this amount (a refund: negative).
bool PointKortlinieBogfoert(ReceiptStore &store, int bonNr, Money amount);

// An approval the till never booked (it stopped between the answer and the commit), booked
// once on its receipt in progress; the mark goes.
struct PointStartBooking {
    enum class Result { Nothing, Booked, Failed } result = Result::Nothing;
    int bonNr = 0;
    Money amount;
    QString error;
};
PointStartBooking PointBookApproved(PointTerminal &t, ReceiptStore &store,
                                    const std::function<QString(const QString &)> &maskCardNumber);

// Before a new card payment on bonNr: what the terminal did with the payment left outstanding.
// A decline, or an approval the receipt already holds, frees the mark; an approval the till
// never booked comes back with its card, to be booked without charging the card again.
struct PointBefore {
    PointSettle settle = PointSettle::Free;
    int pendingBonNr = 0;
    PointCardData card;
};
PointBefore PointSettleBefore(PointTerminal &t, int bonNr, Money amount, const std::function<bool(Money)> &cardLineBooked);
