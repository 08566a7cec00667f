#include "ccregistration.h"
#include "appcontext.h"
#include "clock.h"
#include "danish.h"
#include "printmarks.h"
#include "ufrmBonDirekte.h"
#include "ufrmSalg.h"
#include "ufrmVent.h"

#include <QApplication>
#include <QMessageBox>
#include <cmath>

namespace {
const QString kError = QStringLiteral("ERROR!!!");
const QString kNotOpened = QStringLiteral("CleanCash er ikke åbnet. \r\n");
const QString kNotReady = QStringLiteral("CleanCash er ikke klar. \r\n");
const QString kCloseFailed = QStringLiteral("CleanCash er gav en fejl. \r\n");
const QString kLead = QStringLiteral("FEJL!   Resultcode: ");
}

CleanCashReceipt CleanCashReceipt::Build(const QDateTime &now, int bonnr, int udskrivType, Money total,
                                         double momssats, bool medMoms)
{
    CleanCashReceipt r;
    r.dateTime = now.toString(QStringLiteral("yyyyMMddHHmm"));
    r.receiptId = QString::number(bonnr);
    r.receiptType = udskrivType == 1 ? 1 : 0;
    r.receiptTotal = Amount(total);
    r.negativeTotal = total > Money() ? QStringLiteral("0,00") : Amount(-total);
    const Money moms = medMoms && momssats > -100 ? total.vatContained(momssats).value_or(Money()) : Money();
    r.vat1 = Rate(momssats) + QLatin1Char(';') + Amount(moms);
    r.vat2 = r.vat3 = r.vat4 = QStringLiteral("0,00;0,00");
    return r;
}

QString CleanCashReceipt::Rate(double percent)
{
    const double r = dk::roundTo(percent, 2);
    return dk::formatFixed(r == 0 ? 0.0 : r, 2); // -0,004 rounds to zero, which has no sign
}

CleanCashRegistration::CleanCashRegistration(AppContext &ctx, ICommunication &unit, std::function<QWidget *()> parent)
    : m_ctx(ctx), m_unit(unit), m_parent(std::move(parent))
{
}

CleanCashRegistration::~CleanCashRegistration() = default;

QString CleanCashRegistration::ConnectionString(const QString &port, const QString &baud, const QString &flow,
                                                const QString &options)
{
    QString s = port + QLatin1Char(':') + baud + QLatin1Char(',') + flow;
    if (!options.isEmpty())
        s += QLatin1Char(',') + options;
    return s;
}

QString CleanCashRegistration::Message(const QString &lead, int code, const QString &codeText)
{
    return lead + QString::number(code) + codeText;
}

void CleanCashRegistration::wait(const QString &text)
{
    TfrmVent *v = m_ctx.frmVent;
    if (!v) {
        if (!m_ownVent)
            m_ownVent = std::make_unique<TfrmVent>();
        v = m_ownVent.get();
    }
    v->TekstTilVisning = text;
    v->show();
    v->OPdater();
}

void CleanCashRegistration::endWait()
{
    if (m_ctx.frmVent)
        m_ctx.frmVent->hide();
    if (m_ownVent)
        m_ownVent->hide();
}

void CleanCashRegistration::log(int art, int bonnr, const QString &text)
{
    m_ctx.dm.WriteCleanCash(art, bonnr, text, m_ctx.settings.AfdelingsNummer, m_ctx.settings.KasseNummer);
}

void CleanCashRegistration::fail(const QString &shownLead, const QString &logPrefix, const QString &message)
{
    endWait(); // never a message over the wait window
    const QString shown = shownLead + message;
    if (showMessage) {
        showMessage(shown);
    } else {
        // Over the sale screen while it prints, over the main window at start and end.
        QWidget *p = QApplication::activeModalWidget();
        if (!p && m_parent)
            p = m_parent();
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), shown, QMessageBox::Ok,
                        p ? p : QApplication::activeWindow());
        box.exec();
    }
    log(255, 0, logPrefix + message);
}

void CleanCashRegistration::Open()
{
    m_ctx.CC_Ready = false;
    const SalesSettings &s = m_ctx.settings;
    if (s.CCRegNumber.isEmpty() || s.CCComPort.isEmpty() || s.CCFlow.isEmpty() || s.CCBaud.isEmpty()) {
        // Active but not openable: every sale would be refused, so say why now.
        if (m_ctx.CleanCashActive())
            fail(kNotOpened, QStringLiteral("Open (1) CleanCash - Fejl "),
                 QStringLiteral("FEJL!   Flow er ikke udfyldt under CleanCash i indstillingerne"));
        return;
    }
    wait(QStringLiteral("Vent. Aktiverer CleanCash.. .. .."));
    try {
        int r = m_unit.Open(ConnectionString(s.CCComPort, s.CCBaud, s.CCFlow, s.CCOptions));
        if (r != 0)
            return fail(kNotOpened, QStringLiteral("Open (1) CleanCash - Fejl "),
                        Message(kLead, r, CleanCash::ResultText(r)));
        try {
            r = m_unit.RegisterPos(s.CCRegNumber, s.KasseNummer);
        } catch (const CleanCashError &e) {
            return fail(kNotOpened, QStringLiteral("Open (2) CleanCash - Fejl "), QStringLiteral("FEJL!   ") + e.message());
        }
        if (r != 0)
            return fail(kNotOpened, QStringLiteral("Open (2) CleanCash - Fejl "),
                        Message(kLead, r, CleanCash::ResultText(r)));
        try {
            r = m_unit.CheckStatus();
        } catch (const CleanCashError &e) {
            return fail(kNotReady, QStringLiteral("CleanCash not ready - Fejl "), QStringLiteral("FEJL!   ") + e.message());
        }
        if (r != 0)
            return fail(kNotReady, QStringLiteral("CleanCash not ready - Fejl "),
                        Message(kLead, r, CleanCash::StatusText(r)));
    } catch (const CleanCashError &e) {
        return fail(kNotOpened, QStringLiteral("Open (1) CleanCash - Fejl "), QStringLiteral("FEJL!   ") + e.message());
    }
    m_ctx.CC_Ready = true;
    log(100, 0, QStringLiteral("CleanCash Ready"));
    endWait();
}

