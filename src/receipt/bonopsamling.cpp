#include "bonopsamling.h"

namespace {
QString enLinie(QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral(" | ")); }
}

int AfslutUafsluttedeBonner(ReceiptStore &store, const BonOpsamlingHooks &hooks)
{
    AppContext &ctx = store.context();
    const auto fortael = [&](const QString &t) {
        if (hooks.fortael)
            hooks.fortael(t);
    };
    QVector<UafsluttetBon> bonner;
    try {
        bonner = store.FindUafsluttedeBonner();
    } catch (const std::exception &e) {
        ctx.WriteDumpFil(QStringLiteral("Uafsluttede bonner kunne ikke læses: ") + QString::fromUtf8(e.what()));
        fortael(QStringLiteral("Fejl under søgning efter uafsluttede bonner\r\n") + QString::fromUtf8(e.what()));
        return 0;
    }
    if (bonner.isEmpty())
        return 0;
    ctx.WriteDumpFil(QStringLiteral("Uafsluttede bonner fundet: %1").arg(bonner.size()));
    const CurrentClerk clerk = ctx.clerk;
    for (const UafsluttetBon &b : bonner) {
        const QString nr = QString::number(b.BonNr);
        ctx.WriteDumpFil(QStringLiteral("Uafsluttet bon: ") + enLinie(b.Beskrivelse()));
        // The registration and the cancellation work on the receipt in progress.
        store.GenoptagBon(b);
        if (b.Betalt()) {
            // Killed in the change dialog: the customer still has the change to come. It is
            // booked as cash paid back, as the change dialog's first choice would have, so that
            // the drawer and the books agree once the clerk hands it out.
            const Money total = b.Indhold.SumPris();
            const Money tilbage = b.Indhold.BetaltIalt() - b.Indhold.ReturIalt() - total;
            QString byttepenge;
            if (total > Money() && tilbage > Money()) {
                try {
                    store.RegistrerBetaling(KortFlag::Andet, BonArt::Retur, QStringLiteral("Kontant"), tilbage);
                    byttepenge = QStringLiteral("\r\n\r\nKunden skal have %1 kr. tilbage kontant.")
                                     .arg(tilbage.format());
                    ctx.WriteDumpFil(QStringLiteral("Bon %1: byttepenge %2 kontant bogført")
                                         .arg(nr, tilbage.format()));
                } catch (const std::exception &e) {
                    ctx.WriteDumpFil(QStringLiteral("Bon %1: byttepenge kunne ikke bogføres: %2")
                                         .arg(nr, QString::fromUtf8(e.what())));
                    continue; // left for the next start rather than registered without its change
                }
            }
            // Registered with the unit, printed, drawer and copy, as the end of the sale would:
            // the receipt may have died anywhere between its payment and its registration.
            QString udfoert;
            if (hooks.afslutUdskrivning) {
                const BonAfslutning a = hooks.afslutUdskrivning(b);
                if (a.udskrevet) {
                    ctx.WriteDumpFil(QStringLiteral("Bon %1 udskrevet og skuffen åbnet").arg(nr));
                    udfoert += QStringLiteral("\r\n\r\nBonen er udskrevet, og skuffen er åbnet.");
                } else if (a.alleredeUdskrevet) {
                    ctx.WriteDumpFil(QStringLiteral("Bon %1 var udskrevet før stoppet").arg(nr));
                    udfoert += QStringLiteral("\r\n\r\nBonen var udskrevet og er ikke udskrevet igen.");
                }
                if (a.kopi)
                    udfoert += QStringLiteral("\r\nKopien er udskrevet.");
                if (!a.fejl.isEmpty())
                    udfoert += QStringLiteral("\r\nFejl under udskrift: ") + a.fejl;
                if (!a.kontrolkode.isEmpty()) {
                    ctx.WriteDumpFil(QStringLiteral("Bon %1: CleanCash kontrolkode %2").arg(nr, a.kontrolkode));
                    udfoert += a.kontrolkode == QLatin1String("ERROR!!!")
                                   ? QStringLiteral("\r\nBonen kunne ikke registreres i CleanCash (ERROR!!!).")
                                   : QStringLiteral("\r\nRegistreret i CleanCash med kontrolkode ") + a.kontrolkode;
                }
            }
            byttepenge = udfoert + byttepenge;
            const bool ok = store.RegistrerBon(nr);
            ctx.WriteDumpFil(ok ? QStringLiteral("Bon %1 var betalt og er registreret").arg(nr)
                                : QStringLiteral("Bon %1 var betalt, men kunne ikke registreres; den ligger til "
                                                 "næste start").arg(nr));
            if (ok)
                fortael(QStringLiteral("En bon blev ikke afsluttet, da programmet stoppede. Den var betalt og er nu "
                                       "registreret:\r\n\r\n") +
                        b.Beskrivelse() + byttepenge);
            continue;
        }
        const bool genoptag = hooks.spoergGenoptag && hooks.spoergGenoptag(b);
        if (genoptag && hooks.genoptag) {
            ctx.WriteDumpFil(QStringLiteral("Bon %1 genoptages").arg(nr));
            hooks.genoptag(b);
            continue;
        }
        ctx.WriteDumpFil(QStringLiteral("Bon %1 annulleres").arg(nr));
        if (hooks.udskrivAnnulleret && ctx.settings.UdskrivAnnuleretBon)
            hooks.udskrivAnnulleret(b);
        if (store.AnnullerBon(b.BonNr))
            ctx.WriteDumpFil(QStringLiteral("Bon %1 er registreret som annulleret").arg(nr));
        else
            ctx.WriteDumpFil(QStringLiteral("Bon %1 kunne ikke annulleres; den ligger til næste start").arg(nr));
    }
    store.NulstilSalg();
    ctx.clerk = clerk;
    return bonner.size();
}
