#pragma once
// The VIM terminal as the main window and the sale screen reach it: the one window object,
// made on first use and freed when the terminal is closed or the run ends.
#include <functional>
#include <memory>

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
    VimOutcome pay(double amount, int receiptNumber);

    // Applied to every window made (tests shorten the pauses or answer the questions).
    std::function<void(TfrmVerifoneVIMIntegration &)> configure;

private:
    AppContext &m_ctx;
    ReceiptStore &m_store;
    std::function<TfrmBonDirekte *()> m_printout;
    QWidget *m_parent;
    std::unique_ptr<TfrmVerifoneVIMIntegration> m_window;
};
