#pragma once
// The payment method dialog, in its payment (PaymentType 16) and change (20) roles.
// Each method button writes one line through the receipt store and closes the dialog.
#include <QDialog>
#include <array>
#include <functional>
#include <optional>

struct AppContext;
struct SalesSettings;
class ReceiptStore;
class QLabel;
class QPushButton;
class QWidget;

// What the dialog needs from the sale screen and the entry dialogs. The sale screen fills these
// once when it creates the dialog; empty hooks behave as stated.
struct BetvejHooks {
    std::function<double()> Modtaget;                 // edtModtaget of the sale screen (empty: 0)
    std::function<double()> RestModtaget;             // RestModtaget of the sale screen (empty: Modtaget)
    std::function<void()> TilbageTilSalg;             // sets the sale screen's ReturFraReturVej
    std::function<void()> EkspeditionstypeSkiftet;    // sale screen redraws the sale type (VAT button)
    std::function<void(const QString &)> VisDebitor;  // sale screen's debcap
    // "Terminal [&T]" is offered: Point terminal open, or VIM terminal connected (empty: none).
    std::function<bool()> TerminalTilgaengelig;
    // TfrmGetVariants of the given type with the pre-filled text: the entered text, or nullopt
    // for "&Fortryd". Empty: the dialog is made here.
    std::function<std::optional<QString>(int variantsType, const QString &prefill)> HentVariant;
};

class TfrmBetvej : public QDialog {
    Q_OBJECT
public:
    TfrmBetvej(AppContext &ctx, ReceiptStore &store, QWidget *parent = nullptr);
    ~TfrmBetvej() override;

    BetvejHooks hooks;

    int PaymentType = 16;      // 16 payment, 20 change; set by the caller
    bool DoDKTrans = false;    // "Terminal [&T]" was chosen
    int BetvejValg = 0;        // 0 nothing chosen, 1 a method chosen, 3 back to the sale
    bool BlivIBetvej = false;  // refuse the next close once
    bool BetvejAfbrudt = false;

    // Controls (member name = objectName).
    QPushButton *btnCancel;
    QWidget *pnlretur;
    QLabel *labRetur;
    QLabel *lblValTekst;
    QLabel *lblValBelob;
    QLabel *lblAfrundBelob;
    QPushButton *btnKontant;
    QPushButton *btnTilgodeseddel;
    QPushButton *btnGavekort;
    QPushButton *btnCheck;
    QPushButton *btnDebitor;
    QPushButton *btnDankort;
    QPushButton *btnTerminal;
    QPushButton *btnAltValuta;
    QPushButton *btnAltValuta1;
    QPushButton *btnAltValuta2;
    QPushButton *btnAltValuta3;
    QPushButton *btnMomsEksp;
    QPushButton *btnBack;

    // Payment role: caption "Valg af Betalingsvej", change panel hidden, PaymentType 16.
    void VisSomBetaling();
    // Change role: caption "Valg af Returvej", change panel with the change (and in the
    // alternative currency when it is in use, with the rounded change), PaymentType 20.
    void VisSomRetur(double retur);
    // Shows the change rounded to quarters in lblAfrundBelob.
    void VisAfrundet(double beloeb);

    // The change rounded to quarters, "#,#0.00"; "?.???,??" when it is not a number.
    static QString Afrundet(double beloeb);
    static QString Afrundet(const QString &beloebTekst);
    // Captions of btnAltValuta, btnAltValuta1..3; empty for a currency not in use (button hidden).
    static std::array<QString, 4> ValutaKnapTekster(const SalesSettings &s);

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

public slots:
    void reject() override;

private:
    void btnKontantClick();
    void btnTilgodeseddelClick();
    void btnGavekortClick();
    // Voucher and gift card: asks for the number (variant type), writes prefix + number.
    void numberedPayment(int variantType, const QString &prefix, bool &usedFlag);
    void btnCheckClick();
    void btnDebitorClick();
    void btnDankortClick();
    void btnTerminalClick();
    void btnAltValutaClick(int index);
    void btnMomsEkspClick();
    void btnBackClick();
    void btnCancelClick();
    // FormCloseQuery, then done(result) unless refused.
    void luk(int result);
    bool formCloseQuery();
    double beloeb(bool *ok) const;  // A in the payment role, C in the change role
    std::optional<QString> variant(int type, const QString &prefill);
    void skriv(const QString &betvej, double beloeb);
    void visMomsKnap();

    AppContext &m_ctx;
    ReceiptStore &m_store;
};
