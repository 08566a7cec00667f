#include "pointsale.h"
#include "codepage.h"
#include "pointlog.h"
#include "pointterminal.h"
#include "receiptstore.h"
#include "waitloop.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {
constexpr int kFastPollMs = 50;  // longest gap between looks while the driver writes nothing
constexpr int kSlowPollMs = 250; // after the first 14 seconds
constexpr int kReadAttempts = 101;
// After the usual attempts, a receipt that still cannot be read gives up after this many.
constexpr int kExtraReadAttempts = 40;

const QStringList kCleanupA = {QStringLiteral("Sale.Res2"), QStringLiteral("Sale.Ok"), QStringLiteral("Sale.Error"),
                               QStringLiteral("epsSale.IK"), QStringLiteral("Sale.CSletAlt"),
                               QStringLiteral("Sale.ESletAlt"), QStringLiteral("Sale.Card"),
                               QStringLiteral("Display1.Res"), QStringLiteral("Display2.Res")};
const QStringList kCleanupB = kCleanupA + QStringList{QStringLiteral("SigNotValid.p"), QStringLiteral("SigValid.p"),
                                                      QStringLiteral("Sale.Sig")};

bool cardDataPresent(const QByteArray &card)
{
    return card != QByteArray(Komm::CardDataLen, Komm::Fill) && card != QByteArray(20, '\xEE');
}
}

PointSale::PointSale(PointTerminal &terminal, PointSaleView &view) : m_t(terminal), m_view(view) {}

void PointSale::prepare()
{
    PointFiles &f = m_t.files();
    writeOfflineCode(std::nullopt);
    m_slowPoll = false;
    DKAfvist = false;
    DKOK = false;
    KreditKortNr.clear();
    KreditkortNrType.clear();
    FejlTekst.clear();
    OpdBetVej.clear();
    EkspFuldfort = 0;
    m_shownReceipt.clear();
    m_qCount = 0;
    if (lTimeOut < 90)
        lTimeOut = 90;
    f.EraseSingleFile(m_t.ResultatFilNavn);
    for (const QString &name : kCleanupA)
        f.EraseSingleFile(name);
}

PointStart PointSale::mayStart(bool viaFellesFil, QString *why)
{
    if (OvfBelob == Money()) {
        *why = QStringLiteral("Kan ikke lave ekspedition på 0 kroner ");
        return PointStart::Refused;
    }
    if (!viaFellesFil || m_transferRunning)
        return PointStart::Ignore;
    if (m_t.locked()) {
        // A new request would clear the mark of a payment the terminal may have charged.
        *why = QStringLiteral("Terminalen er låst efter en kortbetaling, der ikke blev afsluttet. Kontroller den "
                              "i \"Point håndtering [F7]\", før der betales med kort igen.");
        return PointStart::Refused;
    }
    return PointStart::Go;
}

bool PointSale::send(bool signature, bool offline, const std::optional<QString> &offlineCode)
{
    writeOfflineCode(offlineCode);
    if (StartOverfoersel(signature, offline))
        return true;
    requestFailed();
    return false;
}

QString PointSale::sendFailedText()
{
    return QStringLiteral("Kunne ikke aflevere beløbet til Point Terminalen. Prøv igen !");
}

void PointSale::writeOfflineCode(const std::optional<QString> &code)
{
    m_t.files().WriteKommPFil(code ? PointPayment::offlineCodeField(*code) : QByteArray(Komm::OfflineCodeLen, Komm::Fill),
                              Komm::OfflineCodeLen, Komm::OfflineCode, Komm::Fill);
}

