#pragma once
// The card payment on the Point terminal, "Afventer Point Terminal". The sale screen creates
// one per payment:
//   TfrmPointBet dlg(ctx, handler, parent);
//   dlg.OvfBelob = 249.50; dlg.lTimeOut = 90; dlg.BonNr = 1234;
//   dlg.exec();
//   PointOutcome o = dlg.outcome();   // approved exactly when DKOK and EkspFuldfort == 0
// "Overfør til Terminal [&T]" writes the request into KOMM2.P and runs the answer loop; the
// terminal's questions, menus and signature check are answered while it waits.
#include "pointengine.h"
#include "pointpayment.h"
#include "pointrecovery.h"
#include "ufrmSalg.h"

#include <QDialog>
#include <QStringList>

struct AppContext;
class TfrmPointHandler2;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmPointBet : public QDialog {
    Q_OBJECT
public:
    TfrmPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent = nullptr);
    ~TfrmPointBet() override;

    // Set by the caller.
    double OvfBelob = 0;
    int lTimeOut = 180;
    int BonNr = 0;
    bool IsDeveloperPC = false;
    // Pause before each attempt to read a receipt file, and the signature question's time-out.
    int LaesPauseMs = 250;
    int SignaturTimeOut = PointPayment::SignatureTimeOutMs;
    // A driver that changes nothing in its files for this long during a payment has died or
    // hangs: the payment ends as unknown ("POINT" "Driver stille sek").
    int StilleGraenseMs = 180000;

    // The outcome.
    bool DKOK = false;
    int EkspFuldfort = 0; // 0 approved, 1 not sent or cancelled, 255 declined or not approved
    bool DKAfbrudt = false;
    bool DKAfvist = false;
    QString FejlTekst;
    QString KreditKortNr;
    QString KreditkortNrType;
    QString OpdBetVej;
    PointOutcome outcome() const;
    // A payment request is out and its answer loop runs.
    static bool Running();
    const PointEngine &engine() const { return m_engine; }

    // The payment request (true when every field and the command were written).
    bool StartOverfoersel();
    enum class Hent { Normal, AbortFirst, AbortSecond };
    void HentBon(Hent variant = Hent::Normal);
    void TolkKortData(const QString &cardData);

    // Controls (member name = objectName).
    QGroupBox *grpBelob;
    QLineEdit *edBelob;
    QLabel *lblBelob;
    QPushButton *btnOverfor;
    QPushButton *btnPIN;
    QCheckBox *cbOffline;
    QPushButton *btnAfbryd;
    QPushButton *btnOK;
    QGroupBox *GroupBox3;
    QLabel *lblDisp1, *lblDisp2, *lblDisp3, *lblDisp4;
    QProgressBar *pBar;
    QPlainTextEdit *mmoStatus;
    QPlainTextEdit *mmoBon;
    QLabel *VisBelobSendt, *VisGodkendt, *SignBon, *VisESletAlt, *VisFuldfort;
    QTimer *tiDisplay, *tiSekund, *tiMenu, *timervent, *tiAutoLuk;

    // The receipt lines fetched during this payment and not yet printed.
    QStringList collectedLines;

public slots:
    void reject() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void btnOverforClick();
    void btnAfbrydClick();
    void btnPINClick();
    void cbOfflineClick();
    void forceSignature();
    void answerLoop(double x);
    void fetchAndPrint();
    bool signatureCheck();
    void tiDisplayTimer();
    void tiSekundTimer();
    void tiMenuTimer();
    void forcedAbort();
    void abortPayment(PointRecovery::When when);
    void endNotApproved(const QString &statusText);
    void endOnDriverError(int answer);
    bool driverGone();
    void status(const QString &line);
    void setLamp(QLabel *lamp, const char *colour);
    void message(const QString &text);
    void showTerminalInfo(const QStringList &lines);
    bool signatureMode() const;
    QString resultPath(const QString &name) const;
    bool readResultFile(const QString &path, QStringList *lines) const;

    void endUnknown(PointRecovery::When when);

    AppContext &m_ctx;
    TfrmPointHandler2 &m_h;
    PointEngine m_engine;
    bool m_mayClose = false;
    bool m_slowPoll = false;
    bool m_transferRunning = false;
    bool m_forcedAbort = false;
    bool m_keepLocked = false; // the payment ended, but what the terminal did is not known
    bool m_customerApproved = false;
    int m_refreshCount = 0;
    int m_qCount = 0;
    int m_receiptsFetched = 0;
    bool m_cardSeen = false;
    bool m_withheld = false;
    bool m_lastFetchRead = false;
    double m_x = 0;
};

class ReceiptStore;
// The receipt already holds a card-terminal payment line of this amount (a refund: negative).
bool PointKortlinieBogfoert(ReceiptStore &store, int bonNr, double amount);

// At the start: a payment the terminal approved and the till never booked (it stopped between
// the answer and the commit) is booked once on its receipt in progress, and the mark goes.
bool PointBookApprovedAtStart(TfrmPointHandler2 &h, ReceiptStore &store, QWidget *parent);

// The sale screen's hook: one payment on the handler's terminal, its outcome.
// A payment left outstanding on this receipt is settled first: an approval the till never booked
// is returned as approved without charging the card again (cardLineBooked tells whether the
// receipt already holds a card line of that amount).
PointOutcome RunPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent, double OvfBelob, int lTimeOut,
                         int BonNr, bool isDeveloperPC, const std::function<bool(double)> &cardLineBooked = {});
