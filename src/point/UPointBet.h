#pragma once
// The card payment on the Point terminal, "Afventer Point Terminal". The sale screen creates
// one per payment:
//   TfrmPointBet dlg(ctx, handler, parent);
//   dlg.OvfBelob = *Money::fromKroner(249.50); dlg.lTimeOut = 90; dlg.BonNr = 1234;
//   dlg.exec();
//   PointOutcome o = dlg.outcome();   // approved exactly when DKOK and EkspFuldfort == 0
// The payment itself is PointSale: "Overfør til Terminal [&T]" starts it, and the window shows
// its lamps, status and the terminal's display, and asks the clerk the terminal's questions.
#include "pointsale.h"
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

class TfrmPointBet : public QDialog, private PointSaleView {
    Q_OBJECT
public:
    TfrmPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent = nullptr);
    ~TfrmPointBet() override;

private:
    AppContext &m_ctx;
    TfrmPointHandler2 &m_h;
    PointSale m_sale;

public:
    // Set by the caller (the payment's own fields under their old names).
    Money &OvfBelob = m_sale.OvfBelob;
    int &lTimeOut = m_sale.lTimeOut;
    int &BonNr = m_sale.BonNr;
    bool &IsDeveloperPC = m_sale.IsDeveloperPC;
    int &LaesPauseMs = m_sale.LaesPauseMs;
    int &StilleGraenseMs = m_sale.StilleGraenseMs;
    // The signature question's time-out.
    int SignaturTimeOut = PointPayment::SignatureTimeOutMs;

    // The outcome.
    bool &DKOK = m_sale.DKOK;
    int &EkspFuldfort = m_sale.EkspFuldfort;
    bool &DKAfbrudt = m_sale.DKAfbrudt;
    bool &DKAfvist = m_sale.DKAfvist;
    QString &FejlTekst = m_sale.FejlTekst;
    QString &KreditKortNr = m_sale.KreditKortNr;
    QString &KreditkortNrType = m_sale.KreditkortNrType;
    QString &OpdBetVej = m_sale.OpdBetVej;
    PointOutcome outcome() const;
    // A payment request is out and its answer loop runs.
    static bool Running();
    const PointEngine &engine() const { return m_sale.engine(); }
    PointSale &sale() { return m_sale; }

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

public slots:
    void reject() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // PointSaleView
    void status(const QString &line) override;
    void lamp(PointLamp which, const char *colour) override;
    void message(const QString &text) override;
    void receiptShown(const QStringList &lines, bool noLines) override;
    bool askSignature() override;
    void tellUnfinished(PointRecovery::When when, bool receiptPrinted) override;
    void cancelAllowed(bool allowed) override;
    void developerNumber(const QString &text) override;
    void step(PointSaleStep s) override;

    void FormShow();
    void btnOverforClick();
    void btnAfbrydClick();
    void btnPINClick();
    void cbOfflineClick();
    void forceSignature();
    void answerLoop();
    void tiDisplayTimer();
    void tiSekundTimer();
    void tiMenuTimer();
    void forcedAbort();
    void setLamp(QLabel *lamp, const char *colour);
    void showTerminalInfo(const QStringList &lines);
    bool signatureMode() const;

    bool m_mayClose = false;
    bool m_withheld = false;
    int m_refreshCount = 0;
};

class ReceiptStore;

// At the start: a payment the terminal approved and the till never booked (it stopped between
// the answer and the commit) is booked once on its receipt in progress, and the mark goes.
bool PointBookApprovedAtStart(TfrmPointHandler2 &h, ReceiptStore &store, QWidget *parent);

// The sale screen's hook: one payment on the handler's terminal, its outcome.
// A payment left outstanding on this receipt is settled first: an approval the till never booked
// is returned as approved without charging the card again (cardLineBooked tells whether the
// receipt already holds a card line of that amount).
PointOutcome RunPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent, Money OvfBelob, int lTimeOut,
                         int BonNr, bool isDeveloperPC, const std::function<bool(Money)> &cardLineBooked = {});
