#pragma once
// The main window: start-up, the clerk list, the menus and the terminal buttons.
#include "appcontext.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class QAction;
class TfrmMessage;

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
    std::function<void()> releaseVimWindow; // frees it, if any, when the main window closes
    std::function<void()> createLongLivedWindows; // the windows a sale needs, made once the list is up
};

class TsfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs the start-up. `arguments` are the command-line parameters without the program name.
    TsfrmMain(AppContext &ctx, MainActions actions, const QStringList &arguments, QWidget *parent = nullptr);
    ~TsfrmMain() override;

    // True when the user declined to create the configuration file: the program ends at once.
    bool quitRequested() const { return m_quit; }
    // F5, F8 or F7 waits on the terminal; a close asked for meanwhile follows when it ends.
    bool terminalBusy() const { return m_terminalBusy; }
    QString StartupErrors;
    // Write-backs to the configuration file that failed (a read-only file or folder); the start
    // went on with the values in memory, and they are shown once the clerk list is up.
    QStringList StartupWriteFailures;
    QString SearchPrefix;

    bool EnsureStartupData();
    // Makes the database this till's, or adds why it belongs to another; false ends the start.
    bool ClaimDatabase(const QString &alias);
    void ReloadClerkList();
    void StartSale(const QString &nummer, const QString &id, const QString &navn);
    std::optional<ClerkRow> FindClerkByNumber(const QString &text);
    std::optional<ClerkRow> AskClerkCard();
    static QList<int> ReadFileVersion();
    bool IsDeveloperPC() const;
    // The start-up's work that the clerk list does not wait for: run right after the list's
    // first paint, and before any key, click or sale if that comes first. Once only.
    void finishStartup();
    // True until that work has ended (also while it runs).
    bool startupPending() const { return m_startupPending || m_startupRunning; }
    // A second start asked for this window: restored from minimised to the size it had, in front.
    void BringToFront();
    QString userDomain() const { return m_userDomain; }
    QString userName() const { return m_userName; }

    // Controls (member name = objectName).
    QLabel *lblHeading;
    QPushButton *btnCreateEksp;
    QPushButton *btnRetEksp;
    QPushButton *btnDeleteEksp;
    QTableWidget *GrEksp;
    QPushButton *btnAfslut;
    QPushButton *btnAabenPoint;
    QPushButton *btnLukPoint;
    QPushButton *btnPointHandtering;
    QLabel *Label2;
    QTimer *EkspTimer;
    QTimer *CloseTImer;
    QAction *mnuSalg, *mnuPrinter, *mnuAfdeling, *mnuVIMIntegration;
    QAction *mnuUdskrivTransaktioner, *mnuForespoergPaaBon, *mnuAabenPengeskuffe, *mnuEksporter;
    TfrmMessage *frmMessage;
    QStringList sharedLines; // shared text list of the card payment

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void runStartup(const QStringList &arguments);
    void addStartupError(const QString &text);
    void formShow();
    void closeTimerFired();
    void clerkKeyPress(int key, const QString &text);
    void clerkEnter();
    void clerkDoubleClick();
    std::optional<ClerkRow> selectedClerk() const;
    void runAndRefocus(const std::function<void(QWidget *)> &fn);
    void openDrawer();
    void runExport();
    void terminalAction(const std::function<void(QWidget *)> &fn, bool disable);
    void buildUi();

    AppContext &m_ctx;
    MainActions m_actions;
    bool m_quit = false;
    bool m_shown = false;
    bool m_startupPending = false;
    bool m_startupRunning = false;
    bool m_closing = false;
    bool m_terminalBusy = false;   // a terminal action waits on the terminal
    bool m_closeDeferred = false;  // closing was asked for meanwhile
    QString m_userDomain, m_userName;
};
