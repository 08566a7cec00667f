#pragma once
// The VIM terminal as the main window and the sale screen reach it: the one window object,
// made on first use and freed when the terminal is closed or the run ends.
#include "vimpayment.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct AppContext;
struct VimOutcome;
class ReceiptStore;
class TfrmBonDirekte;
class TfrmVerifoneVIMIntegration;
class QWidget;

class VimIntegration {
public:
    // printout gives the run's receipt printout when it is needed (it is made after the main window).
    VimIntegration(AppContext &ctx, ReceiptStore &store, std::function<TfrmBonDirekte *()> printout,
                   QWidget *parent);
    ~VimIntegration();

    TfrmVerifoneVIMIntegration *window() const { return m_window.get(); }
    TfrmVerifoneVIMIntegration &create();   // the window, made when there is none
    void release();                         // frees the window without logging out
    void administration();                  // shows it modally in administration mode
    void open();                            // logs in without showing the window
    void close();                           // logs out when logged in, then frees the window
    bool connected() const;
    // A card payment (amount > 0) or refund (amount < 0) for the receipt, shown modally.
    VimOutcome pay(Money amount, int receiptNumber);

    // An approval kept for the receipt, to be booked (the terminal need not be open for it).
    bool hasApprovalFor(int receiptNumber) { return keptApproval(receiptNumber).has_value(); }
    // The sale screen has committed the card line of an approved payment.
    void booked(int receiptNumber);
    // At start: tells the clerk of every card payment the last run left in doubt, after
    // reading what the program has answered since.
    void checkAtStart(QWidget *parent);

    // Applied to every window made (tests shorten the pauses or answer the questions).
    std::function<void(TfrmVerifoneVIMIntegration &)> configure;
    // The clerk's choice for a payment the program never answered (text: the explanation):
    // Wait, Approved (the terminal's receipt says so), NotDone, or Cancel (take no payment now).
    enum class Unanswered { Wait, Approved, NotDone, Cancel };
    std::function<Unanswered(const QString &text)> askUnanswered;
    // Where the start-up explanation goes (tests); empty: an information window.
    std::function<void(const QString &caption, const QString &text)> tell;

private:
    // Settles or asks about the payments in doubt before a new one; false: take no payment.
    std::optional<VimPending> keptApproval(int receiptNumber);
    bool settleBeforePayment(TfrmVerifoneVIMIntegration &w, int receiptNumber, QWidget *parent);
    Unanswered ask(const QString &text, QWidget *parent);
    AppContext &m_ctx;
    ReceiptStore &m_store;
    std::function<TfrmBonDirekte *()> m_printout;
    QWidget *m_parent;
    std::unique_ptr<TfrmVerifoneVIMIntegration> m_window;
};
