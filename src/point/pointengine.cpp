#include "pointengine.h"
#include "pointfiles.h"
#include "pointpayment.h"

void PointEngine::sent()
{
    m_result = PointResult::Waiting;
    m_customerApproved = false;
    m_lastKomm.clear();
    m_lastDisp.clear();
}

PointResult PointEngine::answer(int a)
{
    if (m_result != PointResult::Waiting)
        return m_result;
    if (a == 0)
        m_result = PointResult::Approved;
    else if (a == 1)
        m_result = PointResult::Declined;
    else if (a == Answer::Undeliverable || (a != Answer::None && m_customerApproved))
        // The terminal may have charged the card.
        m_result = PointResult::Unknown;
    // A driver error before the customer approved keeps the payment waiting; the dialog ends it
    // as not approved.
    return m_result;
}

void PointEngine::lost()
{
    if (m_result == PointResult::Waiting)
        m_result = PointResult::Unknown;
}

void PointEngine::look(const QByteArray &komm, const QByteArray &disp, qint64 nowMs)
{
    if (komm != m_lastKomm || disp != m_lastDisp || m_lastChangeMs == 0) {
        m_lastKomm = komm;
        m_lastDisp = disp;
        m_lastChangeMs = nowMs;
    }
}

PointPending PointEngine::Pending(PointFiles &f)
{
    PointPending p;
    p.locked = f.LaesKommPFil(Komm::PaymentFlag, 1) == "1";
    p.bonNr = PointFiles::trimmed(f.LaesKommPFil(Komm::ReceiptNo, Komm::ReceiptNoLen)).toInt();
    p.amount = f.LaesKommPFil(Komm::Amount, Komm::AmountLen);
    p.transType = PointFiles::trimmed(f.LaesKommPFil(Komm::TransType, Komm::TransTypeLen));
    p.answer = f.SvarAnkommet2();
    p.cardData = f.LaesKommPFil(Komm::CardData, Komm::CardDataLen);
    return p;
}

PointSettle PointEngine::Settle(const PointPending &p, int bonNr, Money amount, bool cardLineBooked)
{
    if (!p.locked)
        return PointSettle::Free;
    if (p.bonNr != bonNr)
        return PointSettle::OtherReceipt;
    const bool same = p.amount == PointPayment::amountField(amount) && p.transType == PointPayment::transType(amount);
    if (p.answer == 1)
        return PointSettle::Declined;
    if (p.answer == 0 && same)
        return cardLineBooked ? PointSettle::AlreadyBooked : PointSettle::Approved;
    return PointSettle::Unknown;
}
