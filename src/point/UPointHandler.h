#pragma once
// The Point terminal handler: owns the driver's two files for the run, opens and closes the
// terminal, runs the administrative commands, and is the administration window
// "Point terminal håndtering". The card payment dialog builds on its primitives:
//   h.WriteKommPFil(bytes, len, offset, fill), h.LaesKommPFil(offset, len), h.SvarAnkommet2(),
//   h.channel() for a command with a bounded wait, h.mmobon + h.btnUdskriv to print,
//   h.SkrivDKLog / h.SkrivPointBonFil, h.ResultatFilNavn, h.VenteTid.
#include "appcontext.h"
#include "pointchannel.h"
#include "pointengine.h"
#include "pointfiles.h"

#include <QDialog>
#include <array>
#include <optional>
#include <QSet>
#include <QElapsedTimer>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
class TfrmBonDirekte;
class TfrmVent;

// One administrative command and what the handler does with it.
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

// "POINT" keys of the handler: the folder and the bound of every wait.
QString PointFolderSetting(AppContext &ctx);
int PointVenteTidSetting(AppContext &ctx);
// Seconds without any change in the driver's files after which a card payment counts as lost
// ("POINT" "Driver stille sek").
int PointStilleGraenseSetting(AppContext &ctx);

class TfrmPointHandler2 : public QDialog {
    Q_OBJECT
public:
    // The four centred, bold lines of the terminal's display in box (the handler and the
    // payment dialog both mirror it), larger by the given points; returns the box's layout.
    static QVBoxLayout *makeDisplayLines(QGroupBox *box, std::array<QLabel **, 4> labels, int largerBy);

    TfrmPointHandler2(AppContext &ctx, TfrmBonDirekte *printout, QWidget *parent = nullptr);
    ~TfrmPointHandler2() override;

    // State
    QString Mappe, LogMappe, LogBonMappe;
    bool PointAaben = false;
    bool DriverSlukket = false;
    bool ViaFellesFil = false;
    bool KommMangler = false;  // the last check found no "KOMM2.P"
    int VenteTid = 45;          // seconds
    QString ResultatFilNavn = QStringLiteral("Sale.Res");
    int LastAnswer = Answer::None;

    // The last payment request as KOMM2.P held it when the till started or before the terminal
    // was opened (an Init clears the answer field), while it is still marked outstanding.
    PointPending pendingPayment();
    void notePending();
    // Prints a file the driver left in the folder, once per run; false when it cannot be read.
    bool appendAndPrint(const QString &file);
    // The till is stopping: the window closes now, or when its running command has ended.
    void closeWhenIdle();
    // The approved payment's line is committed: the mark at 162 goes.
    void BetalingBogfoert();
    bool LastAnswered = false; // the last exchange ended with an answer (no time-out, no cancel)
    int WaitCounter = 0;        // N of the wait text; keeps its value between commands

    // Primitives on the driver's files
    bool WriteKommPFil(const QByteArray &wStr, int wLen, int wPos, char lTegn = ' ')
    {
        return m_files.WriteKommPFil(wStr, wLen, wPos, lTegn);
    }
    QByteArray LaesKommPFil(int rPos, int rLen) { return m_files.LaesKommPFil(rPos, rLen); }
    QByteArray LaesDispPFil(int rPos, int rLen) { return m_files.LaesDispPFil(rPos, rLen); }
    bool EraseSingleFile(const QString &name) { return m_files.EraseSingleFile(name); }
    int SvarAnkommet2() { return m_files.SvarAnkommet2(); }
    bool TerminalLever() { return m_channel.TerminalLever(); }
    PointFiles &files() { return m_files; }
    PointChannel &channel() { return m_channel; }
    int timeoutMs() const { return VenteTid * 1000; }

    // Sets Mappe, LogMappe and LogBonMappe from the settings.
    void SetFolders();
    bool PointAabenFUnc();
    bool Init();
    bool OpenConnection();
    bool CloseConnection();
    bool LaesResultatFil(const QString &path);
    bool UdfoerKommando(const PointAdminCommand &cmd);
    void VisFejlForklaring();
    void SkrivDKLog(qint64 bonNr, const QStringList &lines);
    void SkrivPointBonFil(qint64 bonNr, const QStringList &lines);
    // Shows the wait window with a text (hidden by HideWait).
    void ShowWait(const QString &text);
    void HideWait();

    // The main window's buttons.
    void OpenTerminal(QWidget *from);
    void CloseTerminal(QWidget *from);
    void ShowHandling(QWidget *from);

    // Controls (member name = objectName)
    QGroupBox *grpDisplay;
    QLabel *lblDisp1, *lblDisp2, *lblDisp3, *lblDisp4;
    QPlainTextEdit *mmobon;
    QPushButton *btnTermRapport, *btnLastBon, *btnFunktion;
    QComboBox *cbFunktion;
    QPushButton *btnAfbryd, *btnUdskriv, *btnNulstil, *btnClose;
    QTimer *tiDisplay;

public slots:
    void reject() override;
    void btnUdskrivClick();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void message(const QString &text);
    // Sends the command and waits for the driver within what is left of the bound since
    // started; false (the wait window hidden, the clerk told) when it cannot be sent or no
    // answer comes.
    bool sendAndWaitPresent(const QByteArray &command, int pauseMs, const QElapsedTimer &started,
                            const QString &timeOutText, int *answer);
    void prepareWindow();
    void checkLocked();
    bool runFunction(const PointAdminCommand &cmd);
    void btnFunktionClick();
    void receiptFetch(const PointAdminCommand &cmd);
    void deleteCleanupSetC();
    void enableButtons();
    void showResult(const QString &file);
    void refreshDisplay();
    void setDisplay(const QStringList &lines);
    QString lockedResultFile();

    AppContext &m_ctx;
    TfrmBonDirekte *m_printout;
    PointFiles m_files;
    PointChannel m_channel{m_files};
    TfrmVent *m_ownVent = nullptr;
    bool m_cancel = false;
    std::optional<PointPending> m_pending;
    QSet<QString> m_printedFiles; // driver files printed in this run (name, size, time)
    bool m_busy = false;
    bool m_closeWhenIdle = false;
};