bool PointSale::StartOverfoersel(bool signature, bool offline)
{
    PointFiles &f = m_t.files();
    if (!f.reopenKomm())
        return false;
    bool ok = f.WriteKommPFil("0", 1, Komm::PaymentFlag);
    m_view.lamp(PointLamp::BelobSendt, "yellow");
    m_view.status(QStringLiteral("Overfører beløb "));
    f.EraseSingleFile(m_t.ResultatFilNavn);
    f.EraseSingleFile(QStringLiteral("Sale.Res2"));
    const QByteArray fill(1, Komm::Fill);
    struct Reset {
        int pos;
        QByteArray bytes;
    };
    const Reset resets[] = {
        {Komm::AnswerCode, QByteArray(20, Komm::Fill)}, {Komm::Extended, QByteArray(20, Komm::Fill)},
        {Komm::ReceiptReady, fill}, {Komm::KeepAlive, fill}, {Komm::SignatureRequest, "0"},
        {Komm::SignatureVerdict, "2"}, {Komm::CardData, QByteArray(40, Komm::Fill)}, {Komm::CardDataAck, fill},
        {Komm::CancelRequest, "2"}, {163, "0"}, {164, "0"}, {Komm::Zeros165, QByteArray(20, '0')},
        {Komm::MenuRequest, fill}, {Komm::MenuLines, "000"}, {Komm::MenuText, QByteArray(210, Komm::Fill)},
        {Komm::MenuAnswer, "000"}, {Komm::MenuSuggestion, "000"}, {Komm::MenuTimeOut, "0000000000"},
        {Komm::Last474, fill}};
    for (const Reset &r : resets)
        ok = f.WriteKommPFil(r.bytes, int(r.bytes.size()), r.pos) && ok;
    f.EraseSingleFile(QStringLiteral("Sale.CSletAlt"));
    f.EraseSingleFile(QStringLiteral("Sale.ESletAlt"));

    signature = signature || offline || OvfBelob < Money();
    ok = f.WriteKommPFil(PointPayment::amountField(OvfBelob), Komm::AmountLen, Komm::Amount, '0') && ok;
    ok = f.WriteKommPFil(PointPayment::transType(OvfBelob), Komm::TransTypeLen, Komm::TransType, ' ') && ok;
    ok = f.WriteKommPFil(PointPayment::pinFlag(signature), 1, Komm::PinFlag) && ok;
    ok = f.WriteKommPFil(PointPayment::verifyMode(signature, offline), 1, Komm::VerifyMode) && ok;
    ok = f.WriteKommPFil(PointPayment::currencyCode(CurrencyToTerminal), Komm::CurrencyLen, Komm::Currency, ' ')
         && ok;
    ok = f.WriteKommPFil(QByteArray::number(BonNr), Komm::ReceiptNoLen, Komm::ReceiptNo, ' ') && ok;
    if (!ok)
        return false;
    // From here on the terminal may charge the card: the mark stays until the answer is in.
    if (!f.WriteKommPFil("1", 1, Komm::PaymentFlag))
        return false;
    m_view.status(QStringLiteral("Kommunikation startet..."));
    const QString digits = PointFiles::fifteenDigits(BonNr);
    m_t.ResultatFilNavn = QStringLiteral("Sale.") + digits;
    ok = f.WriteKommPFil(digits.toLatin1(), 15, Komm::ReceiptNo15) && ok;
    ok = f.WriteKommPFil(digits.toLatin1(), 15, Komm::ResultNumber) && ok;
    m_view.status(QStringLiteral("Svar kommer i: "));
    m_view.status(QStringLiteral("  ") + m_t.ResultatFilNavn);
    return f.WriteKommPFil("Sale.p", Komm::CommandLen, Komm::Command, ' ') && ok;
}

void PointSale::requestFailed()
{
    m_view.lamp(PointLamp::BelobSendt, "red");
    m_t.files().WriteKommPFil("0", 1, Komm::PaymentFlag);
    EkspFuldfort = 1;
}

// ---------------------------------------------------------------- the answer loop

void PointSale::answerLoop()
{
    m_transferRunning = true;
    m_view.lamp(PointLamp::BelobSendt, "green");
    DKAfbrudt = false;
    EkspFuldfort = 255;
    DKOK = false;
    m_view.status(QStringLiteral("Afventer svar fra term."));
    m_view.lamp(PointLamp::Fuldfort, "yellow");
    m_receiptsFetched = 0;
    m_cardSeen = false;
    m_customerApproved = false;
    m_forcedAbort = false;
    m_keepLocked = false;
    m_engine.sent();
    QElapsedTimer clock;
    clock.start();
    const std::weak_ptr<int> self = m_life;

    // One look at the driver's fields per pass; a write to KOMM2.P or DISP2.P, or a file the
    // driver makes, wakes the wait at once, the poll being only the longest gap.
    WaitOptions o;
    while (alive(self) && !DKOK && !DKAfbrudt) {
        o.pollMs = m_slowPoll ? kSlowPollMs : kFastPollMs;
        o.timeoutMs = 1000; // the slow poll may have begun meanwhile
        waitUntil([&] { return !alive(self) || DKOK || DKAfbrudt || pass(clock.elapsed() + 1); }, o,
                  m_t.files().watch());
    }
    if (!alive(self))
        return;
    m_transferRunning = false;
    m_view.step(PointSaleStep::LoopEnded);
    if (!alive(self))
        return;
    if (m_forcedAbort)
        return; // the terminal stays marked locked: the recovery finds what the driver did
    if (!m_keepLocked)
        m_t.files().WriteKommPFil("0", 1, Komm::PaymentFlag);
    const QString l4 = m_t.files().displayLines().value(3);
    if (!l4.isEmpty() && l4 != QLatin1String("KVITTERING UDSKRIVES"))
        pumpFor(500);
}

