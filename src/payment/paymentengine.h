#pragma once
// The rules of the payment method dialog, without widgets: which methods the clerk may use in
// the payment (16) and change (20) roles, the amount each method books, the quarter rounding of
// the change, the alternative currencies, numbered payments and debtor sales, and the booking
// of each line through the receipt store. The dialog shows this state and forwards the keys;
// the questions the dialog asks on the way (a number, a currency amount) come through
// PaymentQuestions.
#include "money.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

struct AppContext;
struct SalesSettings;
class ReceiptStore;

// What the dialog needs from the sale screen and the entry dialogs. The sale screen fills these
// once when it creates the dialog; empty hooks behave as stated.
struct BetvejHooks {
    std::function<Money()> Modtaget;                  // edtModtaget of the sale screen (empty: 0)
    std::function<Money()> RestModtaget;              // RestModtaget of the sale screen (empty: Modtaget)
    std::function<void()> TilbageTilSalg;             // sets the sale screen's ReturFraReturVej
    std::function<void()> EkspeditionstypeSkiftet;    // sale screen redraws the sale type (VAT button)
    std::function<void(const QString &)> VisDebitor;  // sale screen's debcap
    // "Terminal [&T]" is offered: Point terminal open, or VIM terminal connected (empty: none).
    std::function<bool()> TerminalTilgaengelig;
    // TfrmGetVariants of the given type with the pre-filled text: the entered text, or nullopt
    // for "&Fortryd". Empty: the dialog is made here.
    std::function<std::optional<QString>(int variantsType, const QString &prefill)> HentVariant;
};

// A payment in an alternative currency, as offered to the clerk.
struct ValutaTilbud {
    QString navn;
    Money iValuta;  // what is owed, in the currency
    Money iKroner;  // what is owed, in kroner
    double kurs = 0;
};
// The clerk's answer: the amount received in the currency, and whether it was changed.
struct ValutaSvar {
    Money modtaget;
    bool aendret = false;
};
// Change offered in an alternative currency: both amounts negative, as money going out.
struct ReturValutaTilbud {
    QString navn;
    Money iValuta;
    Money iKroner;
};

// The questions a method may need answered before it books; the dialog asks them.
class PaymentQuestions {
public:
    virtual ~PaymentQuestions() = default;
    // TfrmGetVariants: the entered text, or nullopt for "&Fortryd".
    virtual std::optional<QString> nummer(int variantsType, const QString &prefill) = 0;
    // The currency dialog: nullopt when the clerk went back without a payment.
    virtual std::optional<ValutaSvar> valuta(const ValutaTilbud &tilbud) = 0;
    // The return-currency question: true for "&Ok".
    virtual bool returValuta(const ReturValutaTilbud &tilbud) = 0;
};

class PaymentEngine {
public:
    PaymentEngine(AppContext &ctx, ReceiptStore &store);

    BetvejHooks hooks;

    int PaymentType = 16;      // 16 payment, 20 change
    bool DoDKTrans = false;    // "Terminal [&T]" was chosen
    int BetvejValg = 0;        // 0 nothing chosen, 1 a method chosen, 3 back to the sale
    bool BlivIBetvej = false;  // refuse the next close once
    bool BetvejAfbrudt = false;

    // What the dialog does after a method: close with `result` (if the close is not refused),
    // or stay open; `besked`, when set, is shown first.
    struct Udfald {
        bool luk = false;
        int result = 1;
        QString besked;
    };

    // The methods. Each returns what the dialog does next.
    Udfald kontant();
    Udfald tilgodeseddel(PaymentQuestions &q);
    Udfald gavekort(PaymentQuestions &q);
    Udfald check();
    Udfald debitor(PaymentQuestions &q);
    Udfald kortType(PaymentQuestions &q);
    Udfald terminal();
    // index 0 the settings row's currency, 1..3 the alternative currencies 1 to 3.
    Udfald altValuta(int index, PaymentQuestions &q);
    Udfald tilbage();
    Udfald annuller();
    // Toggles the VAT-free sale; the dialog stays open (and tells the sale screen).
    void skiftMoms();

    // Payment role (amount: the sale screen's received field).
    void somBetaling();
    // Change role with the change to pay back; nullopt when it is no amount.
    void somRetur(std::optional<Money> retur);
    // Every time the dialog is shown.
    void aabn();
    // FormCloseQuery: false refuses this close once.
    bool maaLukke();

    bool betalingsrolle() const;
    bool momsfri() const;
    bool terminalSynlig() const;
    bool terminalAktiv() const;
    bool kortTypeSynlig() const;
    // Captions of the four currency buttons; empty for a currency not in use.
    std::array<QString, 4> valutaKnapTekster() const;

    // The change panel: the change, its currency name and amount, and the rounded change
    // (the last three empty unless the settings row's currency is in use).
    QString returTekst() const;
    QString returValutaNavn() const;
    QString returValutaBeloeb() const;
    QString returAfrundet() const;

    // The change rounded to quarters, "#,#0.00"; "?.???,??" when it is no amount. Only
    // shown: the change line carries the exact change.
    static QString afrundet(std::optional<Money> beloeb);
    static std::array<QString, 4> valutaKnapTekster(const SalesSettings &s);

private:
    // A in the payment role, C in the change role; nullopt when it is no amount.
    std::optional<Money> beloeb() const;
    QString ugyldigtBeloeb() const;
    Udfald nummereret(PaymentQuestions &q, int variantType, const QString &prefix, bool &brugt);
    Udfald betalValuta(int index, PaymentQuestions &q);
    Udfald returValuta(int index, PaymentQuestions &q);
    // Books one line with the method's text, or returns the error the store gave.
    std::optional<QString> bogfoer(const QString &betvej, Money beloeb);
    std::optional<QString> saetDebitor(const QString &nr);
    Udfald valgt(int result = 1);

    AppContext &m_ctx;
    ReceiptStore &m_store;
    std::optional<Money> m_retur;
    QString m_returTekst;
};
