// Registers receipts in a loop until killed: receiptstore_crash_helper <database file>.
// Receipt n gets 3 + n % 5 item lines and one payment line, so a checker knows its size.
// Prints "open n" once its lines are written and "reg n" once it is registered.
#include "receiptstore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: receiptstore_crash_helper <database>\n");
        return 2;
    }
    TDMOffline dm;
    dm.DataBaseUser = QStringLiteral("Offline");
    dm.DataBasePwd = QStringLiteral("Kasseno");
    dm.Database1.setParams(QString::fromLocal8Bit(argv[1]), dm.DataBaseUser, dm.DataBasePwd);
    AppContext ctx(dm);
    ctx.settings.MOMSSATS = 25;
    ctx.clerk.EkspNr = QStringLiteral("7");
    ctx.clerk.EkspNavn = QStringLiteral("Crash");
    ReceiptStore store(ctx);
    store.showMessage = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    try {
        for (;;) {
            store.NulstilSalg();
            const int nr = store.StartBon();
            const int lines = 3 + nr % 5;
            double total = 0;
            for (int i = 0; i < lines; ++i) {
                store.IndsaetBonLinie(nr, LinieType::Vare, 0, i + 1, BeloebFraKroner(10.5), BeloebFraKroner(2), QStringLiteral("Vare %1").arg(i),
                                      QString::number(1000 + i));
                total += (i + 1) * 10.5;
            }
            store.RegistrerBetaling(KortFlag::Andet, BonArt::Betaling, QStringLiteral("Kontant"), BeloebFraKroner(total));
            std::printf("open %d\n", nr);
            std::fflush(stdout);
            if (!store.RegistrerBon(QString::number(nr)))
                return 1;
            std::printf("reg %d\n", nr);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
