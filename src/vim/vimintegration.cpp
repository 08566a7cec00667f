#include "vimintegration.h"

#include "UVerifoneVIMIntegration.h"
#include "appcontext.h"
#include "receiptstore.h"
#include "ufrmInfo.h"
#include "ufrmSalg.h"
#include "waitloop.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>


VimIntegration::VimIntegration(AppContext &ctx, ReceiptStore &store, std::function<TfrmBonDirekte *()> printout,
                               QWidget *parent)
    : m_ctx(ctx), m_store(store), m_printout(std::move(printout)), m_parent(parent)
{
}

VimIntegration::~VimIntegration() = default;

TfrmVerifoneVIMIntegration &VimIntegration::create()
{
    if (!m_window) {
        m_window = std::make_unique<TfrmVerifoneVIMIntegration>(m_ctx, &m_store, m_printout ? m_printout() : nullptr,
                                                                m_parent);
        if (configure)
            configure(*m_window);
    }
    return *m_window;
}

void VimIntegration::release() { m_window.reset(); }

void VimIntegration::administration()
{
    TfrmVerifoneVIMIntegration &w = create();
    w.DDB_PaymentMethod = 0;
    w.DDB_DoTimer = false;
    w.exec();
}

void VimIntegration::open()
{
    TfrmVerifoneVIMIntegration &w = create();
    w.DDB_FromStartUp = true;
    w.openClicked();
}

void VimIntegration::close()
{
    if (!m_window)
        return;
    if (m_window->DDB_TerminalConnected)
        m_window->closeClicked();
    release();
}

bool VimIntegration::connected() const { return m_window && m_window->DDB_TerminalConnected; }

VimIntegration::Unanswered VimIntegration::ask(const QString &text, QWidget *parent)
{
    if (askUnanswered)
        return askUnanswered(text);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kortbetaling uafklaret"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("frmVimUafklaret"));
    QPushButton *wait = box.addButton(QStringLiteral("&Vent på svar"), QMessageBox::AcceptRole);
    QPushButton *ok = box.addButton(QStringLiteral("&Godkendt på terminalen"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Ikke gennemført"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Fortryd"), QMessageBox::RejectRole);
    box.setDefaultButton(wait);
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton *c = box.clickedButton();
    return c == ok ? Unanswered::Approved : c == no ? Unanswered::NotDone : c == wait ? Unanswered::Wait : Unanswered::Cancel;
}

std::optional<VimPending> VimIntegration::keptApproval(int receiptNumber)
{
    VimExchange io;
    io.setFolder(m_ctx.KolvaniOffLineIni.readString(QStringLiteral("VIM Integration"), QStringLiteral("Communicationfolder")));
    VimPaymentEngine e(m_window ? m_window->io : io);
    std::optional<VimPending> p = e.pendingFor(receiptNumber);
    if (!p || p->state != VimPending::Approved)
        return std::nullopt;
    // Booked already, when the till stopped between the card line and forgetting the approval.
    BonIndhold bon;
    try {
        bon = m_store.LaesBon(receiptNumber);
    } catch (const std::exception &) {
        return p; // unread: the approval is booked, a second line being the lesser harm
    }
    if (VimSession::alreadyBooked(*p, bon.Linier)) {
        m_ctx.WriteDumpFil(QStringLiteral("VIM betaling på bon %1 var allerede bogført").arg(receiptNumber));
        e.forget(receiptNumber);
        return std::nullopt;
    }
    return p;
}

bool VimIntegration::settleBeforePayment(TfrmVerifoneVIMIntegration &w, int receiptNumber, QWidget *parent)
{
    VimPaymentEngine &e = w.engine;
    for (;;) {
        w.settleLateAnswer();
        std::optional<VimPending> open;
        for (const VimPending &p : e.pending()) {
            if (p.state == VimPending::Sent && !open)
                open = p;
        }
        if (!open)
            return true;
        const QString text = VimSession::unansweredText(*open);
        switch (ask(text, parent)) {
        case Unanswered::Wait: {
            WaitOptions o;
            o.pollMs = w.timing.pollMs;
            o.timeoutMs = w.timing.cancelWaitMs;
            o.watch = {w.io.statusPath()};
            waitUntil([&w] { return w.session.resultReady(); }, o);
            break;
        }
        case Unanswered::Approved:
            m_ctx.WriteDumpFil(QStringLiteral("VIM betaling på bon %1 godkendt af ekspedienten efter terminalens kvittering")
                                   .arg(open->receipt));
            e.markApproved(open->receipt, QStringLiteral("Godkendt på terminal"));
            break;
        case Unanswered::NotDone:
            m_ctx.WriteDumpFil(QStringLiteral("VIM betaling på bon %1 ikke gennemført efter ekspedientens kontrol")
                                   .arg(open->receipt));
            e.forget(open->receipt);
            break;
        case Unanswered::Cancel:
            return false;
        }
    }
}

