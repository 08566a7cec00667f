#include "printmarks.h"
#include "appcontext.h"

namespace PrintMarks {
void MarkPrinted(AppContext &ctx, int bonnr, int udskrivType) noexcept
{
    if (udskrivType != 0 && udskrivType != 1)
        return;
    ctx.dm.WriteCleanCash(udskrivType == 1 ? CopyPrinted : Printed, bonnr,
                          udskrivType == 1 ? QStringLiteral("Kopi udskrevet") : QStringLiteral("Bon udskrevet"),
                          ctx.settings.AfdelingsNummer, ctx.settings.KasseNummer);
}

std::optional<QString> Find(AppContext &ctx, int bonnr, int art)
{
    TDMOffline &dm = ctx.dm;
    db::Query q(dm.Database1, &dm.trCleanCash,
                QStringLiteral("Select First 1 CONTROLCODE From CLEANCASH Where KV_BONNR=:PBONNR And ART=:PART "
                               "And MASKINE=:PMASKINE Order By ID Desc"));
    std::optional<QString> found;
    try {
        dm.trCleanCash.startIfInactive();
        q.setParam(QStringLiteral("PBONNR"), bonnr);
        q.setParam(QStringLiteral("PART"), art);
        q.setParam(QStringLiteral("PMASKINE"), ctx.settings.KasseNummer);
        q.open();
        if (!q.eof())
            found = q.field(0).asString();
        q.close();
        dm.trCleanCash.commit();
    } catch (...) {
        q.close();
        dm.trCleanCash.rollbackQuietly();
        throw;
    }
    return found;
}
}
