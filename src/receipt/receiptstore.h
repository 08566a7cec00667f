#pragma once
// The receipt store: the receipt in progress (work tables BONMASTER/BONDETAIL), its lines,
// and its registration into BONTRANS. Plain class, no widgets: windows share one instance
// (owned next to the AppContext) and read/write its public sale state.
#include "appcontext.h"
#include "money.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// The six sale types of a receipt.
enum class Ekspeditionstype {
    Normal,                      // "Normal Ekspedition"
    Momsfri,                     // "Momsfri Ekspedition"
    UdstedElektroniskGavekort,   // "UDSTEDELSE AF ELEKTRONISK GAVEKORT"
    OverfoerElektroniskGavekort, // "OVERØRER PENGE TIL ELEKTRONISK GAVEKORT"
    UdstedKolvaniElektronisk,    // "UDSTEDELSE AF KOLVANI ELEKTRONISK GAVEKORT"
    UdstedKolvaniAlmindeligt,    // "UDSTEDELSE AF KOLVANI ALMINDELIGT GAVEKORT"
};

// Text shown to the clerk, exactly as the till has always shown it.
QString EkspeditionstypeTekst(Ekspeditionstype t);
// Code stored in KOSTPRIS of every payment and change line (0..4).
int EkspeditionstypeBetalingsKode(Ekspeditionstype t);
// Marker stored in VARENUMMER of the registered ART 99 row (empty for normal and VAT-free).
QString EkspeditionstypeMarkering(Ekspeditionstype t);
// The type whose text is `text`; nullopt for an unknown text.
std::optional<Ekspeditionstype> EkspeditionstypeFraTekst(const QString &text);

// Row kinds (ART) of BONDETAIL and BONTRANS.
namespace BonArt {
constexpr int Vare = 0;
constexpr int Betaling = 16;
constexpr int Retur = 20;
constexpr int Hoved = 99;
constexpr int Annulleret = 255;
}

// Card flag of RegistrerBetaling: 255 a card-terminal payment, 1 every other method.
namespace KortFlag {
constexpr int Andet = 1;
constexpr int Terminal = 255;
}

// Kind of line for IndsaetBonLinie.
enum class LinieType { Vare, Betaling };

// State of the receipt in progress, shared by the sale screen, the line dialogs and the
// payment dialog.
struct SaleState {
    int AktuelBonNr = 0;
    bool BonStartet = false;
    QString EkspNr;              // survives between sales of the same clerk
    QString EkspNavn;            // survives between sales of the same clerk
    QString DebitorNr;           // empty when none
    QString EkstraBontekst;      // at most 400 characters
    bool MedMoms = true;         // false: VAT-free sale
    bool BetalingFindes = false;
    bool HarVarelinier = false;  // maintained by the sale screen
    bool TilgodesedelBrugt = false;
    bool GavekortBrugt = false;
    bool KortBetalt = false;
    QString WebshopKode;
    Ekspeditionstype Type = Ekspeditionstype::Normal;

    // Card identification for the next card-terminal payment line (card flag 255):
    // with Point the first 11 characters of OpdBetVej, with VIM DDB_CardNumber; the VIM
    // card type goes into VARETEKST. Set by the terminal code before RegistrerBetaling.
    QString KortIdentifikation;
    QString KortType;
};

// One line of BONDETAIL as read back.
struct BonLinie {
    int ID = 0;
    int BonNr = 0;
    QString Varenummer;
    Money Kostpris;              // a payment line's code (0..4) in kroner, see RegistrerBetaling
    Money Salgspris;
    double Antal = 0;
    Money Momslinie;
    QString Betvej;
    int Art = 0;
    QString Varetekst;
};

// The head row of BONMASTER as read back.
struct BonHoved {
    int BonNr = 0;
    QString Ekspedient;
    QString EkspedientNavn;
    QDateTime Dato;
    QString DebitorNr;
    QString EkstraBontext;
    int BonMoms = 0;
};

// A receipt in the work tables, lines in ID (entry) order, with its totals.
struct BonIndhold {
    std::optional<BonHoved> Hoved;
    QVector<BonLinie> Linier;

    double SumAntal() const;    // quantities of the item lines
    Money SumPris() const { return SumAf(BonArt::Vare); }        // line totals of the item lines
    Money BetaltIalt() const { return SumAf(BonArt::Betaling); } // amounts of the payment lines (ART 16)
    Money ReturIalt() const { return SumAf(BonArt::Retur); }     // amounts of the change lines (ART 20)
    Money SumAf(int art) const;
    bool HarVarelinier() const;
};

