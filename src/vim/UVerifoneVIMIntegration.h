#pragma once
// The window that drives the VIM integration program: log-in and log-out, card payments,
// refunds and offline payments, and the terminal's administrative functions. One instance
// lives from its creation by the main window until the terminal is closed or the run ends.
#include "vimanswers.h"
#include "vimexchange.h"
#include "vimpayment.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

struct AppContext;
class ReceiptStore;
class TfrmBonDirekte;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The pauses and bounds of the exchange; tests shorten them.
struct VimTiming {
    int pollMs = 200;             // between reads of the status file
    int loginTimeoutMs = 15000;
    int formPosPauseMs = 500;     // after placing the program's window
    int openPauseMs = 1000;       // before the log-in
    int cancelEnableMs = 1000;    // "Afbryd" after a payment command
    int autoStartMs = 250;        // payment start after showing
    int countdownStepMs = 1000;   // "fortsætter om n sekunder"
    int rereadMs = 2000;          // a result file still being written is read again this long
    int receiptWaitMs = 10000;    // the receipt text after a declined printed payment
    int cancelWaitMs = 30000;     // the answer after "Afbryd", before the wait gives up
    int commandTakeMs = 3000;     // a command not yet taken by the program, before it is replaced
};

class TfrmVerifoneVIMIntegration : public QDialog {
    Q_OBJECT
public:
    // The printout prints the program's receipts; the store gives the receipt number of the
    // sale for the receipt file. Either may be null (nothing printed / receipt number 0).
    TfrmVerifoneVIMIntegration(AppContext &ctx, ReceiptStore *store, TfrmBonDirekte *printout,
                               QWidget *parent = nullptr);
    ~TfrmVerifoneVIMIntegration() override;

    VimTiming timing;
    VimExchange io;
    VimPaymentEngine engine{io};  // the card payments in doubt
    VimConfig config;             // DDB2VIM_INTG.json as read at creation
    KortNavnTabel KortNavne;      // the card name table (empty: nothing fills it)

    // Fields shared with the main window and the sale screen.
    QString &DDB_Folder = io.DDB_Folder;
    QString DDB_commandlineSplit, DDB_password;
    QString DDB_LastTransStatusFirstLine;
    int DDB_PaymentMethod = 0;    // 0 administration, 1 payment
    bool DDB_DoTimer = false;
    bool DDB_TerminalConnected = false;
    bool DDB_SystemInOfflineMode = false;
    bool DDB_FromStartUp = false;
    bool DDB_PaymentDoneOK = false;
    QString DDB_CardUsed, DDB_CardnameUsed, DDB_CardNumber, DB_PaymentmethodToUse;
    int trReceiptNumber = 0;
    double trAmount = 0;
    VimTerminalInfo DDB_FromOpen;

    // Milliseconds a payment or administrative command waits for its answer
    // ("VIM Integration" "Answer timeout ms"; default 300000).
    int answerTimeoutMs() const;

    // Operations.
    bool DoSendCommand(const QString &line, const QString &shown = QString());
    bool ResultReady() const;
    void DoReadResults();
    void DoArchiveResults(const QString &tag, bool clear);
    void DoDisableButtons();
    void DoEnableButtons();
    void DoSendFormPos();
    void DoPrintReceipt();
    void DoSaveReceiptFile();
    void DoShowCaption();
    void DoShowCardNamesNumbers();
    bool DoLogin();
    void DoLogout();
    void DoAdminCommand(const QString &word, const QString &successText);
    void DoPayment();
    void DoPaymentOffline();
    void DoRefund();
    QString FindPaymentMethod(const QString &name, const QString &number, const QString &type) const;
    bool mayClose() const { return m_mayClose; }
    // Reads a final answer that came after its wait gave up, before anything else is sent or
    // archived: a payment's settles its payment in doubt, a report's is printed. True when an
    // answer was taken.
    bool settleLateAnswer();
    // The clerk's explanation of a card payment whose outcome is not known.
    static QString unknownText(int receipt, const QString &why);
    // The actions of "Åben terminal" and "Luk terminal".
    void openClicked();
    void closeClicked();

    // Messages shown in message boxes go here when set (tests), else to a message box.
    std::function<void(const QString &)> showMessage;
    // The signature question; 1 = "&Ja". Empty: the run's signature confirmation.
    std::function<int()> askSignature;

    // Controls (member name = objectName).
    QLabel *lblResult, *lblStatus, *lblCommand;
    QLineEdit *edAmount;
    QLabel *pnlVIM;
    QPlainTextEdit *mmoReceiptWithoutCodes, *mmoReceiptWithCodes;
    QPushButton *btnPayment, *btnPaymentOffline, *btnUdbetaling;
    QPushButton *btnXRapport, *btnZRapport, *btnAfstemning, *btnIndstillinger, *btnHentIndstillinger,
        *btnResetInput, *btnSidsteKvittering, *btnSendOffline, *btnOfflineMode;
    QPushButton *btnOpen, *btnClose, *btnSetPosition, *btnUdskriv, *btnAfbryd, *btnHide;
    QLineEdit *edTop, *edLeft;
    QCheckBox *cbLogPosition;
    QLabel *lblOffline;
    QTimer *tiAfbryd;   // enables "Afbryd" after a payment command
    QTimer *tiStart;    // the automatic payment start

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

public slots:
    void done(int r) override;

private:
    enum class Variant { Online, Offline, Refund };
    void buildUi();
    void readFolder();
    void runTransaction(Variant v);
    void startTransactionTimer();
    void clearPaymentResults();
    void setResultRed(bool red);
    bool waitForStatus(int timeoutMs, bool *timedOut);
    void rereadUntilJson();
    void printAndFile();
    void message(const QString &text);
    void terminalInfo(const QString &caption, const QString &heading, const QStringList &lines, int textSize);
    bool answerInput();
    int confirmSignature();
    void hideClicked();
    void offlineModeClicked();
    void showSettingsClicked();
    void settingsClicked();
    void afbrydClicked();
    void zReportClicked();
    void placeOnShow();
    void saveWindowKeys();
    void positionChanged();
    bool alwaysPrint() const;

    AppContext &m_ctx;
    ReceiptStore *m_store;
    TfrmBonDirekte *m_printout;
    QList<QPushButton *> m_admin, m_paymentButtons, m_other;
    bool m_mayClose = true;
    bool m_timedOut = false;
    bool m_placing = false;
    QElapsedTimer m_cancelled;   // since "Afbryd" in the running exchange
    bool cancelExpired() const { return m_cancelled.isValid() && m_cancelled.elapsed() >= timing.cancelWaitMs; }
    QString m_lastFormPos;
    QString m_lateWord;          // an administrative command whose answer is still to come
    int m_sentReceipt = 0;       // the receipt of the last payment command sent
    class QFileSystemWatcher *m_lateWatch = nullptr;
    void watchForLate();
    QTimer *m_posTimer = nullptr;
};
