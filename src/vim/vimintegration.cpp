#include "vimintegration.h"

#include "UVerifoneVIMIntegration.h"
#include "ufrmSalg.h"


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

VimOutcome VimIntegration::pay(double amount, int receiptNumber)
{
    VimOutcome out;
    out.trAmount = amount;
    if (!connected())
        return out;
    TfrmVerifoneVIMIntegration &w = *m_window;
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
    out.DDB_CardNumber = w.DDB_CardNumber;
    out.DDB_CardUsed = w.DDB_CardUsed;
    return out;
}
