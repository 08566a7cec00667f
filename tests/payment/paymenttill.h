#pragma once
// A till for the payment tests: a store on a test database, a receipt of one item of 150,00,
// and what the sale screen would tell the payment dialog it received and has left.
#include "../sales/receiptstore_fixture.h"
#include "kroner.h"

#include <QStringList>
#include <functional>
#include <memory>

struct PaymentTill {
    explicit PaymentTill(const std::function<void(const QString &)> &beforeConnect = {})
    {
        if (beforeConnect)
            beforeConnect(t.path);
        dm = t.module();
        ctx = std::make_unique<AppContext>(*dm);
        ctx->settings.MOMSSATS = 25;
        ctx->clerk.EkspNr = "3";
        ctx->clerk.EkspNavn = "Kasse";
        store = std::make_unique<ReceiptStore>(*ctx);
    }
    void nyBonMedVare()
    {
        store->NulstilSalg();
        store->StartBon();
        store->IndsaetBonLinie(store->state.AktuelBonNr, LinieType::Vare, 0, 1, kr(150), Money(), "Bog", "4711");
    }
    // The payment and change lines as "ART|BETVEJ|amount".
    QStringList lines()
    {
        QStringList out;
        for (const BonLinie &l : store->LaesBon(store->state.AktuelBonNr).Linier)
            if (l.Art != BonArt::Vare)
                out << QString("%1|%2|%3").arg(l.Art).arg(l.Betvej).arg(l.Salgspris.kroner(), 0, 'f', 2);
        return out;
    }
    TestDb t;
    std::unique_ptr<TDMOffline> dm;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ReceiptStore> store;
    Money modtaget = Money::fromOere(20000);
    Money rest = Money::fromOere(15000);
};