namespace {
// What the sale screen books for an approval the terminal gave and the till kept.
VimOutcome approvedOutcome(const VimPending &p)
{
    VimOutcome out;
    out.DDB_PaymentDoneOK = true;
    out.trAmount = p.trAmount;
    out.DDB_CardnameUsed = p.cardName;
    out.DDB_CardNumber = p.cardNumber;
    out.DDB_CardUsed = p.cardType;
    return out;
}
} // namespace

VimOutcome VimIntegration::pay(Money amount, int receiptNumber)
{
    VimOutcome out;
    out.trAmount = amount;
    if (m_window)
        m_window->settleLateAnswer();
    // An approval the terminal gave this receipt, not booked yet, is booked now without the
    // terminal, and the card is not charged again.
    if (const std::optional<VimPending> p = keptApproval(receiptNumber)) {
        m_ctx.WriteDumpFil(QStringLiteral("VIM betaling på bon %1 bogføres fra terminalens godkendelse").arg(receiptNumber));
        return approvedOutcome(*p);
    }
    if (!connected())
        return out;
    TfrmVerifoneVIMIntegration &w = *m_window;
    if (!settleBeforePayment(w, receiptNumber, m_parent))
        return out;
    if (const std::optional<VimPending> p = keptApproval(receiptNumber)) // the clerk found it approved
        return approvedOutcome(*p);
    w.DDB_PaymentMethod = 1;
    w.DDB_PaymentDoneOK = false;
    w.DDB_FromStartUp = false;
    w.trReceiptNumber = receiptNumber;
    w.DDB_DoTimer = true;
    w.trAmount = amount;
    w.exec();
    w.DDB_DoTimer = false;
    out.DDB_PaymentDoneOK = w.DDB_PaymentDoneOK;
    out.trAmount = w.trAmount;
    out.DDB_CardnameUsed = w.DDB_CardnameUsed;
    out.DDB_CardNumber = vimcard::maskNumber(w.DDB_CardNumber);
    out.DDB_CardUsed = w.DDB_CardUsed;
    return out;
}

void VimIntegration::booked(int receiptNumber)
{
    if (m_window) {
        m_window->engine.forget(receiptNumber);
        return;
    }
    VimExchange io;
    io.setFolder(m_ctx.KolvaniOffLineIni.readString(QStringLiteral("VIM Integration"), QStringLiteral("Communicationfolder")));
    VimPaymentEngine(io).forget(receiptNumber);
}

void VimIntegration::checkAtStart(QWidget *parent)
{
    TfrmVerifoneVIMIntegration &w = create();
    if (w.engine.pending().isEmpty())
        return;
    w.settleLateAnswer(); // what the program answered while the till was away
    for (const VimPending &p : w.engine.pending())
        if (p.state == VimPending::Approved)
            keptApproval(p.receipt); // forgets one whose card line was committed
    const QList<VimPending> all = w.engine.pending();
    if (all.isEmpty())
        return;
    QStringList lines{QStringLiteral(" ")};
    QList<int> closed; // receipts no longer open: told once, then left to the clerk
    for (const VimPending &p : all) {
        bool open = true;
        try {
            open = m_store.LaesBon(p.receipt).Hoved.has_value();
        } catch (const std::exception &) {
        }
        if (!open)
            closed << p.receipt;
        lines << VimSession::startUpLines(p, open) << QStringLiteral(" ");
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (tell) {
        tell(QStringLiteral("KORTBETALING IKKE AFSLUTTET"), text);
    } else {
        TfrmInfo info(parent);
        info.setWindowTitle(QStringLiteral("KORTBETALING IKKE AFSLUTTET"));
        info.pnlOverskrift->setText(QStringLiteral("KORTBETALINGEN ER MÅSKE GENNEMFØRT !"));
        info.btnFortryd->hide();
        info.Memo1->setPlainText(text);
        info.exec();
    }
    for (int r : closed) {
        m_ctx.WriteDumpFil(QStringLiteral("VIM kortbetaling på afsluttet bon %1 meddelt ekspedienten").arg(r));
        w.engine.forget(r);
    }
}