bool PointSale::pass(qint64 elapsedMs)
{
    const std::weak_ptr<int> self = m_life;
    PointFiles &f = m_t.files();
    m_engine.look(f.LaesKommPFil(0, Komm::Size), f.LaesDispPFil(0, Disp::Size), elapsedMs);
    if (driverGone() || m_engine.silent(elapsedMs, StilleGraenseMs)) {
        // No driver is left to answer: end as the forced abort does, the terminal marked locked.
        m_view.status(QStringLiteral("Point driveren svarer ikke mere."));
        abortPayment(PointRecovery::When::DriverGone);
        return true;
    }
    const int a = f.SvarAnkommet2();
    // The customer's approval shown with the answer counts for that answer.
    if (f.displayLines().value(0).trimmed().toUpper() == QLatin1String("VENT (ARBEJDER)"))
        m_engine.customerApproved();
    const QByteArray ready = f.LaesKommPFil(Komm::ReceiptReady, 1);
    if (IsDeveloperPC)
        m_view.developerNumber(cp::fromCp1252(f.LaesKommPFil(Komm::ReceiptNo15, 15)));

    const QByteArray nr = f.LaesKommPFil(Komm::ResultNumber, Komm::ResultNumberLen);
    // Only 15 digits name a result file: a failed read or anything else keeps the last name.
    if (PointFiles::isResultNumber(nr)) {
        const QString name = QStringLiteral("Sale.") + cp::fromCp1252(nr);
        if (name != m_t.ResultatFilNavn) {
            m_t.ResultatFilNavn = name;
            m_view.status(QStringLiteral("Svar kommer i: "));
            m_view.status(QStringLiteral("  ") + name);
        }
    }
    if (!m_cardSeen && cardDataPresent(f.LaesKommPFil(Komm::CardData, Komm::CardDataLen))) {
        f.WriteKommPFil(QByteArray(20, '0'), 20, Komm::Zeros165);
        f.WriteKommPFil("1", 1, Komm::CardDataAck);
        m_cardSeen = true;
    }
    if (ready == "1") {
        m_view.status(QStringLiteral("BON HENTES OG UDSKRIVES!"));
        fetchAndPrint();
        collectedLines.clear();
        ++m_receiptsFetched;
        f.WriteKommPFil(QByteArray(1, Komm::Fill), 1, Komm::ReceiptReady);
        const bool accepted = f.LaesKommPFil(Komm::SignatureRequest, 1) == "1" ? m_view.askSignature() : true;
        if (!alive(self))
            return true;
        pumpFor(50);
        f.WriteKommPFil(accepted ? "1" : "0", 1, Komm::SignatureVerdict);
        pumpFor(200);
        f.WriteKommPFil("0", 1, Komm::SignatureRequest);
        if (!alive(self) || DKAfbrudt)
            return true;
    }
    const PointResult r = m_engine.answer(a);
    if (r == PointResult::Approved) {
        m_view.status(QStringLiteral("EKSPEDITION FULDFØRT (GODKENDT)"));
        m_view.lamp(PointLamp::Fuldfort, "green");
        EkspFuldfort = 0;
        DKOK = true;
        m_view.step(PointSaleStep::Approved);
        // The mark stays until the sale screen has committed the payment line.
        m_keepLocked = true;
        if (m_receiptsFetched == 0)
            HentBon();
    } else if (r == PointResult::Declined) {
        endNotApproved(QStringLiteral("EKSPEDITION FULDFØRT (AFVIST)"));
    } else if (r == PointResult::Unknown) {
        endOnDriverError(a);
        if (!alive(self))
            return true;
        // The terminal may have charged the card and its answer is lost or an error: the
        // mark stays, so that the payment is settled before the card is used again.
        m_keepLocked = true;
        m_view.tellUnfinished(a == Answer::Undeliverable ? PointRecovery::When::AnswerLost
                                                         : PointRecovery::When::ErrorAfterApproval,
                              m_receiptsFetched > 0 || m_lastFetchRead);
        if (!alive(self))
            return true;
    } else if (a != Answer::None) {
        endOnDriverError(a);
    }

    const QString l1 = f.displayLines().value(0).trimmed().toUpper();
    if (l1 == QLatin1String("AFVENTER KORT"))
        m_view.cancelAllowed(true);
    if (!m_customerApproved && (f.exists(QStringLiteral("Sale.Card")) || l1 == QStringLiteral("AFVENTER PIN/BELØB")))
        m_view.lamp(PointLamp::Godkendt, "yellow");
    if (l1 == QLatin1String("VENT (ARBEJDER)")) {
        m_view.lamp(PointLamp::Godkendt, "green");
        m_view.cancelAllowed(false);
        if (!m_customerApproved) {
            m_view.status(QStringLiteral("Kunden har trykket GODKEND."));
            m_view.status(QStringLiteral(" Kan ikke mere afbrydes."));
        }
        m_customerApproved = true;
        m_engine.customerApproved();
    }
    return DKOK || DKAfbrudt;
}

