#pragma once
// The administration window of the Point terminal, "Point terminal håndtering". The terminal
// itself (its files, the commands, the log and the payment mark) is PointTerminal; the window
// shows its display, its log and its waits, and forwards the clerk's keys. The card payment
// builds on h.terminal(); the old names stay as forwards:
//   h.WriteKommPFil(bytes, len, offset, fill), h.LaesKommPFil(offset, len), h.SvarAnkommet2(),
//   h.channel() for a command with a bounded wait, h.ResultatFilNavn, h.VenteTid.
#include "appcontext.h"
#include "pointterminal.h"

#include <QDialog>
#include <array>

class QColor;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
class TfrmBonDirekte;
class TfrmVent;

class TfrmPointHandler2 : public QDialog, private PointTerminalView {
    Q_OBJECT
public:
    // The four centred, bold lines of the terminal's display in box (the handler and the
    // payment dialog both mirror it), larger by the given points; returns the box's layout.
    static QVBoxLayout *makeDisplayLines(QGroupBox *box, std::array<QLabel **, 4> labels, int largerBy);
    // The display's lines in those labels; "KVITTERING UDSKRIVES" in the fourth shows in red.
    static void showDisplay(std::array<QLabel *, 4> labels, const QStringList &lines, const QColor &normal);

    TfrmPointHandler2(AppContext &ctx, TfrmBonDirekte *printout, QWidget *parent = nullptr);
    ~TfrmPointHandler2() override;

    PointTerminal &terminal() { return m_term; }

private:
    AppContext &m_ctx;
    TfrmBonDirekte *m_printout;
    PointTerminal m_term;

public:
    // The terminal's state under its old names.
    QString &Mappe = m_term.Mappe;
    QString &LogMappe = m_term.LogMappe;
    QString &LogBonMappe = m_term.LogBonMappe;
    bool &PointAaben = m_term.PointAaben;
    bool &DriverSlukket = m_term.DriverSlukket;
    bool &ViaFellesFil = m_term.ViaFellesFil;
    bool &KommMangler = m_term.KommMangler;
    int &VenteTid = m_term.VenteTid;
    QString &ResultatFilNavn = m_term.ResultatFilNavn;
    int &LastAnswer = m_term.LastAnswer;
    bool &LastAnswered = m_term.LastAnswered;
    int &WaitCounter = m_term.WaitCounter;

    PointPending pendingPayment() { return m_term.pendingPayment(); }
    void notePending() { m_term.notePending(); }
    bool appendAndPrint(const QString &file) { return m_term.appendAndPrint(file); }
    // The till is stopping: the window closes now, or when its running command has ended.
    void closeWhenIdle();
    void BetalingBogfoert() { m_term.BetalingBogfoert(); }

    bool WriteKommPFil(const QByteArray &wStr, int wLen, int wPos, char lTegn = ' ')
    {
        return m_term.files().WriteKommPFil(wStr, wLen, wPos, lTegn);
    }
    QByteArray LaesKommPFil(int rPos, int rLen) { return m_term.files().LaesKommPFil(rPos, rLen); }
    QByteArray LaesDispPFil(int rPos, int rLen) { return m_term.files().LaesDispPFil(rPos, rLen); }
    bool EraseSingleFile(const QString &name) { return m_term.files().EraseSingleFile(name); }
    int SvarAnkommet2() { return m_term.files().SvarAnkommet2(); }
    bool TerminalLever() { return m_term.channel().TerminalLever(); }
    PointFiles &files() { return m_term.files(); }
    PointChannel &channel() { return m_term.channel(); }
    int timeoutMs() const { return m_term.timeoutMs(); }

    void SetFolders() { m_term.SetFolders(); }
    bool PointAabenFUnc() { return m_term.PointAabenFUnc(); }
    bool Init() { return m_term.Init(); }
    bool OpenConnection() { return m_term.OpenConnection(); }
    bool CloseConnection() { return m_term.CloseConnection(); }
    bool LaesResultatFil(const QString &path) { return m_term.LaesResultatFil(path); }
    bool UdfoerKommando(const PointAdminCommand &cmd) { return m_term.UdfoerKommando(cmd); }
    void VisFejlForklaring() { m_term.VisFejlForklaring(); }
    void SkrivDKLog(qint64 bonNr, const QStringList &lines) { m_term.SkrivDKLog(bonNr, lines); }
    void SkrivPointBonFil(qint64 bonNr, const QStringList &lines) { m_term.SkrivPointBonFil(bonNr, lines); }
    // Shows the wait window with a text (hidden by HideWait).
    void ShowWait(const QString &text) { showWait(text); }
    void HideWait() { hideWait(); }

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
    void btnUdskrivClick() { m_term.printShown(); }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // PointTerminalView
    void showWait(const QString &text) override;
    void hideWait() override;
    void message(const QString &text) override;
    void explain(const QStringList &lines) override;
    void logChanged() override;
    void printable() override;

    void prepareWindow();
    void checkLocked();
    bool runFunction(const PointAdminCommand &cmd);
    void btnFunktionClick();
    void enableButtons();
    void refreshDisplay();
    void setDisplay(const QStringList &lines);

    TfrmVent *m_ownVent = nullptr;
    bool m_busy = false;
    bool m_closeWhenIdle = false;
};