void CleanCashRegistration::TjekCleanCash()
{
    if (!m_ctx.CleanCashActive())
        return;
    m_unit.WaitIdle(m_unit.TimeoutMs());
    wait(QStringLiteral("Vent. Kontrollerer CleanCash modul..."));
    QString message;
    try {
        const int r = m_unit.CheckStatus();
        if (r == 0) {
            m_ctx.CC_Ready = true;
            log(100, 0, QStringLiteral("CleanCash Ready"));
            endWait();
            return;
        }
        message = Message(kLead, r, CleanCash::StatusText(r));
    } catch (const CleanCashError &e) {
        message = QStringLiteral("FEJL!   ") + e.message();
    }
    m_ctx.CC_Ready = false;
    fail(kNotReady, QStringLiteral("CleanCash not ready - Fejl "), message);
}

bool CleanCashRegistration::readyForRegistration()
{
    // A call that passed its bound is waited for once more, or every call now is refused.
    m_unit.WaitIdle(m_unit.TimeoutMs());
    // Under the registration's own wait window: one window for the whole registration.
    wait(QStringLiteral("Starting on CleanCash receipt"));
    QString message;
    try {
        const int r = m_unit.CheckStatus();
        if (r == 0) {
            m_ctx.CC_Ready = true;
            return true;
        }
        message = Message(kLead, r, CleanCash::StatusText(r));
    } catch (const CleanCashError &e) {
        message = QStringLiteral("FEJL!   ") + e.message();
    }
    m_ctx.CC_Ready = false;
    fail(kNotReady, QStringLiteral("CleanCash not ready - Fejl "), message);
    return false;
}

CleanCashRegistration::Held CleanCashRegistration::held(int bonnr, int type, QString *code)
{
    const int art = type == 1 ? 2 : 1;
    try {
        if (const std::optional<QString> logged = PrintMarks::Find(m_ctx, bonnr, art); logged && *logged != kError) {
            *code = *logged;
            return Held::Logged;
        }
    } catch (const std::exception &) {
        // The log cannot be read: the unit's own record decides.
    }
    if (!m_unit.WaitIdle(m_unit.TimeoutMs()))
        return Held::Unknown;
    try {
        if (const std::optional<CleanCashLastRegistration> last = m_unit.LastRegistration()) {
            // A copy is sent only after its receipt: a later registration of the receipt's number
            // means the receipt itself is held.
            if (last->receiptId == QString::number(bonnr) && (type == 0 || last->receiptType == 1)
                && !last->controlCode.isEmpty()) {
                *code = last->controlCode;
                return Held::Yes;
            }
            return Held::No;
        }
        // A driver that cannot say: only the late answer of the call given up on tells.
        if (!(m_doubt && m_doubt->bonnr == bonnr && m_doubt->type == type))
            return Held::No;
        const std::optional<int> late = m_unit.LateResult();
        if (!late)
            return Held::Unknown;
        if (*late != 0)
            return Held::No;
        *code = m_unit.LastControlCode();
        return Held::Yes;
    } catch (const CleanCashError &) {
        return Held::Unknown;
    }
}

void CleanCashRegistration::VerifyBeforeSending(int bonnr) { m_verifyBonnr = bonnr; }