bool PointSale::driverGone()
{
    return !m_t.files().kommExists() || m_t.files().LaesKommPFil(Komm::DriverState, 1) == "0";
}

void PointSale::endNotApproved(const QString &statusText)
{
    m_view.status(statusText);
    m_view.lamp(PointLamp::Fuldfort, "red");
    EkspFuldfort = 255;
    DKOK = true;
    // The terminal's receipt of the refusal, unless one was printed already.
    if (m_receiptsFetched == 0) {
        fetchAndPrint();
        m_shownReceipt.clear();
        m_view.receiptShown({}, false);
        collectedLines.clear();
    }
}

void PointSale::endOnDriverError(int answer)
{
    // A driver error ends the payment as not approved, with the driver's explanation.
    endNotApproved(QStringLiteral("EKSPEDITION FULDFØRT (FEJL %1)").arg(answer));
    m_t.LastAnswer = answer;
    m_t.VisFejlForklaring();
}

// ---------------------------------------------------------------- the terminal's receipts

void PointSale::fetchAndPrint()
{
    HentBon();
    m_t.setLog(collectedLines);
    m_t.printShown();
    // Only what this fetch read: a receipt that was not there leaves the file as it was.
    const QString bon = m_lastFetchRead ? m_shownReceipt : QString();
    if (!bon.isEmpty())
        m_t.SkrivPointBonFil(BonNr, bon.split(QLatin1Char('\n')));
}

void PointSale::HentBon(Hent variant)
{
    const bool abort = variant != Hent::Normal;
    m_lastFetchRead = false;
    const QString name = variant == Hent::AbortSecond ? QStringLiteral("Sale.Res2") : m_t.ResultatFilNavn;
    PointFiles &f = m_t.files();
    if (f.exists(name)) {
        const QString path = f.path(name);
        bool read = false;
        const std::weak_ptr<int> self = m_life;
        for (int attempt = 1;; ++attempt) {
            // A file that grows during the pause is still being written: it is read only once
            // it stood still across the pause, and kept when it changed while it was read.
            const QFileInfo before(path);
            const qint64 size0 = before.size();
            const QDateTime mod0 = before.lastModified();
            pumpFor(LaesPauseMs);
            if (!alive(self))
                return;
            auto still = [&] {
                const QFileInfo now(path);
                return now.size() == size0 && now.lastModified() == mod0;
            };
            QStringList lines;
            if (still() && PointLog::readResultFile(path, &lines) && still()) {
                m_shownReceipt = lines.join(QLatin1Char('\n'));
                m_view.receiptShown(lines, lines.isEmpty());
                read = true;
                break;
            }
            if (!abort)
                pumpFor(10);
            if (attempt >= kReadAttempts && !m_shownReceipt.isEmpty())
                break;
            if (attempt >= kReadAttempts + kExtraReadAttempts) {
                // A receipt that stays unreadable is left where it is for the recovery.
                m_view.message(QStringLiteral("Kvitteringen fra Point terminalen kunne ikke læses (") + name
                               + QStringLiteral("). Filen er gemt i mappen ") + m_t.Mappe
                               + QStringLiteral(" . Kontroller betalingen på terminalen."));
                break;
            }
        }
        m_lastFetchRead = read;
        if (read) {
            if (!abort)
                f.EraseSingleFile(name);
            const QStringList lines =
                m_shownReceipt.isEmpty() ? QStringList() : m_shownReceipt.split(QLatin1Char('\n'));
            collectedLines += lines;
            m_t.SkrivDKLog(BonNr, lines);
        }
    }
    if (abort) {
        OpdBetVej = PointPayment::LaesKortFil(f.path(QStringLiteral("Sale.Card")), variant == Hent::AbortFirst);
        DKOK = true;
        return;
    }
    const QByteArray card = f.LaesKommPFil(Komm::CardData, Komm::CardDataLen);
    if (cardDataPresent(card))
        TolkKortData(PointPayment::cardText(card));
    else
        OpdBetVej.clear();
}

