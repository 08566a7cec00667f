// The ways into the Point card payment that the program plugs into the sale screen and the
// start-up: the settling of a payment left outstanding, the booking of an approval the till
// never booked, and the payment window. What they decide is PointSale's (pointsale.h); here it
// is told to the clerk.
#include "UPointBet.h"
#include "UPointHandler.h"
#include "pointrecovery.h"
#include "salesui.h"

bool PointBookApprovedAtStart(TfrmPointHandler2 &h, ReceiptStore &store, QWidget *parent)
{
    const PointStartBooking b = PointBookApproved(h.terminal(), store, &TsfrmSalg::MaskerKortnummer);
    if (b.result == PointStartBooking::Result::Failed)
        salesui::VisBesked(parent, QStringLiteral("Fejl under bogføring af kortbetalingen på bon %1: ").arg(b.bonNr) + b.error);
    if (b.result != PointStartBooking::Result::Booked)
        return false;
    salesui::VisBesked(parent, QStringLiteral("Terminalen godkendte kortbetalingen på bon %1 på %2, før kassen "
                                              "stoppede. Betalingen er nu bogført på bonen; kortet trækkes ikke igen.")
                                   .arg(b.bonNr)
                                   .arg(b.amount.format()));
    return true;
}

PointOutcome RunPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent, Money OvfBelob, int lTimeOut,
                         int BonNr, bool isDeveloperPC, const std::function<bool(Money)> &cardLineBooked)
{
    PointOutcome o;
    o.OvfBelob = OvfBelob;
    // What the terminal did with a payment left outstanding on this receipt comes first.
    const PointBefore b = PointSettleBefore(handler.terminal(), BonNr, OvfBelob,
                                            [&](Money m) { return cardLineBooked && cardLineBooked(m); });
    if (b.settle == PointSettle::Approved) {
        salesui::VisBesked(parent, QStringLiteral("Terminalen godkendte kortbetalingen på bon %1 på %2, før kassen "
                                                  "stoppede. Betalingen bogføres nu; kortet trækkes ikke igen.")
                                       .arg(BonNr)
                                       .arg(OvfBelob.format()));
        o.DKOK = true;
        o.EkspFuldfort = 0;
        o.KreditKortNr = b.card.KreditKortNr;
        o.KreditkortNrType = b.card.KreditkortNrType;
        o.OpdBetVej = b.card.OpdBetVej;
        return o; // the mark goes once the line is committed
    }
    if (b.settle == PointSettle::Unknown || b.settle == PointSettle::OtherReceipt) {
        PointRecovery::TellUnfinishedPayment(parent, QString::number(b.pendingBonNr), PointRecovery::When::BeforePayment);
        o.DKAfbrudt = true;
        o.EkspFuldfort = 1;
        o.Ukendt = true;
        return o;
    }
    TfrmPointBet dlg(ctx, handler, parent);
    dlg.OvfBelob = OvfBelob;
    dlg.lTimeOut = lTimeOut;
    dlg.BonNr = BonNr;
    dlg.IsDeveloperPC = isDeveloperPC;
    dlg.StilleGraenseMs = PointStilleGraenseSetting(ctx) * 1000;
    dlg.exec();
    return dlg.outcome();
}
