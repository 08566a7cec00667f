#pragma once
// The payment method dialog, in its payment (PaymentType 16) and change (20) roles. It shows
// the state of its PaymentEngine, asks the questions a method needs and forwards the keys.
#include "paymentengine.h"

#include <QDialog>
#include <array>
#include <optional>

struct AppContext;
struct SalesSettings;
class ReceiptStore;
class QLabel;
class QPushButton;
class QWidget;

class TfrmBetvej : public QDialog, private PaymentQuestions {
    Q_OBJECT
public:
    TfrmBetvej(AppContext &ctx, ReceiptStore &store, QWidget *parent = nullptr);
    ~TfrmBetvej() override;

    PaymentEngine engine;

    // The engine's own; kept here under the names the sale screen reads.
    BetvejHooks &hooks;
    int &PaymentType;      // 16 payment, 20 change; set by the caller
    bool &DoDKTrans;       // "Terminal [&T]" was chosen
    int &BetvejValg;       // 0 nothing chosen, 1 a method chosen, 3 back to the sale
    bool &BlivIBetvej;     // refuse the next close once
    bool &BetvejAfbrudt;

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
    void VisSomRetur(Money retur);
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

public slots:
    void reject() override;

private:
    // The questions of the methods, asked in the sub-dialogs.
    std::optional<QString> nummer(int variantsType, const QString &prefill) override;
    std::optional<ValutaSvar> valuta(const ValutaTilbud &tilbud) override;
    bool returValuta(const ReturValutaTilbud &tilbud) override;

    // Shows the method's message, then closes unless the close is refused.
    void udfoer(const PaymentEngine::Udfald &u);
    void btnMomsEkspClick();
    void visMomsKnap();
};
