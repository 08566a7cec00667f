#include "printmarks.h"
#include "appcontext.h"

namespace PrintMarks {
namespace {
const QString kWebshop = QStringLiteral(", webshopkode ");
}

void MarkPrinted(AppContext &ctx, int bonnr, int udskrivType, const QString &webshopKode) noexcept
{
    if (udskrivType != 0 && udskrivType != 1)
        return;
    QString text = udskrivType == 1 ? QStringLiteral("Kopi udskrevet") : QStringLiteral("Bon udskrevet");
    if (!webshopKode.isEmpty())
        text += kWebshop + webshopKode;
    ctx.dm.WriteCleanCash(udskrivType == 1 ? CopyPrinted : Printed, bonnr, text, ctx.settings.AfdelingsNummer,
                          ctx.settings.KasseNummer);
}

QString WebshopKodeOf(const QString &markText)
{
    const int i = markText.indexOf(kWebshop);
    return i < 0 ? QString() : markText.mid(i + kWebshop.size()).trimmed();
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
