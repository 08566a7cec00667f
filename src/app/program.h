#pragma once
// One run of the till: the long-lived components in their order, wired together.
#include "appcontext.h"

#include <QStringList>
#include <memory>

class TsfrmMain;
class TsfrmSalg;
class ReceiptStore;
class TfrmBonDirekte;
class TfrmSettings;
class TfrmBekreft2;
class TfrmBekreftUnderskrift;
class TfrmVent;
class TfrmPointHandler2;
class VimIntegration;
struct MainActions;
class TCommunication;
class CleanCashRegistration;

class KolvaniProgram {
public:
    // Creates the data module, then the main window (which runs the start-up), then the
    // components that need a successful start-up.
    explicit KolvaniProgram(const QStringList &arguments);
    ~KolvaniProgram();

    bool quitRequested() const;
    void show();
    // SIGTERM: ends the till as "&Afslut" does. With a modal dialog open (or during the
    // start-up) the code after that dialog must not run on: after the main window's close has
    // released the devices, the database is released and the process ends.
    void terminate();

    TDMOffline &dm() { return *m_dm; }
    AppContext &context() { return *m_ctx; }
    TsfrmMain &mainWindow() { return *m_main; }
    // The windows a sale needs are made after the clerk list's first paint, or here on first use.
    TsfrmSalg *saleScreen();
    TfrmBonDirekte *receiptPrintout();
    TfrmSettings *salesSettings();
    ReceiptStore &store() { return *m_store; }
    TfrmPointHandler2 *pointHandler();
    VimIntegration *vim() { return m_vim.get(); }
    // The control unit object (CCCom) and its registration, shared by the sale and the test console.
    TCommunication &cleanCashUnit() { return *m_ccCom; }

private:
    MainActions makeActions();
    void createLongLivedWindows();
    void settleUnfinishedReceipts(QWidget *w);
    bool m_constructed = false;

    // First made, last gone: input queued during a long database wait is dropped.
    std::unique_ptr<class InputGate> m_gate;
    std::unique_ptr<TDMOffline> m_dm;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<ReceiptStore> m_store;
    std::unique_ptr<TCommunication> m_ccCom;
    std::unique_ptr<CleanCashRegistration> m_cleanCash;
    std::unique_ptr<TsfrmMain> m_main;
    std::unique_ptr<TsfrmSalg> m_salg;
    std::unique_ptr<TfrmBonDirekte> m_bonDirekte;
    std::unique_ptr<TfrmSettings> m_settings;
    std::unique_ptr<TfrmVent> m_vent;
    std::unique_ptr<TfrmPointHandler2> m_point;
    std::unique_ptr<TfrmBekreft2> m_bekreft2;
    std::unique_ptr<VimIntegration> m_vim;
    std::unique_ptr<TfrmBekreftUnderskrift> m_bekreftUnderskrift;
};
