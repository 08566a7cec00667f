#pragma once
// The sale in progress without its window: the entry grammar of a line, the totals, the
// payments and their booking, and the rules for closing and for going on with a receipt a
// dead till left. The sale screen shows this state and forwards the clerk's keys; whatever
// the engine must ask or tell the clerk goes through `prompts`, so a test can answer.
#include "money.h"
#include "receiptstore.h"

#include <QString>
#include <QVector>
#include <qnamespace.h>
#include <functional>
#include <optional>

class TsfrmSalg;

// What a Point terminal payment (TfrmPointBet) reports back.
struct PointOutcome {
    bool DKOK = false;
    bool DKAfbrudt = false;
    bool DKAfvist = false;
    int EkspFuldfort = 0;
    Money OvfBelob;
    QString KreditKortNr;
    QString KreditkortNrType;
    QString FejlTekst;
    QString OpdBetVej;        // the card identification source of the payment line
    bool Ukendt = false;      // the card may have been charged; the clerk has been told so
};

// What a VIM terminal payment reports back.
struct VimOutcome {
    bool DDB_PaymentDoneOK = false;
    Money trAmount;
    QString DDB_CardnameUsed;
    QString DDB_CardNumber;
    QString DDB_CardUsed;
};

// The places where the card terminals and the control unit plug in. Empty hooks mean
// "not configured": no terminal, and no CleanCash check beyond AppContext::CleanCashActive().
struct SaleHooks {
    std::function<bool()> PointAaben;                                    // Point terminal open
    std::function<PointOutcome(Money OvfBelob, int lTimeOut, int BonNr)> RunPointBet;
    // After the approved card payment's line is committed: the terminal's mark may go.
    std::function<void()> PointBetalingBogfoert;
    std::function<bool()> VimTerminalConnected;                          // DDB_TerminalConnected
    std::function<VimOutcome(Money trAmount, int trReceiptNumber)> RunVim;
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

// How the engine speaks to the clerk.
struct SalePrompts {
    std::function<void(const QString &)> besked;                          // a plain message box
    std::function<void(const QString &, const QString &)> info;           // two-line box, OK
    std::function<bool(const QString &)> spoerg;                          // red yes/no question
    std::function<bool(const QString &, const QString &)> bekraeft;       // caption, question
};

// What the payment dialog did: its result (2: the clerk wants out of the sale), whether it
// was broken off, and whether a card terminal is to take the amount.
struct BetvejUdfald {
    int resultat = 0;
    bool afbrudt = false;
    bool kort = false;
};

// The screen as the engine drives it through paying and closing.
struct SaleSkaerm {
    // The payment dialog: giving `retur` back, or (nullopt) taking a payment.
    std::function<BetvejUdfald(std::optional<Money> retur)> betvej;
    std::function<void(int udskrivType)> udskriv;   // 0 receipt, 1 copy
    std::function<void()> pengeskuffe;
    std::function<void()> efterGavekort;            // an electronic gift card was issued
    std::function<void(int mode)> opdater;          // redraw the receipt, then its payment state
    std::function<void()> luk;                      // the sale is over
    std::function<void()> spoergLuk;                // close, asking whether to cancel
    std::function<bool()> synlig;                   // the screen is still shown
    std::function<bool()> lukker;                   // its close has been decided
    std::function<void(Money)> visTilbage;
    std::function<Money()> modtagetFelt;            // the amount in the received field
    // The received field: a new amount, the focus, its text selected.
    std::function<void(std::optional<Money>, bool fokus, bool marker)> modtaget;
    std::function<void()> rydModtaget;
    std::function<void()> tilVarenr;
};

// The entry fields of a line as the clerk left them.
struct LinieIndtastning {
    QString varenr;       // as typed (the booked item number keeps its spaces)
    QString varetekst;
    QString antal;        // the quantity field's text, with an optional discount
    double kostpris = 0;
    double stkpris = 0;
};

// The entry fields, and the one the screen gives the focus to after a step.
enum class SaleFelt { Ingen, Varenr, StkPris, Antal, Modtaget, Varetekst, KostPris };

// What a key in an entry field does; the screen carries it out.
enum class SaleTast {
    Videre,        // not the screen's: the field or the dialog has it
    Afbryd,        // Escape: the entry is broken off, and the dialog's Escape cancels the sale
    ForrigeLinie,  // the arrows between lines choose the line Ctrl+P and Shift+Ctrl+S act on
    NaesteLinie,
    VarenrEnter,   // see SaleEngine::VarenrEnter
    TekstEnter,    // a standard text's shortcut, or else the next field
    NaesteFelt,
    TilfoejLinie,
    ModtagetEnter,
    Tilbage,       // Up released: back to SaleEngine::FeltFoer
};

// What leaving an entry field sets off.
enum class SaleForlad {
    Intet,
    GenudfyldModtaget, // the received field shows the rest to receive again
    TjekTekst,         // an item text is required
    TjekPris,          // the price left must pass GodkendPris
};

// How a new opening shows the screen.
struct SaleAabning {
    bool stopIKode = false;        // the code field is stopped in by Tab and Enter
    bool pointInfo = false;        // the note that the Point terminal takes the whole rest only
    std::optional<QString> valuta; // the alternative currency's name, when it is in use
};

// Which entries of the menus the clerk may use now.
struct SaleMenuer {
    bool diverse = false;     // "&Diverse" and all of its actions
    bool gavekort = false;    // the gift card sale entries
    bool egv = false;         // the electronic gift card entries are offered
    bool kolvaniEgv = false;
};

// One row of the receipt grid: text, quantity, price, line ID, kind ("1" item, "0" payment).
struct SaleRaekke {
    QString tekst, antal, pris, id, kind;
};

class SaleEngine {
public:
    SaleEngine(AppContext &ctx, ReceiptStore &store, const SaleHooks &hooks);

