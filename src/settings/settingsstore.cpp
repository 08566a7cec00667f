#include "settingsstore.h"
#include "appcontext.h"

namespace {
const char *kCC = "CleanCash";
QString suffix(int i) { return i == 0 ? QString() : QString::number(i); }
}

void ReadSettingsRow(const db::Query &q, SalesSettings &s)
{
    auto f = [&](const QString &name) { return q.field(name); };
    s.ID = f(QStringLiteral("ID")).asInteger();
    for (int i = 0; i < 4; ++i) {
        s.BenytAltValuta[i] = f(QStringLiteral("BENYTALTVALUTA") + suffix(i)).asInteger() == 1;
        s.AltValutaNavn[i] = f(QStringLiteral("ALTVALUTANAVN") + suffix(i)).asString();
        s.AltValutaKurs[i] = f(QStringLiteral("ALTVALUTAKURS") + suffix(i)).asDouble();
    }
    s.UdskrivDobbeltBon = f(QStringLiteral("UDSKRIVDOBBELTBON")).asInteger() == 1;
    s.UdskrivAnnuleretBon = f(QStringLiteral("UDSKRIVANNULERETBON")).asInteger() == 1;
    s.BenytDKKOffline = f(QStringLiteral("BENYTDKKOFFLINE")).asInteger() == 1;
    s.StdBonText = f(QStringLiteral("STDBONTEXT")).asString();
    s.MOMSSATS = f(QStringLiteral("MOMSSATS")).asDouble();
    s.StdVareTekst = f(QStringLiteral("STDVARETEKST")).asInteger();
    for (int i = 0; i < 10; ++i)
        s.VareText[i] = f(QStringLiteral("VARETEXT%1").arg(i + 1)).asString();
    s.AfdelingsNummer = f(QStringLiteral("AFDELINGSNUMMER")).asString();
    s.KasseNummer = f(QStringLiteral("KASSENUMMER")).asString();
}

void ReadCleanCashKeys(const IniFile &ini, SalesSettings &s)
{
    s.CCRegNumber = ini.readString(kCC, QStringLiteral("Reg.number"));
    s.CCComPort = ini.readString(kCC, QStringLiteral("COMPOrt"));
    s.CCBaud = ini.readString(kCC, QStringLiteral("BAUD"), QStringLiteral("9600"));
    s.CCFlow = ini.readString(kCC, QStringLiteral("Flow"), QStringLiteral("DTR"));
    s.CCOptions = ini.readString(kCC, QStringLiteral("Optiosn"));
}

bool LoadAllSettings(AppContext &ctx, QString *error)
{
    auto &dm = ctx.dm;
    SalesSettings s = ctx.settings;
    try {
        // The first row is the store row; it also carries the settings.
        dm.QGetSettings.open(&dm.trRead);
        const bool found = !dm.QGetSettings.eof();
        if (found)
            ReadSettingsRow(dm.QGetSettings, s);
        dm.QGetSettings.close();
        dm.trRead.commit();
        if (!found)
            return false;
    } catch (const KError &e) {
        dm.QGetSettings.close();
        dm.trRead.rollbackQuietly();
        if (error)
            *error = e.message();
        return false;
    }
    ReadCleanCashKeys(ctx.KolvaniOffLineIni, s);
    ctx.settings = s;
    return true;
}
