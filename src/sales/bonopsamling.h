#pragma once
// Receipts a till that died left in the work tables, settled when the till starts: a paid
// one is registered, an unpaid one is resumed or cancelled as the clerk chooses. Nothing is
// deleted without being registered, and every decision goes to the debug log.
#include "receiptstore.h"

#include <functional>

struct BonOpsamlingHooks {
    std::function<void(const QString &)> fortael;                // tells the clerk
    std::function<bool(const UafsluttetBon &)> spoergGenoptag;  // true: resume, false: cancel
    std::function<void(const UafsluttetBon &)> genoptag;        // opens the sale screen on it
    // Prints the receipt (and its copy by the sale's rules) and opens the drawer, as the end
    // of a sale does, for a paid receipt that was never printed.
    std::function<void(const UafsluttetBon &)> afslutUdskrivning;
    // Prints the cancelled receipt from the work tables (when the settings ask for it).
    std::function<void(const UafsluttetBon &)> udskrivAnnulleret;
};

// Returns the number of receipts found.
int AfslutUafsluttedeBonner(ReceiptStore &store, const BonOpsamlingHooks &hooks);
