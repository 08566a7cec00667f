#pragma once
// The Point terminal for the run of the till, without widgets: owns the driver's two files,
// opens and closes the terminal, runs the administrative commands, keeps the Point log that
// the handler window shows and prints, and the mark a payment leaves at offset 162.
//   PointTerminal t;  t.view = &window;   // the window shows what the terminal tells
//   t.settings = [&] { return PointTerminal::ReadSettings(ctx); };  t.PointAaben = t.PointAabenFUnc() ... t.UdfoerKommando(cmd);
// The card payment (PointSale) builds on its files, its log and its printing.
#include "pointchannel.h"
#include "pointengine.h"
#include "pointfiles.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

struct AppContext;
class QElapsedTimer;

// One administrative command and what the terminal does with it.
struct PointAdminCommand {
    enum class Counter { Continues, StartsAtOne, None };
    enum class Success { ShowResult, ShowResultTaken, ReceiptFetch, Nothing };
    QByteArray command;
    QString resultFile; // empty for the clock commands
    QString tag;        // completes the "cannot prepare" message
    Counter counter;
    int pauseMs;
    Success success;
    QString waitText;   // fixed wait text (clock commands); empty = with the counter

    static const PointAdminCommand &TerminalRapport();
    static const PointAdminCommand &DllVersion();
    static const PointAdminCommand &NuvBeholdning();
    static const PointAdminCommand &SidsteBon();
    static const PointAdminCommand &LaasOp();
    static const PointAdminCommand &UrPBS();
    static const PointAdminCommand &UrPoint();
};

// "POINT" keys of the terminal: the folder and the bound of every wait.
QString PointFolderSetting(AppContext &ctx);
int PointVenteTidSetting(AppContext &ctx);
// Seconds without any change in the driver's files after which a card payment counts as lost
// ("POINT" "Driver stille sek").
int PointStilleGraenseSetting(AppContext &ctx);

// What the terminal shows the clerk while it works.
class PointTerminalView {
public:
    virtual ~PointTerminalView() = default;
    virtual void showWait(const QString &text) = 0;
    virtual void hideWait() = 0;
    virtual void message(const QString &text) = 0;
    // The explanation window of a driver's refusal or a time-out.
    virtual void explain(const QStringList &lines) = 0;
    // The log changed (lines added, replaced or cleared).
    virtual void logChanged() = 0;
    // A result is shown and may be printed.
    virtual void printable() = 0;
};

class PointTerminal {
public:
    PointTerminal() = default;
    PointTerminal(const PointTerminal &) = delete;
    PointTerminal &operator=(const PointTerminal &) = delete;
    ~PointTerminal() { m_files.close(); }

    PointTerminalView *view = nullptr;
    // The folder and the bound of the waits, read again at each check of the connection.
    struct Settings {
        QString folder;
        int venteTid = 45;
    };
    std::function<Settings()> settings;
    // Where a Point log printout goes (the receipt printer's "Point log").
    std::function<void(const QString &text)> printLog;

    QString Mappe, LogMappe, LogBonMappe;
    bool PointAaben = false;
    bool DriverSlukket = false;
    bool ViaFellesFil = false;
    bool KommMangler = false;  // the last check found no "KOMM2.P"
    int VenteTid = 45;          // seconds
    QString ResultatFilNavn = QStringLiteral("Sale.Res");
    int LastAnswer = Answer::None;
    bool LastAnswered = false; // the last exchange ended with an answer (no time-out, no cancel)
    int WaitCounter = 0;        // N of the wait text; keeps its value between commands
    bool cancel = false;        // "&Afbryd" during a command

    PointFiles &files() { return m_files; }
    PointChannel &channel() { return m_channel; }
    int timeoutMs() const { return VenteTid * 1000; }

    // Sets Mappe, LogMappe, LogBonMappe and VenteTid from the settings.
    static Settings ReadSettings(AppContext &ctx);
    void SetFolders();
    // Opens the driver's files: true when the terminal is open.
    bool PointAabenFUnc();
    bool Init();
    bool OpenConnection();
    bool CloseConnection();
    // F5 and F8 of the main window.
    void OpenTerminal();
    void CloseTerminal();
    bool UdfoerKommando(const PointAdminCommand &cmd);
    // One function of the handler window: the command; a clock function's refusal is explained
    // once more; an unlock the driver carried out clears the payment mark.
    bool runFunction(const PointAdminCommand &cmd);
    // The explanation of the last answer and the driver's extended field.
    QStringList explanation();
    void VisFejlForklaring();

    // The last payment request as KOMM2.P held it when the till started or before the terminal
    // was opened (an Init clears the answer field), while it is still marked outstanding.
    PointPending pendingPayment();
    void notePending();
    // The approved payment's line is committed: the mark at 162 goes.
    void BetalingBogfoert();
    bool locked() { return m_files.LaesKommPFil(Komm::PaymentFlag, 1) == "1"; }
    // While the terminal is marked locked: prints what the driver left of the payment and
    // clears the mark when all of it was read. False when the driver left nothing.
    bool printLeftFiles();

    // The Point log the window shows.
    const QStringList &log() const { return m_log; }
    QString logText() const { return m_log.join(QLatin1Char('\n')); }
    void setLog(const QStringList &lines);
    void clearLog();
    // Appends the lines of a result file; false when it cannot be read.
    bool LaesResultatFil(const QString &path);
    // Prints the log (its empty last line too) and tells the driver the result was taken.
    void printShown();
    // Prints a file the driver left in the folder, once per run; false when it cannot be read.
    bool appendAndPrint(const QString &file);

    void SkrivDKLog(qint64 bonNr, const QStringList &lines);
    void SkrivPointBonFil(qint64 bonNr, const QStringList &lines);

private:
    void message(const QString &text);
    void showWait(const QString &text);
    void hideWait();
    bool sendAndWaitPresent(const QByteArray &command, int pauseMs, const QElapsedTimer &started,
                            const QString &timeOutText, int *answer);
    void showResult(const QString &file);
    void receiptFetch(const PointAdminCommand &cmd);
    void deleteCleanupSetC();
    QString lockedResultFile();

    PointFiles m_files;
    PointChannel m_channel{m_files};
    std::optional<PointPending> m_pending;
    QSet<QString> m_printedFiles; // driver files printed in this run (name, size, time)
    QStringList m_log;
};