// A receipt found in the work tables when the till starts: a till that died left it there.
struct UafsluttetBon {
    int BonNr = 0;
    BonIndhold Indhold;
    // The payments cover the total (or the money of a return was paid back): the sale was
    // paid and is registered as it stands.
    bool Betalt() const;
    // What the clerk is told: number, clerk, time, lines, total and what was paid.
    QString Beskrivelse() const;
};

// An amount from an entry field or a terminal, in whole øre, for the store's calls. Not a number
// or beyond any till's range: KError "Beløbet er uden for det mulige område", so that nothing
// is written.
Money BeloebFraKroner(double kroner);
// A product of amounts (nullopt: out of range) for the store's calls, refused the same way.
Money BeloebIOmraade(std::optional<Money> m);

// Thousands point / decimal point clean-up of an amount text read back from a label:
// "1.234,50" -> "1234,50", "12.50" -> "12,50", "1,234.50" -> "1234,50", "7,25" unchanged.
QString NormaliserDecimal(const QString &text);

// `laengde` characters drawn uniformly from 0-9, A-Z, a-z.
// `rand` returns a uniformly drawn integer in [0, n); empty: the system's random source.
QString TilfaeldigTekst(int laengde, std::function<int(int)> rand = {});

class ReceiptStore {
public:
    explicit ReceiptStore(AppContext &ctx);

    AppContext &context() const { return m_ctx; }
    TDMOffline &dm() const { return m_ctx.dm; }

    SaleState state;

    // Where the store's failure messages go ("Fejl i registrering af bon", ...).
    // Defaults to the data module's showMessage.
    std::function<void(const QString &)> showMessage;

    // Resets every field of the sale state for a new sale; EkspNr/EkspNavn are taken from the
    // current clerk of the context. Called by the sale screen when it opens.
    void NulstilSalg();

    // --- Receipt numbering and head ---
    // GETNEXTBONNR with STEP 1 (committed). Sets BonStartet to (result != 0).
    int HentNaesteBonNr();
    // Inserts the head row for `bonnr` and commits. Database errors are thrown (DbError).
    void OpretBonMaster(int bonnr);
    // Draws a number when no receipt has started: MedMoms = true, numbers 0 skipped, head
    // written. Returns AktuelBonNr. BonStartet becomes true only once the head is written.
    int StartBon();

    // --- Lines (each committed at once; database errors are thrown) ---
    // For LinieType::Vare: art 0, text = item text, varenr = item number; quantity 0 is
    // booked as 1, and so is a quantity above 9999 that equals the item number (a scan into
    // the quantity field); KOSTPRIS/SALGSPRIS are per piece × quantity in whole øre, MOMSLINIE
    // LinieMoms. For LinieType::Betaling: art 16/20, stkpris = amount, tekst = payment method
    // text, varenr = card identification (may be empty). A product beyond any till's range
    // is refused with a message (KError) and writes no row.
    void IndsaetBonLinie(int bonnr, LinieType type, int art, double antal, Money stkpris, Money kostpris,
                        const QString &tekst, const QString &varenr);
    void IndsaetKortLinie(int bonnr, int art, Money beloeb, const QString &betvej, const QString &kortnr);
    // A payment (16) or change (20) line for AktuelBonNr; sets BetalingFindes.
    void RegistrerBetaling(int kortflag, int art, const QString &betvej, Money beloeb);
    void RegistrerVIMBetaling(int kortflag, int art, const QString &betvej, Money beloeb);
    // Deletes one line in its own transaction. Shows "Fejl under sletning af Bonlinie" and
    // returns false on failure.
    bool SletBonLinie(const QString &bonnr, const QString &id);

    // --- Receipt-level operations ---
    // Sets the debtor of the head and DebitorNr; commits. Database errors are thrown.
    void SaetDebitor(const QString &bonnr, const QString &debitornr);
    // Sets the extra receipt text of the head (cut to 400 characters) and EkstraBontekst.
    void SaetEkstraBontekst(const QString &bonnr, const QString &tekst);
    // Moves the receipt into BONTRANS and deletes its work rows, in one transaction.
    // On failure everything is rolled back, the message is shown, the receipt stays open;
    // returns false. On success BonStartet becomes false.
    bool RegistrerBon(const QString &bonnr);
    // Writes the ART 255 row, deletes the work rows and logs the drawer row, in one
    // transaction. On failure rolls back, shows "Fejl annulering af bon", returns false.
    // On success BonStartet becomes false.
    bool AnnullerBon(int bonnr);

