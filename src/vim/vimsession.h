#pragma once
// One VIM terminal's session with the integration program: log-in and log-out, card payments,
// refunds and offline payments, the administrative commands, and the texts they leave for the
// clerk. No widgets: the window shows the texts and flags held here, asks the clerk what the
// session asks through VimView, and forwards the clerk's keys.
#include "money.h"
#include "vimanswers.h"
#include "vimexchange.h"
#include "vimpayment.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <optional>

struct AppContext;
struct BonLinie;
class ReceiptStore;
class QFileSystemWatcher;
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

// The texts the session shows.
enum class VimText { Result, Status, Command, WithCodes, WithoutCodes };

// What the session needs from whoever shows it. Every member may be left empty.
struct VimView {
    std::function<void(VimText, const QString &)> text;
    std::function<void(bool red)> resultRed;
    // An exchange starts (true) or has ended (false); the clerk's buttons follow.
    std::function<void(bool busy)> busy;
    // "Afbryd" may now be used; after a payment command it also takes the focus.
    std::function<void(bool focus)> cancelAllowed;
    std::function<void(const QString &)> message;
    std::function<void(const QString &caption, const QString &heading, const QStringList &lines, int textSize)> info;
    // The offline authorisation code; nullopt when the clerk cancels.
    std::function<std::optional<QString>()> askAuthCode;
    std::function<int()> askSignature;     // 1: the signature is accepted
    // Prints the program's receipt (without and with codes); throws on a printer fault.
    std::function<void(const QString &left, const QString &right)> print;
    std::function<void()> place;           // the window is placed and its position sent
    std::function<bool()> shown;           // the window is on screen
};

class VimSession : public QObject {
    Q_OBJECT
public:
    // The store gives the receipt number of the sale for the receipt file; it may be null.
    VimSession(AppContext &ctx, ReceiptStore *store, QObject *parent = nullptr);
    ~VimSession() override;

    VimView view;
    VimTiming timing;
    VimExchange io;
    VimPaymentEngine engine{io};  // the card payments in doubt
    VimConfig config;             // DDB2VIM_INTG.json as read at creation
    KortNavnTabel KortNavne;      // the card name table (empty: nothing fills it)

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
    Money trAmount;               // negative: a refund
    VimTerminalInfo DDB_FromOpen;

    // The texts as last shown.
    const QString &text(VimText t) const { return m_text[int(t)]; }
    void setText(VimText t, const QString &s);
    void clearTexts();
    bool mayClose() const { return m_mayClose; }
    // No command of the clerk's may start while busy (an exchange runs, or the window places
    // the program's window); the clerk's buttons follow.
    void setBusy(bool busy);

    // "VIM Integration" "Answer timeout ms" (default 300000).
    int answerTimeoutMs() const;
    bool alwaysPrint() const;
    void readFolder();

    // The command line written for the program; a position never replaces a command the
    // program has not taken, anything else waits a while for it to be taken.
    bool sendCommand(const QString &line, const QString &shown = QString());
    bool resultReady() const { return io.resultReady(); }
    void readResults();
    void archiveResults(const QString &tag, bool clear);
    // Reads a final answer that came after its wait gave up, before anything else is sent or
    // archived: a payment's settles its payment in doubt, a report's is printed. True when an
    // answer was taken.
    bool settleLateAnswer();
    // The clerk's explanation of a card payment whose outcome is not known.
    static QString unknownText(int receipt, const QString &why);
    // The question for a payment the program never answered, before a new one is taken.
    static QString unansweredText(const VimPending &p);
    // An approval already booked on its receipt: a card line of its amount and card number
    // (the till stopped between the line and forgetting the approval).
    static bool alreadyBooked(const VimPending &p, const QVector<BonLinie> &lines);
    // What the clerk is told at start of a payment the last run left in doubt, its receipt
    // still open or not.
    static QStringList startUpLines(const VimPending &p, bool receiptOpen);

    // The position command for the program's window; sent unless it is the one sent last
    // (onlyWhenMoved) and saved as the "Left/Top position" keys.
    void sendFormPos(const QString &left, const QString &top, bool onlyWhenMoved = false);
    bool formPosMoved(const QString &left, const QString &top) const;

    void open();                  // "Åben terminal"
    void close();                 // "Luk terminal"
    bool login();
    void logout();
    void adminCommand(const QString &word, const QString &successText);
    void minimize();              // "Hide"
    void cancel();                // "Afbryd"
    void toggleOfflineMode();
    // The configuration file (the password masked) and the terminal information, as the two
    // memos show them.
    void showSettings();

    // What the clerk may start when no exchange runs.
    struct Allowed {
        bool admin = false, payment = false, refund = false, other = false, settings = false;
    };
    Allowed allowed() const;
    QString caption() const;   // the window's title

    enum class Variant { Online, Offline, Refund };
    // The button the automatic start presses: nullopt when none is allowed.
    std::optional<Variant> autoVariant(bool onlineAllowed, bool refundAllowed) const;
    // A payment, refund or offline payment of the amount text the window shows.
    void pay(Variant v, const QString &amountText);
    void clearPaymentResults();
    // A new showing of the window starts from no payment result.
    void beginShowing();

    void printReceipt();
    void saveReceiptFile();
    QString FindPaymentMethod(const QString &name, const QString &number, const QString &type) const;

private:
    void setResultRed(bool red);
    void message(const QString &text);
    void info(const QStringList &lines);
    bool waitForStatus(int timeoutMs, bool *timedOut);
    void rereadUntilJson();
    void printAndFile();
    bool answerInput();
    bool bookKeptApproval(const QString &receipt);
    bool refuseWhileInDoubt();
    void judgeAnswer(const QString &amountSent, const QString &receipt, bool online);
    void watchForLate();
    bool cancelExpired() const { return m_cancelled.isValid() && m_cancelled.elapsed() >= timing.cancelWaitMs; }

    AppContext &m_ctx;
    ReceiptStore *m_store;
    QString m_text[5];
    bool m_mayClose = true;
    QElapsedTimer m_cancelled;   // since "Afbryd" in the running exchange
    QString m_lastFormPos;
    QString m_lateWord;          // an administrative command whose answer is still to come
    int m_sentReceipt = 0;       // the receipt of the last payment command sent
    QFileSystemWatcher *m_lateWatch = nullptr;
    QTimer *m_cancelTimer = nullptr; // "Afbryd" after a payment command
};