    SalePrompts prompts;
    SaleSkaerm skaerm;
    // The Kolvani gift card number check of the screen (its hook needs the screen).
    std::function<bool()> kolvaniKortTjek;

    AppContext &ctx() const { return m_ctx; }
    ReceiptStore &store() const { return m_store; }
    SaleState &state() const { return m_store.state; }

    // Totals of the receipt as last drawn. SumPris is the total as shown, in whole øre.
    Money SumPris, BetaltIalt, RestModtaget;
    double SumAntal = 0;
    bool ReturFraReturVej = false;
    bool IndtastningAfbrudt = false;
    bool LinieGodkendt = false;
    bool AfventerRegistrering = false; // printed and paid, registration failed: retry on Enter

    // A new opening: everything back to an empty sale. False when the clerk may not sell.
    // A receipt set by GenoptagVedAabning is taken (once) and becomes the one in progress;
    // `genoptaget` tells whether it did.
    bool Aabn(bool *genoptaget);
    void GenoptagVedAabning(const UafsluttetBon &bon) { m_genoptag = bon; }

    static bool ErGavekortVarenr(const QString &varenr);
    static QString MaskerKortnummer(const QString &kreditKortNr);
    bool GavekortType() const;
    bool PointAaben() const { return m_hooks.PointAaben && m_hooks.PointAaben(); }
    bool VimForbundet() const { return m_hooks.VimTerminalConnected && m_hooks.VimTerminalConnected(); }

    // --- the entry grammar ---
    // Enter in the item number field: a number goes on to the text (the standard text is
    // `StdTekst`); an empty one goes to the amount received once there are item lines.
    enum class VarenrTrin { TilTekst, TilModtaget, Bliv };
    VarenrTrin VarenrEnter(const QString &varenr);
    QString StdTekst() const;
    // Enter in the text field: "1".."10" stand for a standard text, when it is set.
    std::optional<QString> TekstGenvej(const QString &tekst) const;
    // A price field left with `v`: false when it must go back to 0 (told or asked already).
    bool GodkendPris(bool kostpris, double v);

    // --- keys and focus ---
    // A key pressed (or, with `slip`, released) in `felt`; `varenr` is the item number field.
    static SaleTast Tast(SaleFelt felt, int key, Qt::KeyboardModifiers mod, bool slip, const QString &varenr);
    // The field Up goes back to, or Ingen.
    static SaleFelt FeltFoer(SaleFelt felt);
    // Whether a focus change is the clerk's: a dialog or menu taking the focus leaves no field.
    static bool AfEkspedient(Qt::FocusReason grund);
    // `felt` lost the focus for `grund`. `skaermFlytter`: the screen itself puts the focus back
    // after a refusal; `tilbage`: the clerk goes back from the text by Up.
    SaleForlad Forladt(SaleFelt felt, Qt::FocusReason grund, bool skaermFlytter, bool tilbage) const;
    // Where the entry goes on after a refused cancel: the lines, or the payment once begun.
    SaleFelt FortsaetFelt() const;
    bool IndtastningAaben() const { return !state().BetalingFindes; }
    SaleMenuer Menuer() const;
    SaleAabning Aabningsvisning() const;
    // The item text left: a description is required (spaces describe nothing to the import
    // either); a Kolvani electronic gift card sale then checks its card number.
    enum class TekstTrin { Ok, Mangler, KortTjek };
    TekstTrin TekstForladt(const QString &tekst) const;
    // Going to payment: the whole total is to receive.
    Money TilBetaling() { return RestModtaget = SumPris; }

    struct LinieUdfald {
        bool tilfoejet = false;
        SaleFelt fokus = SaleFelt::Ingen;
        bool marker = false;             // select the field's text
        bool nulstilStkPris = false;     // the price field back to 0 (and enabled)
        std::optional<QString> antalTekst; // a discount rewrote quantity and price
        std::optional<double> stkPris;
        bool gavekort = false;           // a gift card line: straight on to payment
        bool opdater = false;            // redraw the receipt without a new line
    };
    // Enter on the quantity (or on the price of a gift card line): checks and books the line.
    LinieUdfald TilfoejLinie(const LinieIndtastning &in);

