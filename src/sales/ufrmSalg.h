#pragma once
// The sale window: one opening records exactly one sale, registered or cancelled.
// The main window sets ctx.clerk (EkspNr, EkspNavn, SalgAktiv) and runs exec().
#include "saleengine.h"
#include "ufrmSalgForm.h"

#include <QDialog>
#include <functional>
#include <memory>

struct AppContext;
class ReceiptStore;
class TsfrmSalg;
class SalgDialoger;
class TfrmBetvej;
class TfrmBonDirekte;
class TfrmGetVariants;
class TfrmExtraBontext;
struct UafsluttetBon;

// The controls (member name = objectName) are the form's, built by SalgForm::setupUi.
class TsfrmSalg : public QDialog, public SalgForm {
    Q_OBJECT
    std::unique_ptr<SaleEngine> m_engine; // first: the fields below refer into them
    std::unique_ptr<SalgDialoger> m_dialoger;

public:
    TsfrmSalg(AppContext &ctx, ReceiptStore &store, QWidget *parent = nullptr);
    ~TsfrmSalg() override;

    SaleHooks hooks;
    SaleEngine &engine() const { return *m_engine; }

    // The long-lived dialogs of the run; the screen makes its own where none is given.
    TfrmBetvej *&Betvej;
    TfrmBonDirekte *&BonDirekte;
    TfrmGetVariants *&GetVariants;
    TfrmExtraBontext *&ExtraBontext;

    // Form fields shared with the payment dialog: the engine's.
    bool &ReturFraReturVej;
    Money &RestModtaget;
    double &SumAntal;
    Money &SumPris;
    Money &BetaltIalt;
    bool &IndtastningAfbrudt;
    bool &LinieGodkendt;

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
    static bool ErGavekortVarenr(const QString &varenr) { return SaleEngine::ErGavekortVarenr(varenr); }
    // Card number without spaces, every character after the fourth as "X".
    static QString MaskerKortnummer(const QString &nr) { return SaleEngine::MaskerKortnummer(nr); }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TfrmBetvej &betvej();
    void FormShow();
    QList<QWidget *> entryFields() const;
    void VisMenuer();
    bool feltHaendelse(QObject *o, QEvent *e);
    void naesteFelt(QWidget *fra);
    void edtVarenrEnter();
    void edVaretekstEnter();
    void edVaretekstExit();
    void prisExit(NumberEdit *felt);
    void flytTilbage(QWidget *felt);
    void edtModtagetEnter();
    void visTilbageUnderIndtastning();
    QLineEdit *feltEdit(SaleFelt f) const;
    SaleFelt feltAf(QObject *o) const;
    void visFelt(SaleFelt f, bool marker);
    void tilModtaget(Qt::FocusReason grund);
    void udskriv(int udskrivType);
    void rydLinie();

    struct Impl;
    std::unique_ptr<Impl> d;
    AppContext &m_ctx;
    ReceiptStore &m_store;
};
