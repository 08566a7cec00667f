// The receipt store against plain statements on the same embedded database:
// (a) one item line added through the store and redrawn on the sale screen (OpdaterBon),
//     on receipts of 1, 50 and 200 lines, against one prepared INSERT + COMMIT of the row;
// (b) RegistrerBon of a 50-line receipt against its rows written by plain inserts in one
//     transaction.
#include "receiptstore.h"
#include "benchsupport.h"
#include "testdb.h"
#include "ufrmSalg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
int lastLineId(ReceiptStore &store, int bonnr) { return store.LaesBon(bonnr).Linier.last().ID; }
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TestDb db;
    auto dm = db.module();
    AppContext ctx(*dm);
    ctx.settings.MOMSSATS = 25;
    ctx.clerk.EkspNr = QStringLiteral("1");
    ctx.clerk.EkspNavn = QStringLiteral("Bench");
    ctx.clerk.SalgAktiv = true;
    ReceiptStore store(ctx);
    store.showMessage = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    TsfrmSalg salg(ctx, store);

    std::printf("(a) add one item line: store IndsaetBonLinie + OpdaterBon(1) vs plain INSERT + COMMIT\n");
    const int reps = 40;
    for (int size : {1, 50, 200}) {
        store.NulstilSalg();
        const int nr = store.StartBon();
        for (int i = 0; i < size - 1; ++i)
            store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, BeloebFraKroner(10), BeloebFraKroner(1), QStringLiteral("Fyld %1").arg(i), QStringLiteral("1"));
        std::vector<double> viaStore, storeOnly, plain;
        QElapsedTimer t;
        for (int r = 0; r < reps + 3; ++r) {
            t.start();
            store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1, BeloebFraKroner(49.95), BeloebFraKroner(20), QStringLiteral("Bog"), QStringLiteral("4711"));
            const double line = double(t.nsecsElapsed());
            salg.OpdaterBon(1);
            const double a = double(t.nsecsElapsed());
            store.SletBonLinie(QString::number(nr), QString::number(lastLineId(store, nr)));

            t.start();
            bench::plainItemLine(*dm, nr);
            const double b = double(t.nsecsElapsed());
            store.SletBonLinie(QString::number(nr), QString::number(lastLineId(store, nr)));
            if (r >= 3) { // warm-up rounds left out
                viaStore.push_back(a);
                storeOnly.push_back(line);
                plain.push_back(b);
            }
        }
        const double s = bench::median(viaStore) / 1e3, o = bench::median(storeOnly) / 1e3, p = bench::median(plain) / 1e3;
        std::printf("  %3d lines: store+redraw %8.1f us (store alone %8.1f), plain %8.1f us, ratio %.2f "
                    "(store alone %.2f; goal <= 3 at 50)\n",
                    size, s, o, p, s / p, o / p);
        store.AnnullerBon(nr);
    }

    std::printf("(b) RegistrerBon of a 50-line receipt vs the same 51 BONTRANS rows by plain inserts, one commit\n");
    std::vector<double> reg, plainReg;
    for (int r = 0; r < 15 + 2; ++r) {
        store.NulstilSalg();
        const int nr = store.StartBon();
        for (int i = 0; i < 49; ++i)
            store.IndsaetBonLinie(nr, LinieType::Vare, 0, 1 + i % 3, BeloebFraKroner(19.95), BeloebFraKroner(5), QStringLiteral("Vare %1").arg(i),
                                  QString::number(100000 + i));
        store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, QStringLiteral("Kontant"), BeloebFraKroner(2000));
        const BonIndhold bon = store.LaesBon(nr);

        QElapsedTimer t;
        t.start();
        const bool ok = store.RegistrerBon(QString::number(nr));
        const double a = double(t.nsecsElapsed());
        if (!ok)
            return 1;

        t.start();
        dm->trDefault.startIfInactive();
        const QDateTime dato = bon.Hoved->Dato;
        store.IndsaetBonTrans(99, nr + 100000, QStringLiteral("1"), dato, QStringLiteral("0"), QString(), QString(), Money(), Money(),
                              0, Money(), QString(), QString(), 0);
        for (const BonLinie &l : bon.Linier)
            store.IndsaetBonTrans(l.Art, nr + 100000, QStringLiteral("1"), dato, QStringLiteral("0"), QString(),
                                  l.Varenummer, l.Kostpris, l.Salgspris, l.Antal, l.Momslinie, l.Betvej, l.Varetekst, 0);
        dm->trDefault.commit();
        const double b = double(t.nsecsElapsed());
        if (r >= 2) {
            reg.push_back(a);
            plainReg.push_back(b);
        }
    }
    const double a = bench::median(reg) / 1e3, b = bench::median(plainReg) / 1e3;
    std::printf("  RegistrerBon %8.1f us, plain %8.1f us, ratio %.2f (goal <= 1.5)\n", a, b, a / b);
    return 0;
}
