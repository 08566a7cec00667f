#pragma once
// The main window's rules without its widgets: the start-up, the clerk list and the number
// typed into it, starting a sale, the menu actions, the terminal waits and closing. The window
// shows the state and forwards the clerk's keys.
#include "appcontext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

struct ClerkRow {
    QString NUMMER;
    int ID = 0;
    QString NAVN;
};

// What the main window starts in other subsystems. The program wires these to the real
// windows (wiring.cpp); each is optional, and a missing one does nothing.
struct MainActions {
    std::function<void(QWidget *)> createClerkAtStartup;     // clerk editor, new clerk, start-up mode
    std::function<void(QWidget *)> createDepartmentAtStartup; // department editor, new row, start-up mode
    std::function<bool(QWidget *)> loadPrinterChoice;
    std::function<void(QWidget *)> createClerk;
    std::function<void(QWidget *, const ClerkRow &)> editClerk;
    // True when the deletion failed so badly that the program must end.
    std::function<bool(QWidget *, const ClerkRow &)> deleteClerk;
    std::function<void(QWidget *)> salesSettings;
    std::function<void(QWidget *)> printerSetup;
    std::function<void(QWidget *)> department;
    std::function<void(QWidget *)> vimAdministration;
    std::function<void(QWidget *)> printSales;
    std::function<void(QWidget *)> receiptLookup;
    std::function<void(QWidget *)> exportDialog;
    std::function<void(QWidget *)> saleScreen;                // modal, for AppContext::clerk
    std::function<std::optional<QString>(QWidget *)> askCardNumber; // Tfrmgeteksp; nullopt = cancelled
    std::function<void(QWidget *, const QString &nr, const QString &navn)> openCashDrawer;
    // Receipts a till that died left in the work tables: found and settled at start.
    std::function<void(QWidget *)> settleUnfinishedReceipts;
    std::function<void()> openCleanCash;
    std::function<void()> closeCleanCash;
    // Card terminal (a later issue fills these).
    std::function<void(QWidget *)> terminalOpen;
    std::function<void(QWidget *)> terminalClose;
    std::function<void(QWidget *)> terminalHandling;
    std::function<bool()> pointAaben;      // the Point handler's PointAaben
    // A card payment is under way: closing must not send the terminal a command meanwhile.
    std::function<bool()> cardPaymentRunning;
    std::function<void(QWidget *)> checkCardTerminal; // after the start-up: an unfinished card payment
    std::function<void()> createVimWindow; // the VIM integration window, made at show in mode 2
    std::function<void()> createLongLivedWindows; // the windows a sale needs, made once the list is up
    std::function<void()> releaseVimWindow; // frees it, if any, when the main window closes
};

// What the engine asks of its window. Every member is optional.
struct MainView {
    QWidget *owner = nullptr; // the parent of the dialogs the actions open
    std::function<bool(const QString &caption, const QString &question)> confirm;
    std::function<void(const QString &)> warn;
    std::function<void()> clerksChanged; // the list or the typed number changed
    std::function<void()> close;
    std::function<void(const QString &)> fail; // a start-up step failed: shown, then the window closes
};

class MainEngine {
public:
    MainEngine(AppContext &ctx, MainActions actions, MainView view);

    AppContext &context() { return m_ctx; }
    const MainActions &actions() const { return m_actions; }

    // ---- start-up
    void RunStartup(const QStringList &arguments);
    // Makes the database this till's, or adds why it belongs to another; false ends the start.
    bool ClaimDatabase(const QString &alias);
    // Clerks, the store row and the printer choice, asking for each that is missing.
    bool EnsureStartupData();
    bool quitRequested() const { return m_quit; }
    QString StartupErrors;
    // Write-backs to the configuration file that failed (a read-only file or folder); the start
    // went on with the values in memory, and they are shown once the clerk list is up.
    QStringList StartupWriteFailures;
    // "Følgende fejl opstod ...": what the window shows before it closes after a failed start.
    QString StartupFailureText() const;
    // The write failures as one warning, empty when there were none.
    QString WriteFailureText() const;

    // ---- the window is shown
    static QList<int> ReadFileVersion();
    static QString VersionCaption();
    // Reads the user the till runs as (USERDOMAIN, USERNAME).
    void ReadUser();
    bool IsDeveloperPC() const;
    QString userDomain() const { return m_userDomain; }
    QString userName() const { return m_userName; }
    // The columns and index the database gets when shown; an error text ends the program.
    QString PrepareDatabase();
    // 0 none, 1 Point, 2 VIM, from the settings; kept in AppContext::TerminalMode.
    int ChooseTerminalMode();
    // The terminal buttons of a mode: empty captions keep the window's own (Point).
    struct TerminalButtons {
        bool shown = false, handling = false;
        QString open, close;
    };
    static TerminalButtons ButtonsFor(int mode);
    // After a good start the clerk list, at once; the rest follows in FinishStartup.
    void OpenForSelling();
    // The start-up's work the clerk list does not wait for: the long-lived windows, the database
    // additions, the VIM window when chosen, the control unit, an unfinished card payment and
    // the receipts a dead run left. Run after the list's first paint, and before any key, click
    // or sale that comes first. Once only.
    void FinishStartup();
    // True until that work has ended (also while it runs).
    bool startupPending() const { return m_startupPending || m_startupRunning; }
    bool startupArmed() const { return m_startupPending; }

    // ---- the clerk list
    const QList<ClerkRow> &clerks() const { return m_clerks; }
    QString SearchPrefix;
    void ReloadClerkList();
    std::optional<ClerkRow> FindClerkByNumber(const QString &text);
    std::optional<ClerkRow> AskClerkCard();
    void StartSale(const QString &nummer, const QString &id, const QString &navn);
    // The list row as a clerk; nullopt for the empty row or a row without a real ID.
    std::optional<ClerkRow> ClerkAt(int row) const;
    // A key pressed in the list. True when the list must not see it (Enter, a printable character).
    bool ClerkKey(int key, const QString &text);
    void ClerkDoubleClick();
    QTimer &prefixTimer() { return m_prefixTimer; }

    // ---- the menus and buttons
    void CreateClerk();
    void EditClerk(const std::optional<ClerkRow> &row);
    void DeleteClerk(const std::optional<ClerkRow> &row);
    void OpenDrawer();
    void RunExport();

    // ---- terminal waits and closing
    bool terminalBusy() const { return m_terminalBusy; }
    // True for the outermost wait; a nested one (F7 inside a wait) leaves the state alone.
    bool BeginTerminalWait();
    // True when a close asked for during the outermost wait must follow now.
    bool EndTerminalWait(bool outer);
    enum class CloseStep { Defer, CloseTerminalFirst, Close, AlreadyClosing };
    // What a request to close leads to; Defer means ignore it until the wait is over.
    CloseStep BeginClose();
    // Releases the VIM window and closes the control unit.
    void FinishClose();

private:
    void addStartupError(const QString &text);
    void warn(const QString &text) const;
    void clerksChanged() const;
    void resetSearch();

    AppContext &m_ctx;
    MainActions m_actions;
    MainView m_view;
    QList<ClerkRow> m_clerks;
    QTimer m_prefixTimer;
    bool m_quit = false;
    bool m_closing = false;
    bool m_startupPending = false;
    bool m_startupRunning = false; // its waits handle events: no sale may start inside them
    bool m_terminalBusy = false;   // a terminal action waits on the terminal
    bool m_closeDeferred = false;  // closing was asked for meanwhile
    QString m_userDomain, m_userName;
};
