#pragma once
// The sale window: one opening records exactly one sale, registered or cancelled.
// The main window sets ctx.clerk (EkspNr, EkspNavn, SalgAktiv) and runs exec().
#include <QDialog>
#include <functional>
#include <memory>

struct AppContext;
class ReceiptStore;
class TsfrmSalg;
class NumberEdit;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class TfrmBetvej;
class TfrmBonDirekte;
class TfrmGetVariants;
class TfrmExtraBontext;
struct UafsluttetBon;

// What a Point terminal payment (TfrmPointBet) reports back.
struct PointOutcome {
    bool DKOK = false;
    bool DKAfbrudt = false;
    bool DKAfvist = false;
    int EkspFuldfort = 0;
    double OvfBelob = 0;
    QString KreditKortNr;
    QString KreditkortNrType;
    QString FejlTekst;
    QString OpdBetVej;        // the card identification source of the payment line
    bool Ukendt = false;      // the card may have been charged; the clerk has been told so
};

// What a VIM terminal payment reports back.
struct VimOutcome {
    bool DDB_PaymentDoneOK = false;
    double trAmount = 0;
    QString DDB_CardnameUsed;
    QString DDB_CardNumber;
    QString DDB_CardUsed;
};

// The places where the card terminals and the control unit plug in. Empty hooks mean
// "not configured": no terminal, and no CleanCash check beyond AppContext::CleanCashActive().
struct SaleHooks {
    std::function<bool()> PointAaben;                                    // Point terminal open
    std::function<PointOutcome(double OvfBelob, int lTimeOut, int BonNr)> RunPointBet;
    // After the approved card payment's line is committed: the terminal's mark may go.
    std::function<void()> PointBetalingBogfoert;
    std::function<bool()> VimTerminalConnected;                          // DDB_TerminalConnected
    std::function<VimOutcome(double trAmount, int trReceiptNumber)> RunVim;
    std::function<void(int trReceiptNumber)> VimBooked;                  // its card line is committed
    std::function<void()> TjekCleanCash;                                 // sets ctx.CC_Ready
    // The gift card sale types (saleType: an Ekspeditionstype); while empty the "Gavekort"
    // entries stay unavailable.
    std::function<void(TsfrmSalg &, int saleType)> StartGavekortSalg;
    // The card number check of a Kolvani electronic gift card sale, when the item text is left
    // and again when the line is added; false: refused (the hook has said why).
    std::function<bool(TsfrmSalg &)> KolvaniGavekortTjek;
    // After a finished electronic gift card issue, before the screen closes.
    std::function<void(TsfrmSalg &)> GavekortPaamindelse;
};

class TsfrmSalg : public QDialog {
    Q_OBJECT
public:
    TsfrmSalg(AppContext &ctx, ReceiptStore &store, QWidget *parent = nullptr);
    ~TsfrmSalg() override;

    SaleHooks hooks;

    // The long-lived dialogs of the run; the screen makes its own where none is given.
    TfrmBetvej *Betvej = nullptr;
    TfrmBonDirekte *BonDirekte = nullptr;
    TfrmGetVariants *GetVariants = nullptr;
    TfrmExtraBontext *ExtraBontext = nullptr;

    // Controls (member name = objectName).
    QLabel *lblbonnr;
    QLabel *lbleksptyp2;
    QTableWidget *GrBonDetail;     // columns: Varetekst, Antal, Pris, (ID), (kind "1" item / "0" payment)
    QPlainTextEdit *Memo1;
    QLabel *lbltotal;
    QLineEdit *edtVarenr;
    QLineEdit *edVaretekst;
    NumberEdit *edtKostPris;
    NumberEdit *edtStkPris;
    QLineEdit *edtAntal;
    QLabel *debcap;
    QLabel *eksplabel;
    NumberEdit *edtBelob;
    NumberEdit *edtModtaget;
    NumberEdit *edtTilbage;
    QLabel *lblValuta, *lblValBelob, *lblValModtaget, *lblValuta2, *lblValTilbage;
    QPlainTextEdit *mmoPointInfo;
    QPushButton *btnAnnulerEksp;
    QTimer *CloseTimer;

    QMenu *mnuDiverse;             // "&Diverse"
    QAction *actSletLinie, *actRetLinie, *actEkstraBontext, *actMomsfri, *actDebitor,
        *actPengeskuffe, *actAfslut;
    QMenu *mnuGavekort;            // "Gavekort"
    QAction *actUdstedEGV, *actOverfoerEGV, *actUdstedKolvaniEGV, *actUdstedAlmGavekort;

    // Form fields shared with the payment dialog.
    bool ReturFraReturVej = false;
    double RestModtaget = 0;
    double SumAntal = 0;
    double SumPris = 0;
    double BetaltIalt = 0;
    bool IndtastningAfbrudt = false;
    bool LinieGodkendt = false;

    // Routines of the screen.
    void RydIndtastning();
    void TilfoejLinie();
    void OpdaterBon(int mode);      // 1 after line changes, 2 after payments
    bool BekraeftAnnullering();
    void KortBetaling();
    // Shows the sale type of the store in lbleksptyp2 (black for normal, red otherwise) and
    // the VAT-free check mark; the payment dialog's VAT button calls it after toggling.
    void VisEkspeditionstype();
    // Shows the debtor number in debcap.
    void VisDebitor(const QString &debitorNr);
    // The amount in edtModtaget.
    double Modtaget() const;
    // The menu actions.
    void SletLinie();
    void RetLinie();
    void EkstraBontekst();
    void MomsfriSkift();
    void AngivDebitor();
    // FormCloseQuery: true when the screen may close (nothing started, or cancelled).
    bool FormCloseQuery();
    // The next opening goes on with `bon`, a receipt a till that died left in the work
    // tables: same number, clerk, lines and payments.
    void GenoptagVedAabning(const UafsluttetBon &bon);

    // "EGV Betaling", "EGV Overførsel", "Elektronisk gavekortsbetaling".
    static bool ErGavekortVarenr(const QString &varenr);
    // Card number without spaces, every character after the fourth as "X".
    static QString MaskerKortnummer(const QString &kreditKortNr);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TfrmBetvej &betvej();
    TfrmBonDirekte &bonDirekte();
    TfrmGetVariants &getVariants();
    bool spoerg(const QString &tekst);
    void infoOK(const QString &linie1, const QString &linie2);
    bool pointAaben() const;
    bool vimForbundet() const;
    void FormShow();
    QList<QWidget *> entryFields() const;
    void VisMenuer();
    bool gavekortType() const;
    bool feltHaendelse(QObject *o, QEvent *e);
    void naesteFelt(QWidget *fra);
    void edtVarenrEnter();
    void edVaretekstEnter();
    void edVaretekstExit();
    void prisExit(NumberEdit *felt);
    void flytTilbage(QWidget *felt);
    void edtStkPrisEnter();
    void edtModtagetEnter();
    void visTilbageUnderIndtastning();
    void AfslutSalg();
    void registrer();
    void udskriv(int udskrivType);
    QString valgtRaekke(int kolonne) const;

    struct Impl;
    std::unique_ptr<Impl> d;
    AppContext &m_ctx;
    ReceiptStore &m_store;
};