    // Building blocks of registration, inside the caller's transaction (no commit).
    void IndsaetBonTrans(int art, int bonnr, const QString &ekspedient, const QDateTime &dato,
                         const QString &debitor, const QString &ekstratekst, const QString &varenr, Money kostpris,
                         Money salgspris, double antal, Money moms, const QString &betvej, const QString &varetekst,
                         int momsbon);
    void SletBonDetail(const QString &bonnr);
    void SletBonMaster(const QString &bonnr);

    // Writes the VAT-free mark of the open receipt to its head when it changed, so that a
    // receipt found after a crash keeps it. Never throws: the registration sets it anyway.
    void GemMomsfri() noexcept;

    // --- Receipts left by a till that died ---
    // Every receipt in the work tables, oldest number first. Database errors are thrown.
    QVector<UafsluttetBon> FindUafsluttedeBonner();
    // Makes `bon` the receipt in progress: its number, clerk, debtor, extra text, VAT and
    // sale type (from the payment lines' code), BetalingFindes from its payment lines.
    void GenoptagBon(const UafsluttetBon &bon);

    // --- Reading the receipt ---
    BonIndhold LaesBon(int bonnr);
    // The receipt as the store last read it and has written to it since (its head and the lines
    // it inserted), or null when another write may have changed it; reads nothing.
    const BonIndhold *KendtBon(int bonnr) const;
    // For a window that writes a line of the open receipt itself: the next redraw reads it.
    void GlemBon() { glemBon(); }
    std::optional<BonLinie> LaesBonLinie(int bonnr, int id);

    // When the gift card number `nr` was issued on a receipt registered here (the DATO of an
    // item line with that text), or nullopt. Database errors are thrown.
    std::optional<QDateTime> GavekortUdstedt(const QString &nr);

    // --- Utilities ---
    // VARETEXT1..10 of the settings for 1..10, else empty.
    QString HentStdVaretekst(int index) const;
    // VAT contained in a VAT-inclusive line total at `momssats` percent: A × r / (100 + r) in
    // whole øre; 0 for r = 0. This is what IndsaetBonLinie stores in MOMSLINIE. nullopt for a
    // rate of -100 or beyond any till's range.
    static std::optional<Money> LinieMoms(Money salgspris, double momssats);
    // Payment-line code of the current sale type.
    int BetalingsKode() const { return EkspeditionstypeBetalingsKode(state.Type); }

    // The item number of the Kolvani electronic gift card line, which carries WebshopKode.
    static QString ElektroniskGavekortVarenr() { return QStringLiteral("Elektronisk gavekortsbetaling"); }

private:
    void besked(const QString &text);
    // Shows `tekst`, or with a lost connection `tekst` and the request to try again.
    void fejlBesked(const QString &tekst, const std::exception &e);
    // What BONTRANS and the work tables hold of a receipt already.
    struct Afslutning {
        int registreret = 0, annulleret = 0, linier = 0;
        std::optional<BonHoved> hoved; // the head still in BONMASTER
    };
    Afslutning afslutning(int bonnr);
    void indsaetDetail(const QVector<QVariant> &params);
    AppContext &m_ctx;
    // A line whose commit got no answer: its ID and parameters, until it is found or not.
    struct UsikkerLinie {
        int id = 0;
        QVector<QVariant> params;
    };
    std::optional<UsikkerLinie> m_usikkerLinie;
    std::optional<BonIndhold> m_kendt; // see KendtBon
    int m_kendtBon = 0;
    void glemBon() { m_kendt.reset(); }
    // The head row of a new receipt of this till (CmdInsertBonMaster), without its commit.
    void indsaetHoved(int bonnr, const QDateTime &dato);
    void kendNytHoved(int bonnr, const QDateTime &dato);
    int m_usikkertHoved = 0;     // receipt number whose head insert got no answer
    int m_gemtMomsfriBon = 0;    // receipt and mark last written by GemMomsfri
    bool m_gemtMomsfri = false;
};
