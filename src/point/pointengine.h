#pragma once
// The state of one card payment on the Point terminal, without widgets: TfrmPointBet shows it.
// A payment is approved or declined only when the terminal said so; everything else after the
// request was sent (a lost or late answer, a driver error after the customer approved, a driver
// that died or went silent, a forced abort, a till that died) is unknown. While a payment is
// unknown, or approved and not yet booked, the payment mark at offset 162 stays "1", and the
// next card payment on that receipt is settled from what the terminal left first:
//   PointPending p = PointEngine::Pending(files);
//   switch (PointEngine::Settle(p, bonNr, amount, cardLineBooked)) ...
#include "money.h"

#include <QByteArray>
#include <QString>

class PointFiles;

enum class PointResult { NotSent, Waiting, Approved, Declined, Unknown };

// What KOMM2.P says about the last payment request.
struct PointPending {
    bool locked = false;     // offset 162 is "1"
    int bonNr = 0;           // offset 98
    QByteArray amount;       // offset 46, 20 digits
    QByteArray transType;    // offset 66, trimmed
    int answer = 0;          // offset 23, decoded
    QByteArray cardData;     // offsets 120-159 as the driver left them
};

enum class PointSettle {
    Free,          // no payment outstanding: send a new one
    Approved,      // the terminal approved this payment and the till never booked it: book it now
    Declined,      // the terminal declined it: nothing to book, a new payment may go
    AlreadyBooked, // approved and booked; only the mark was left: a new payment may go
    Unknown,       // what the terminal did is not known: check it on the terminal first
    OtherReceipt,  // the outstanding payment belongs to another receipt
};

class PointEngine {
public:
    void sent();
    void customerApproved() { m_customerApproved = true; }
    bool hasCustomerApproved() const { return m_customerApproved; }
    // One decoded answer (Answer::None: nothing yet). Returns the result after it.
    PointResult answer(int a);
    // The answer is lost: the driver died or went silent, or the clerk forced the abort.
    void lost();
    PointResult result() const { return m_result; }
    // The mark at 162 stays "1": sent and not yet known, unknown, or approved and not booked.
    bool keepLocked() const { return m_result == PointResult::Waiting || m_result == PointResult::Unknown || m_result == PointResult::Approved; }

    // The driver's progress: the bytes it writes changed since the last look. A driver that
    // changes nothing for longer than the bound has died or hangs.
    void look(const QByteArray &komm, const QByteArray &disp, qint64 nowMs);
    bool silent(qint64 nowMs, qint64 boundMs) const { return nowMs - m_lastChangeMs > boundMs; }

    static PointPending Pending(PointFiles &files);
    static PointSettle Settle(const PointPending &p, int bonNr, Money amount, bool cardLineBooked);

private:
    PointResult m_result = PointResult::NotSent;
    bool m_customerApproved = false;
    QByteArray m_lastKomm, m_lastDisp;
    qint64 m_lastChangeMs = 0;
};
