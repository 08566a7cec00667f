#pragma once
// The gift card sale types of the sale screen's "Gavekort" menu: issuing an electronic gift
// card, putting money on one, and issuing a Kolvani electronic gift card.
#include "receiptstore.h"

class TsfrmSalg;

namespace Gavekort {

// What a sale type puts into the entry fields.
struct Opsaetning {
    QString varenr;
    QString varetekst;
    bool tekstLaast = false;
    QString antal;
    bool fokusPaaPris = false; // otherwise the item text
};
// nullopt for the normal and VAT-free types.
std::optional<Opsaetning> OpsaetningFor(Ekspeditionstype t);

// Sets the screen's three gift card hooks.
void Attach(TsfrmSalg &salg, ReceiptStore &store);

// The menu entry: sets the sale type up (the transfer asks first).
void StartSalg(TsfrmSalg &s, ReceiptStore &store, Ekspeditionstype t);
// The Kolvani card number in the item text: its length, and that it was never issued here.
// Refused: the window says why, the text is emptied and focused, false is returned.
bool KolvaniKortTjek(TsfrmSalg &s, ReceiptStore &store);
// After a finished electronic gift card issue.
void Paamindelse(TsfrmSalg &s);

}