void PointSale::TolkKortData(const QString &cardData)
{
    const PointCardData d = PointPayment::TolkKortData(cardData);
    if (IsDeveloperPC)
        m_view.status(d.OpdBetVej);
    KreditKortNr = d.KreditKortNr;
    KreditkortNrType = d.KreditkortNrType;
    if (IsDeveloperPC)
        m_view.status(QStringLiteral("Type: ") + KreditkortNrType);
    OpdBetVej = d.OpdBetVej;
}

// ---------------------------------------------------------------- the clock, display and menus

int PointSale::tick(int pos)
{
    ++pos;
    if (pos >= lTimeOut)
        pos = 0;
    if (pos > 14)
        m_slowPoll = true;
    return pos;
}

QStringList PointSale::display()
{
    const QStringList d = m_t.files().displayLines();
    if (!d.value(1).isEmpty())
        FejlTekst = d.value(1);
    return d;
}

std::optional<PointMenuRequest> PointSale::takeMenuRequest()
{
    PointFiles &f = m_t.files();
    if (f.LaesKommPFil(Komm::MenuRequest, 1) != "1")
        return std::nullopt;
    f.WriteKommPFil("0", 1, Komm::MenuRequest);
    return PointPayment::parseMenu(f.LaesKommPFil(Komm::MenuRequest, Komm::Extended - Komm::MenuRequest));
}

void PointSale::answerMenu(const QByteArray &answer) { m_t.files().WriteKommPFil(answer, 3, Komm::MenuAnswer); }

// ---------------------------------------------------------------- cancelling

void PointSale::cancelRequest()
{
    m_t.files().WriteKommPFil("1", 1, Komm::CancelRequest);
    m_view.lamp(PointLamp::ESletAlt, "green");
}

void PointSale::abortPayment(PointRecovery::When when)
{
    const std::weak_ptr<int> self = m_life;
    const bool sent = m_transferRunning;
    m_forcedAbort = sent;
    m_view.step(PointSaleStep::Abandoning);
    m_engine.lost();
    DKAfbrudt = true;
    EkspFuldfort = 1;
    collectedLines.clear();
    HentBon(Hent::AbortFirst);
    HentBon(Hent::AbortSecond);
    if (!alive(self))
        return;
    if (sent) {
        // What the driver left is printed at once; the terminal stays marked locked.
        const bool printed = !collectedLines.isEmpty();
        if (printed) {
            m_t.setLog(collectedLines);
            m_t.printShown();
            m_t.SkrivPointBonFil(BonNr, collectedLines);
        }
        m_view.tellUnfinished(when, printed);
    }
    if (!alive(self))
        return;
    m_t.files().EraseSingleFile(m_t.ResultatFilNavn);
    for (const QString &name : kCleanupB)
        m_t.files().EraseSingleFile(name);
    m_view.step(PointSaleStep::Abandoned);
}

// ---------------------------------------------------------------- the clerk's information

QStringList PointSale::signatureInfo()
{
    return {QStringLiteral(" "),
        QStringLiteral("Når der vælges underskrifts godkendelse, er det VIGTIGT, at kunden VENTER med at "
                       "føre kortet igennem til beløbet er overført fra Kolvani Salgsregistrering. "),
        QStringLiteral(" "),
        QStringLiteral("Kører kunden kortet igennem før overførsel fra Kolvani Salgsregistrering, vil "
                       "Point Terminalen går i \"PIN Kode tilstand\" "),
        QStringLiteral(" "),
        QStringLiteral("Ved underskrifts godkendelse, beder Kolvani Salgsregistrering om, at terminalen "
                       "går i \"Underskrifts tilstand\". "),
        QStringLiteral(" "), QStringLiteral("Herved bliver terminal transaktionen afbrudt af terminalen. "),
        QStringLiteral(" "), QStringLiteral("Tryk på en tast for at fortsætte. ")};
}