    // --- the receipt ---
    struct Billede {
        QString ekstraTekst;
        QVector<SaleRaekke> raekker; // every row, or with kunNyLinie the new line's row and the total
        bool kunNyLinie = false;
    };
    // Reads the receipt (or takes what the store knows of it) and sums it. `nyLinie`: a line was
    // just added; `visteRaekker`: rows the grid shows now.
    Billede Beregn(bool nyLinie, int visteRaekker);
    // The rows as last drawn. The current row is always an item line: after a redraw the line
    // with this ID, or else the newest; the arrows step over everything else. -1: none.
    const QVector<SaleRaekke> &Raekker() const { return m_raekker; }
    QString VarelinieId(int raekke) const;
    int AktuelRaekke(const QString &id) const;
    int NaesteVarelinie(int fra, int retning) const;
    static SaleRaekke TotalRaekke(double antal, Money pris);
    // Paid minus the total, once paying has begun (negative: still to pay).
    Money Forskel() const { return BetaltIalt - SumPris; }
    // The rest still owed, for the payment dialog: the total as shown less what is paid.
    Money Rest() const { return SumPris - BetaltIalt; }
    // An amount in the first alternative currency, or nullopt when it is not in use.
    std::optional<QString> IValuta(Money kroner) const;
    Money TilbageUnderIndtastning(Money modtaget) const { return BetaltIalt + modtaget - SumPris; }

    // --- paying ---
    // After a redraw: change and finishing when paid in full, the rest to receive when not.
    // False when the screen was closed or left meanwhile.
    bool Betalingsstatus(int mode);
    // Enter in the received field, run to its end through the screen.
    void Modtaget(bool tomt, Money modtaget);
    // The card terminal takes the amount in the received field.
    void Kort();

    enum class ModtagetTrin {
        Registreret,   // the retried registration went through: close
        Afventer,      // it failed again
        Genudfyld,     // a gift card sale: the field gets the rest again
        TilVarenr,
        Betal,         // open the payment dialog for the amount
        Opdater,       // no payment to take (a return, or a confirmed zero total)
    };
    ModtagetTrin ModtagetEnter(bool tomt, Money modtaget);
    // After the payment dialog: a zero total is confirmed as paid.
    void NulTotalTjek();
    // Whether the receipt is printed twice.
    bool Dobbeltbon() const;
    // Registers the paid receipt; false leaves it open for a retry.
    bool Registrer();

    struct KortUdfald {
        bool opdater = false;             // a payment was booked, or a failed one redraws
        bool fokus = false;
        bool marker = false;
        std::optional<Money> modtaget;    // the field gets this amount
    };
    // The card terminal's payment of `modtaget`, booked when approved.
    KortUdfald KortBetaling(Money modtaget);

    // A receipt was printed (udskrivType 0 the receipt, 1 a copy, 2 the cancelled one) and its
    // printout reported `webshopKode`: the receipt's code, unless a copy reported none.
    void Udskrevet(int udskrivType, const QString &webshopKode);

    // --- menu and closing ---
    // Deleting or editing the line of this row: the refusal, or empty to go on.
    QString SletLinie(int raekke);
    QString KanRetteLinie(int raekke) const;
    void SaetMomsfri(bool momsfri);
    void SaetDebitor(const QString &nr);
    // Cancelling a started receipt, after the clerk confirmed: the cancelled row is written.
    bool Annuller();
    // The same, with the cancelled receipt printed first where the till's settings want it.
    bool AnnullerMedBon();

private:
    AppContext &m_ctx;
    ReceiptStore &m_store;
    const SaleHooks &m_hooks;
    std::optional<UafsluttetBon> m_genoptag;
    bool m_betvejAfbrudt = false;
    void afslut();
    bool synlig() const { return skaerm.synlig && skaerm.synlig(); }
    bool aaben() const { return synlig() && !(skaerm.lukker && skaerm.lukker()); }
    void modtagetFelt(std::optional<Money> v, bool fokus, bool marker)
    {
        if (skaerm.modtaget)
            skaerm.modtaget(v, fokus, marker);
    }
    static void kald(const std::function<void()> &f)
    {
        if (f)
            f();
    }
    QVector<SaleRaekke> m_raekker;
    void besked(const QString &t) { if (prompts.besked) prompts.besked(t); }
    void info(const QString &a, const QString &b) { if (prompts.info) prompts.info(a, b); }
    bool spoerg(const QString &t) { return prompts.spoerg && prompts.spoerg(t); }
    bool bekraeft(const QString &a, const QString &b) { return prompts.bekraeft && prompts.bekraeft(a, b); }
};
