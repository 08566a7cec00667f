#include "paymentengine.h"

#include "appcontext.h"
#include "errors.h"
#include "receiptstore.h"

namespace {
const QString kIkkeTal = QStringLiteral("?.???,??");
const QString kSep = QStringLiteral("  :  ");

// A database error while a line is written leaves the dialog open with nothing written; the
// error's own text is shown, as the general error display would.
template <class Fn> std::optional<QString> fejlTekst(Fn fn)
{
    try {
        fn();
        return std::nullopt;
    } catch (const KError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

PaymentEngine::Udfald bliv(const QString &besked = {}) { return {false, 1, besked}; }
} // namespace

PaymentEngine::PaymentEngine(AppContext &ctx, ReceiptStore &store) : m_ctx(ctx), m_store(store) {}

// ---------------------------------------------------------------- the receipt store

std::optional<QString> PaymentEngine::bogfoer(const QString &betvej, Money beloeb)
{
    return fejlTekst([&] { m_store.RegistrerBetaling(KortFlag::Andet, PaymentType, betvej, beloeb); });
}

std::optional<QString> PaymentEngine::saetDebitor(const QString &nr)
{
    return fejlTekst([&] { m_store.SaetDebitor(QString::number(m_store.state.AktuelBonNr), nr); });
}

// ---------------------------------------------------------------- roles and state

void PaymentEngine::somBetaling()
{
    PaymentType = BonArt::Betaling;
    m_retur.reset();
}

void PaymentEngine::somRetur(std::optional<Money> retur)
{
    PaymentType = BonArt::Retur;
    m_retur = retur;
}

void PaymentEngine::aabn()
{
    DoDKTrans = false;
    BlivIBetvej = false;
    BetvejValg = 0;
}

bool PaymentEngine::maaLukke()
{
    if (BlivIBetvej) {
        BlivIBetvej = false;
        return false;
    }
    BetvejAfbrudt = BetvejValg != 1 && BetvejValg != 3;
    return true;
}

bool PaymentEngine::betalingsrolle() const { return PaymentType != BonArt::Retur; }
bool PaymentEngine::momsfri() const { return !m_store.state.MedMoms; }
bool PaymentEngine::terminalSynlig() const { return hooks.TerminalTilgaengelig && hooks.TerminalTilgaengelig(); }
// One terminal payment per receipt.
bool PaymentEngine::terminalAktiv() const { return !m_store.state.KortBetalt; }
bool PaymentEngine::kortTypeSynlig() const { return !m_ctx.settings.BenytDKKOffline; }

std::array<QString, 4> PaymentEngine::valutaKnapTekster() const { return valutaKnapTekster(m_ctx.settings); }

std::array<QString, 4> PaymentEngine::valutaKnapTekster(const SalesSettings &s)
{
    std::array<QString, 4> out;
    int counter = 7;
    if (s.BenytAltValuta[0]) {
        out[0] = s.AltValutaNavn[0] + QStringLiteral(" [&7]");
        counter = 8;
    }
    for (int i = 1; i <= 3; ++i) {
        if (!s.BenytAltValuta[i])
            continue;
        // Ten is written so that its key is 0.
        out[i] = s.AltValutaNavn[i] +
                 (counter == 10 ? QStringLiteral(" [1&0]") : QStringLiteral(" [&%1]").arg(counter));
        ++counter;
    }
    return out;
}

QString PaymentEngine::afrundet(std::optional<Money> beloeb)
{
    return beloeb ? beloeb->toQuarter().format() : kIkkeTal;
}

QString PaymentEngine::returTekst() const { return m_retur ? m_retur->format() : kIkkeTal; }

QString PaymentEngine::returValutaNavn() const
{
    const SalesSettings &s = m_ctx.settings;
    return s.BenytAltValuta[0] ? s.AltValutaNavn[0] : QString();
}

QString PaymentEngine::returValutaBeloeb() const
{
    const SalesSettings &s = m_ctx.settings;
    if (!s.BenytAltValuta[0] || !m_retur)
        return {};
    const auto v = m_retur->inCurrency(s.AltValutaKurs[0]);
    return v ? v->format() : QString();
}

QString PaymentEngine::returAfrundet() const
{
    return m_ctx.settings.BenytAltValuta[0] ? afrundet(m_retur) : QString();
}

std::optional<Money> PaymentEngine::beloeb() const
{
    if (!betalingsrolle())
        return m_retur;
    return hooks.Modtaget ? hooks.Modtaget() : Money();
}

QString PaymentEngine::ugyldigtBeloeb() const
{
    return QStringLiteral("'%1' er ikke et gyldigt beløb").arg(returTekst());
}

PaymentEngine::Udfald PaymentEngine::valgt(int result)
{
    BetvejValg = 1;
    return {true, result, {}};
}

// ---------------------------------------------------------------- the methods

PaymentEngine::Udfald PaymentEngine::kontant()
{
    const auto a = beloeb();
    if (!a)
        return bliv(ugyldigtBeloeb());
    if (const auto fejl = bogfoer(QStringLiteral("Kontant"), *a))
        return bliv(*fejl);
    return valgt();
}

PaymentEngine::Udfald PaymentEngine::tilgodeseddel(PaymentQuestions &q)
{
    return nummereret(q, 1, QStringLiteral("Tilgodeseddel: "), m_store.state.TilgodesedelBrugt);
}

PaymentEngine::Udfald PaymentEngine::gavekort(PaymentQuestions &q)
{
    return nummereret(q, 2, QStringLiteral("Gavekort: "), m_store.state.GavekortBrugt);
}

PaymentEngine::Udfald PaymentEngine::nummereret(PaymentQuestions &q, int variantType, const QString &prefix,
                                                bool &brugt)
{
    const auto a = beloeb();
    if (!a)
        return bliv(ugyldigtBeloeb());
    const bool retur = !betalingsrolle();
    // Paying back onto a voucher or gift card: it carries the receipt's number.
    const auto nr = q.nummer(variantType, retur ? QString::number(m_store.state.AktuelBonNr) : QString());
    if (nr) {
        if (const auto fejl = bogfoer(prefix + *nr, *a))
            return bliv(*fejl);
        brugt = true;
        return valgt();
    }
    if (retur)
        BlivIBetvej = true;
    else
        BetvejValg = 1;
    return {true, 1, {}};
}

PaymentEngine::Udfald PaymentEngine::check()
{
    if (!betalingsrolle())
        return bliv();
    const auto a = beloeb();
    if (!a)
        return bliv(ugyldigtBeloeb());
    if (const auto fejl = bogfoer(QStringLiteral("Check"), *a))
        return bliv(*fejl);
    return valgt();
}

PaymentEngine::Udfald PaymentEngine::debitor(PaymentQuestions &q)
{
    if (!betalingsrolle())
        return bliv();
    const auto a = beloeb();
    if (!a)
        return bliv(ugyldigtBeloeb());
    SaleState &st = m_store.state;
    if (st.DebitorNr.isEmpty()) {
        const auto nr = q.nummer(4, QString());
        if (!nr)
            return {true, 1, {}};
        if (const auto fejl = saetDebitor(*nr))
            return bliv(*fejl);
        if (hooks.VisDebitor)
            hooks.VisDebitor(*nr);
    }
    if (const auto fejl = bogfoer(QStringLiteral("Debitor: ") + st.DebitorNr, *a))
        return bliv(*fejl);
    return valgt();
}

PaymentEngine::Udfald PaymentEngine::kortType(PaymentQuestions &q)
{
    if (!betalingsrolle())
        return bliv();
    const auto a = beloeb();
    if (!a)
        return bliv(ugyldigtBeloeb());
    const auto type = q.nummer(3, QStringLiteral("Dankort"));
    if (!type)
        return {true, 1, {}};
    if (const auto fejl = bogfoer(*type, *a))
        return bliv(*fejl);
    return valgt();
}

PaymentEngine::Udfald PaymentEngine::terminal()
{
    DoDKTrans = true;
    return valgt();
}

PaymentEngine::Udfald PaymentEngine::altValuta(int index, PaymentQuestions &q)
{
    if (index < 0 || index > 3)
        return bliv();
    return betalingsrolle() ? betalValuta(index, q) : returValuta(index, q);
}

PaymentEngine::Udfald PaymentEngine::betalValuta(int index, PaymentQuestions &q)
{
    const SalesSettings &s = m_ctx.settings;
    const QString navn = s.AltValutaNavn[index];
    const double kurs = s.AltValutaKurs[index];
    if (!(kurs > 0))
        return bliv(QStringLiteral("Der er ingen kurs for ") + navn);
    const std::optional<Money> rest = hooks.RestModtaget ? hooks.RestModtaget()
                                                         : (hooks.Modtaget ? hooks.Modtaget() : Money());
    const auto iValuta = rest ? rest->inCurrency(kurs) : std::nullopt;
    if (!iValuta)
        return bliv(QStringLiteral("Beløbet kan ikke omregnes til ") + navn);
    const auto svar = q.valuta({navn, *iValuta, *rest, kurs});
    if (!svar)
        return {true, 1, {}};
    // Unchanged: the amount owed exactly, with no rounding through the currency.
    const auto kr = svar->aendret ? svar->modtaget.atRate(kurs) : rest;
    if (!kr)
        return bliv(QStringLiteral("Beløbet kan ikke omregnes til kroner"));
    if (const auto fejl = bogfoer(navn + kSep + svar->modtaget.formatPlain(), *kr))
        return bliv(*fejl);
    return valgt();
}

PaymentEngine::Udfald PaymentEngine::returValuta(int index, PaymentQuestions &q)
{
    const SalesSettings &s = m_ctx.settings;
    const QString navn = s.AltValutaNavn[index];
    const auto c = beloeb();
    if (!c)
        return bliv(ugyldigtBeloeb());
    if (index == 0) {
        // The settings row's currency: the change panel already shows it converted.
        if (const auto fejl = bogfoer(navn + kSep + returValutaBeloeb(), *c))
            return bliv(*fejl);
        return valgt();
    }
    const double kurs = s.AltValutaKurs[index];
    if (!(kurs > 0))
        return bliv(QStringLiteral("Der er ingen kurs for ") + navn);
    const auto iValuta = c->inCurrency(kurs);
    if (!iValuta)
        return bliv(QStringLiteral("Beløbet kan ikke omregnes til ") + navn);
    if (!q.returValuta({navn, -*iValuta, -*c})) {
        BlivIBetvej = true;
        return {true, 1, {}};
    }
    if (const auto fejl = bogfoer(navn + kSep + iValuta->formatPlain(), *c))
        return bliv(*fejl);
    return valgt();
}

PaymentEngine::Udfald PaymentEngine::tilbage()
{
    if (hooks.TilbageTilSalg)
        hooks.TilbageTilSalg();
    BetvejValg = 3;
    return {true, 1, {}};
}

PaymentEngine::Udfald PaymentEngine::annuller()
{
    BetvejAfbrudt = true;
    return {true, 2, {}};
}

void PaymentEngine::skiftMoms()
{
    SaleState &st = m_store.state;
    st.MedMoms = !st.MedMoms;
    st.Type = st.MedMoms ? Ekspeditionstype::Normal : Ekspeditionstype::Momsfri;
}
