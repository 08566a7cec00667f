#pragma once
// Receipts a till that died left in the work tables, settled when the till starts: a paid
// one is registered, an unpaid one is resumed or cancelled as the clerk chooses. Nothing is
// deleted without being registered, and every decision goes to the debug log.
#include "receiptstore.h"

#include <functional>

// What finishing a paid receipt did, told to the clerk.
struct BonAfslutning {
    bool udskrevet = false;          // the receipt was printed now (and the drawer opened)
    bool alleredeUdskrevet = false;  // it had been printed before the stop
    bool kopi = false;               // its copy was printed now
    QString kontrolkode;             // its control code (empty without a unit)
    QString fejl;                    // a printer fault
};

struct BonOpsamlingHooks {
    std::function<void(const QString &)> fortael;                // tells the clerk
    std::function<bool(const UafsluttetBon &)> spoergGenoptag;  // true: resume, false: cancel
    std::function<void(const UafsluttetBon &)> genoptag;        // opens the sale screen on it
    // Finishes a paid receipt as the end of a sale does: registers it with the control unit
    // and prints it with its control code, opens the drawer and prints its copy by the sale's
    // rules; what the dead run already printed is not printed again.
    std::function<BonAfslutning(const UafsluttetBon &)> afslutUdskrivning;
    // Prints the cancelled receipt from the work tables (when the settings ask for it).
    std::function<void(const UafsluttetBon &)> udskrivAnnulleret;
};

// Returns the number of receipts found.
int AfslutUafsluttedeBonner(ReceiptStore &store, const BonOpsamlingHooks &hooks);
