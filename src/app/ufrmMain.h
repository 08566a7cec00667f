#pragma once
// The main window: shows the engine's clerk list, menus and terminal buttons and forwards the keys.
#include "mainengine.h"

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

class TsfrmMain : public QMainWindow {
    Q_OBJECT
    MainEngine m_engine; // first: the state below is the engine's

public:
    // Runs the start-up. `arguments` are the command-line parameters without the program name.
    TsfrmMain(AppContext &ctx, MainActions actions, const QStringList &arguments, QWidget *parent = nullptr);
    ~TsfrmMain() override;

    // True when the user declined to create the configuration file: the program ends at once.
    bool quitRequested() const { return m_engine.quitRequested(); }
    // F5, F8 or F7 waits on the terminal; a close asked for meanwhile follows when it ends.
    bool terminalBusy() const { return m_engine.terminalBusy(); }
    // The start-up's work that the clerk list does not wait for: run right after the list's
    // first paint, and before any key, click or sale if that comes first. Once only.
    void finishStartup();
    // True until that work has ended (also while it runs).
    bool startupPending() const { return m_engine.startupPending(); }
    MainEngine &engine() { return m_engine; }
    QString &StartupErrors;
    // Write-backs to the configuration file that failed; shown once the clerk list is up.
    QStringList &StartupWriteFailures;
    QString &SearchPrefix;

    bool EnsureStartupData() { return m_engine.EnsureStartupData(); }
    bool ClaimDatabase(const QString &alias) { return m_engine.ClaimDatabase(alias); }
    void ReloadClerkList() { m_engine.ReloadClerkList(); }
    void StartSale(const QString &nummer, const QString &id, const QString &navn) { m_engine.StartSale(nummer, id, navn); }
    std::optional<ClerkRow> FindClerkByNumber(const QString &text) { return m_engine.FindClerkByNumber(text); }
    std::optional<ClerkRow> AskClerkCard() { return m_engine.AskClerkCard(); }
    static QList<int> ReadFileVersion() { return MainEngine::ReadFileVersion(); }
    bool IsDeveloperPC() const { return m_engine.IsDeveloperPC(); }
    // A second start asked for this window: restored from minimised to the size it had, in front.
    void BringToFront();
    QString userDomain() const { return m_engine.userDomain(); }
    QString userName() const { return m_engine.userName(); }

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
    void formShow();
    void closeTimerFired();
    void showClerks();
    std::optional<ClerkRow> selectedClerk() const;
    // Menus (when `menus`) and buttons (when `buttons`) on or off around a terminal wait.
    void setWaitEnabled(bool menus, bool buttons, bool on);
    void terminalAction(const std::function<void(QWidget *)> &fn, bool disable);
    void buildUi();

    bool m_shown = false;
};