QStringList PointSale::offlineInfo()
{
    return {QStringLiteral(" "), QStringLiteral("Du er ved at udføre en offline transaktion. "),
        QStringLiteral(" "),
        QStringLiteral("Det skal bemærkes, at denne type transaktion har en større selvrisiko end "
                       "almindelig transaktioner.  "),
        QStringLiteral(" "), QStringLiteral("Offline transaktioner er altid underskrift baseret."),
        QStringLiteral(" "), QStringLiteral("Tryk på en tast for at fortsætte. ")};
}

QStringList PointSale::forcedAbortInfo()
{
    return {QStringLiteral(" "), QStringLiteral("Du er ved at afbryde en dankorts / kreditkorts transaktion. "),
        QStringLiteral(" "), QStringLiteral("Dette er IKKE normal fremgangsmåde. "), QStringLiteral(" "),
        QStringLiteral("Den afbrydelse, BØR KUN anvendes, hvis der ikke er andre muligheder for at afbryde "
                       "rutinen. "),
        QStringLiteral(" "),
        QStringLiteral("Normalt, vil man forsøge at trykke på tasten \"AFBRYD KOMMUNIKATION\". "),
        QStringLiteral("Dette kan foretages indtil kunden har tastet GODKEND på kundedelen. "),
        QStringLiteral("Trykkes der på tasten \"AFBRYD KOMMUNIKATION\" kan der godt gå et par sekunder, førend "
                       "programmet er klar til at afbryde."),
        QStringLiteral("Herefter skal man i nogle tilfælde trykke på tasten \"OK\" for at programmet "
                       "fortsætter. "),
        QStringLiteral(" ")};
}

// ---------------------------------------------------------------- booking

bool PointKortlinieBogfoert(ReceiptStore &store, int bonNr, Money amount)
{
    const int art = amount <= Money() ? BonArt::Retur : BonArt::Betaling;
    const Money want = amount < Money() ? -amount : amount;
    for (const BonLinie &l : store.LaesBon(bonNr).Linier)
        if (l.Art == art && l.Betvej.startsWith(QStringLiteral("Kort : ")) && l.Salgspris == want)
            return true;
    return false;
}

PointStartBooking PointBookApproved(PointTerminal &t, ReceiptStore &store,
                                    const std::function<QString(const QString &)> &maskCardNumber)
{
    PointStartBooking b;
    const PointPending p = t.pendingPayment();
    if (!p.locked || p.answer != 0 || p.bonNr <= 0)
        return b;
    const Money oere = Money::fromOere(PointFiles::trimmed(p.amount).toLongLong());
    const Money amount = p.transType == "FLX_TRANS_REFUND" ? -oere : oere;
    if (amount == Money() || p.amount != PointPayment::amountField(amount))
        return b;
    b.bonNr = p.bonNr;
    b.amount = amount;
    try {
        const BonIndhold bon = store.LaesBon(p.bonNr);
        if (!bon.Hoved)
            return b; // no receipt in progress holds it: the unlock in F7 settles it
        if (!PointKortlinieBogfoert(store, p.bonNr, amount)) {
            const PointCardData card = PointPayment::TolkKortData(PointPayment::cardText(p.cardData));
            const QString tekst = QStringLiteral("Kort : ") + maskCardNumber(card.KreditKortNr) + QStringLiteral(",")
                                  + card.KreditkortNrType;
            const Money abs = amount < Money() ? -amount : amount;
            store.IndsaetBonLinie(p.bonNr, LinieType::Betaling, amount < Money() ? BonArt::Retur : BonArt::Betaling, 0,
                                  abs, Money(), tekst.left(100), card.OpdBetVej.left(11));
        }
    } catch (const std::exception &e) {
        b.result = PointStartBooking::Result::Failed;
        b.error = QString::fromLocal8Bit(e.what());
        return b; // the mark stays: the next card payment on the receipt books it
    }
    t.BetalingBogfoert();
    b.result = PointStartBooking::Result::Booked;
    return b;
}

PointBefore PointSettleBefore(PointTerminal &t, int bonNr, Money amount, const std::function<bool(Money)> &cardLineBooked)
{
    PointBefore b;
    const PointPending p = t.pendingPayment();
    b.settle = PointEngine::Settle(p, bonNr, amount, p.locked && cardLineBooked && cardLineBooked(amount));
    b.pendingBonNr = p.bonNr;
    if (b.settle == PointSettle::Approved)
        b.card = PointPayment::TolkKortData(PointPayment::cardText(p.cardData));
    if (b.settle == PointSettle::Declined || b.settle == PointSettle::AlreadyBooked)
        t.files().WriteKommPFil("0", 1, Komm::PaymentFlag);
    return b;
}