QString CleanCashRegistration::RegisterPrintout(int bonnr, int udskrivType, std::optional<Money> total, bool medMoms) noexcept
{
    QString result = kError;
    const int type = udskrivType == 1 ? 1 : 0;
    const int art = type == 1 ? 2 : 1;
    try {
        if (!readyForRegistration()) {
            endWait();
            return result;
        }
        const std::optional<Money> &amount = total;
        if (!amount) {
            fail({}, QStringLiteral("Send Receipt - Fejl "),
                 QStringLiteral("FEJL (2)!   Bon %1 har et ugyldigt beløb og sendes ikke").arg(bonnr));
            return result;
        }
        // A receipt whose registration is in doubt is asked about before it is sent: never
        // two registrations of one printout.
        bool ask = bonnr == m_verifyBonnr || (m_doubt && m_doubt->bonnr == bonnr && m_doubt->type == type);
        if (m_doubt && !ask) {
            // An earlier receipt's answer that came late is logged now.
            QString code;
            const Doubt d = *m_doubt;
            const Held h = held(d.bonnr, d.type, &code);
            if (h == Held::Yes)
                log(d.type == 1 ? 2 : 1, d.bonnr, code);
            if (h != Held::Unknown)
                m_doubt.reset();
        }
        for (int attempt = 0; attempt < 3 && result == kError; ++attempt) {
            try {
                if (ask) {
                    wait(QStringLiteral("Starting on CleanCash receipt"));
                    QString code;
                    const Held h = held(bonnr, type, &code);
                    if (h == Held::Yes || h == Held::Logged) {
                        result = code;
                        if (h == Held::Yes)
                            log(art, bonnr, code);
                        m_doubt.reset();
                        break;
                    }
                    if (h == Held::Unknown) {
                        fail({}, QStringLiteral("Send Receipt - Fejl "),
                             QStringLiteral("FEJL (2)!   CleanCash har ikke svaret på bon %1; den sendes ikke igen, "
                                            "før enheden har svaret")
                                 .arg(bonnr));
                        break;
                    }
                    ask = false;
                    if (m_doubt && m_doubt->bonnr == bonnr)
                        m_doubt.reset();
                }
                wait(QStringLiteral("Starting on CleanCash receipt"));
                int r = 0;
                try {
                    r = m_unit.StartReceipt();
                } catch (const CleanCashError &e) {
                    fail({}, QStringLiteral("Start Receipt - Fejl "), QStringLiteral("FEJL (1)!   ") + e.message());
                    continue;
                }
                try {
                    m_ctx.CC_UnitID = m_unit.UnitId();
                } catch (const CleanCashError &) {
                    // The identity is read whatever the result; a unit that cannot give it keeps the last one.
                }
                if (r != 0) {
                    fail({}, QStringLiteral("Start Receipt - Fejl "),
                         Message(QStringLiteral("FEJL (1)!   Resultcode: "), r, CleanCash::ResultText(r)));
                    continue;
                }
                const CleanCashReceipt d =
                    CleanCashReceipt::Build(Clock::now(), bonnr, udskrivType, *amount, m_ctx.settings.MOMSSATS, medMoms);
                QString message;
                try {
                    r = m_unit.SendReceipt(d.dateTime, d.receiptId, d.receiptType, d.receiptTotal, d.negativeTotal,
                                           d.vat1, d.vat2, d.vat3, d.vat4);
                    if (r == 0) {
                        // Taken: from here on only its control code is read again.
                        ask = true;
                        m_doubt = Doubt{bonnr, type};
                        result = m_unit.LastControlCode();
                        m_doubt.reset();
                        log(art, bonnr, result);
                        continue;
                    }
                    message = Message(QStringLiteral("FEJL (2)!   Resultcode: "), r, CleanCash::ResultText(r));
                    if (r == CleanCash::InvalidParameter)
                        message += QStringLiteral("\r\n  Parameter: ") + QString::number(m_unit.LastExtendedError());
                } catch (const CleanCashTimeout &e) {
                    // The unit may still register it: asked, not sent, at the next attempt.
                    result = kError;
                    ask = true;
                    m_doubt = Doubt{bonnr, type};
                    message = QStringLiteral("FEJL (2)!   ") + e.message();
                } catch (const CleanCashError &e) {
                    result = kError;
                    message = QStringLiteral("FEJL (2)!   ") + e.message();
                }
                fail({}, QStringLiteral("Send Receipt - Fejl "), message);
            } catch (...) {
                // Whatever broke, the receipt is printed and registered with "ERROR!!!".
                result = kError;
            }
        }
    } catch (...) {
        result = kError;
    }
    try {
        endWait();
    } catch (...) {
    }
    return result;
}

void CleanCashRegistration::Close()
{
    const SalesSettings &s = m_ctx.settings;
    if (s.CCRegNumber.isEmpty() || s.CCComPort.isEmpty() || s.CCFlow.isEmpty() || s.CCBaud.isEmpty())
        return;
    wait(QStringLiteral("Vent. Lukker CleanCash.. .. .."));
    QString message;
    try {
        const int r = m_unit.Close();
        if (r == 0) {
            log(101, 0, QStringLiteral("CleanCash Closed"));
            endWait();
            return;
        }
        message = Message(kLead, r, CleanCash::ResultText(r));
    } catch (const CleanCashError &e) {
        message = QStringLiteral("FEJL!   ") + e.message();
    }
    fail(kCloseFailed, QStringLiteral("Close CleanCash - Fejl "), message);
}

void CleanCashRegistration::Attach(TsfrmSalg &salg, TfrmBonDirekte &bon)
{
    salg.hooks.TjekCleanCash = [this] { TjekCleanCash(); };
    TfrmBonDirekte *b = &bon;
    bon.RegisterControlUnit = [this, b](int bonnr, int kind, Money total) {
        return RegisterPrintout(bonnr, kind, total, b->MedMoms);
    };
}
