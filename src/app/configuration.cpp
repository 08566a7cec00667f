#include "configuration.h"
#include "inputgate.h"
#include "settingsstore.h"
#include "passwordhash.h"

#include <QFile>

namespace {
const QString GENERAL = QStringLiteral("GENERAL");
const QString EKSPORT = QStringLiteral("EKSPORT");
const QString POINT = QStringLiteral("POINT");
const QString kDefaultExportPassword = QStringLiteral("Vastrunol");

template <class Write> void writeBack(AppContext &ctx, QStringList *failures, Write write)
{
    try {
        write();
    } catch (const KError &e) {
        ctx.WriteDumpFil(e.message());
        if (failures)
            failures->append(e.message());
    }
}
}

namespace Configuration {

QString defaultDatabasePassword() { return QStringLiteral("Kasseno"); }

QString iniPathFor(const QString &configFolder) { return configFolder + "/KolvaniOffline.ini"; }

void WriteNewIniFile(AppContext &ctx, const QString &databaseAlias)
{
    IniFile &ini = ctx.KolvaniOffLineIni;
    ini.writeBool(GENERAL, "Debug mode", false);
    ini.writeString(GENERAL, "DataBaseUser", "Offline");
    ini.writeString(GENERAL, "DataBasePwd", defaultDatabasePassword());
    ini.writeString(EKSPORT, "Eksportsti", ctx.ConfigFolder);
    ini.writeString(GENERAL, "DatabaseAliasA", databaseAlias);
    ini.writeInteger(GENERAL, "StopIKode", 0);
    ini.writeInteger(GENERAL, "StregKoderIBonData", 0);
    ini.writeInteger(GENERAL, "Elektronisk Gavekort2", 0);
    ini.writeBool(POINT, "Offline trans", false);
    // The file holds the database password.
    QFile::setPermissions(ini.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

void LoadStartupKeys(AppContext &ctx, QStringList *writeFailures)
{
    IniFile &ini = ctx.KolvaniOffLineIni;
    StartupKeys &k = ctx.startup;
    k.DebugMode = ini.readBool(GENERAL, "Debug mode", false);
    ctx.log.enabled = k.DebugMode;
    ctx.log.configFolder = ctx.ConfigFolder;
    ctx.log.keepDays = ini.readInteger(GENERAL, "Debug log dage", 90);

    k.DataBaseUser = ini.readString(GENERAL, "DataBaseUser", "Offline");
    if (k.DataBaseUser.isEmpty()) {
        k.DataBaseUser = QStringLiteral("Offline");
        writeBack(ctx, writeFailures, [&] { ini.writeString(GENERAL, "DataBaseUser", k.DataBaseUser); });
    }
    k.DataBasePwd = ini.readString(GENERAL, "DataBasePwd", defaultDatabasePassword());
    if (k.DataBasePwd.isEmpty()) {
        k.DataBasePwd = defaultDatabasePassword();
        writeBack(ctx, writeFailures, [&] { ini.writeString(GENERAL, "DataBasePwd", k.DataBasePwd); });
    }
    k.Eksportsti = ini.readString(EKSPORT, "Eksportsti", ctx.ConfigFolder);
    if (k.Eksportsti.trimmed().isEmpty()) {
        k.Eksportsti = ctx.ConfigFolder;
        writeBack(ctx, writeFailures, [&] { ini.writeString(EKSPORT, "Eksportsti", k.Eksportsti); });
    }
    k.DatabaseAliasA = ini.readString(GENERAL, "DatabaseAliasA", QString());

    // Secrets that used to be built in; an empty value means the default.
    k.AdminPassword = ini.readString(GENERAL, "DataBaseAdminPwd", QString());
    if (k.AdminPassword.isEmpty())
        k.AdminPassword = QStringLiteral("quillomar");
    const QString exportHash = ini.readString(EKSPORT, "EksportPwdHash", QString());
    k.ExportPasswordHash = exportHash.isEmpty() ? PasswordHash::Setting::ofDefault(kDefaultExportPassword)
                                                : PasswordHash::Setting(exportHash);

    ctx.dm.DataBaseUser = k.DataBaseUser;
    ctx.dm.DataBasePwd = k.DataBasePwd;
    ctx.dm.AdminPassword = k.AdminPassword;

    // How long the till waits for the database server before it tells the clerk the connection
    // is lost: a connect, and any one statement, fetch or commit (milliseconds; 0 = no bound).
    k.DatabaseConnectTimeoutMs = ini.readInteger(GENERAL, "DatabaseConnectTimeoutMs", k.DatabaseConnectTimeoutMs);
    k.DatabaseTimeoutMs = ini.readInteger(GENERAL, "DatabaseTimeoutMs", k.DatabaseTimeoutMs);
    db::Connection::setDefaultTimeouts(k.DatabaseConnectTimeoutMs, k.DatabaseTimeoutMs);
    ctx.dm.Database1.setTimeouts(k.DatabaseConnectTimeoutMs, k.DatabaseTimeoutMs);
    // Keys typed while a database call this long ran are thrown away afterwards.
    InputGate::configure(ini.readInteger(GENERAL, "DatabaseLongWaitMs", 500));

    ctx.WriteDumpFil("INI FIL: " + ini.fileName());
    ctx.WriteDumpFil("DB USer: " + k.DataBaseUser);
    ctx.WriteDumpFil("Export sti: " + k.Eksportsti);
    ctx.WriteDumpFil("Database sti: " + k.DatabaseAliasA);
}

void LoadOptionKeys(AppContext &ctx, QStringList *writeFailures)
{
    IniFile &ini = ctx.KolvaniOffLineIni;
    OptionKeys &o = ctx.options;
    o.StopIKode = ini.readInteger(GENERAL, "StopIKode", 0);
    o.StregKoderIBonData = ini.readInteger(GENERAL, "StregKoderIBonData", 0);
    o.ElektroniskGavekort2 = ini.readInteger(GENERAL, "Elektronisk Gavekort2", 0);
    o.KolvaniElektroniskGavekort = ini.readInteger(GENERAL, "Kolvani Elektronisk Gavekort", 0);
    o.KolvaniElektroniskGavekortLaengde = ini.readInteger(GENERAL, "Kolvani Elektronisk Gavekort længde", 16);
    o.KolvaniAlmindeligeGavekort = ini.readInteger(GENERAL, "Kolvani Almindelige Gavekort", 0);
    o.CurrencyToTerminal = ini.readInteger(POINT, "Currency to terminal", 0);
    o.DobbeltbonVGavekort = ini.readInteger(GENERAL, "Dobbeltbon v. gavekort", 1);
    o.DobbeltbonVTilgodeseddel = ini.readInteger(GENERAL, "Dobbeltbon v. tilgodeseddel", 1);
    writeBack(ctx, writeFailures, [&] { ini.writeBool(POINT, "Offline trans", false); });
}

bool LoadSalesSettings(AppContext &ctx)
{
    TDMOffline &dm = ctx.dm;
    try {
        dm.QGetSettings.open(&dm.trRead);
        if (dm.QGetSettings.eof()) {
            dm.QGetSettings.close();
            dm.trRead.commit();
            return false;
        }
        // The whole row at once: the window is shown before the sales settings are made, and
        // what it shows depends on them (the card terminal's buttons).
        SalesSettings s = ctx.settings;
        ReadSettingsRow(dm.QGetSettings, s);
        dm.QGetSettings.close();
        dm.trRead.commit();
        ctx.settings = s;
        return true;
    } catch (const KError &) {
        dm.QGetSettings.close();
        dm.trRead.rollbackQuietly();
        return false;
    }
}

bool IsDeveloperPC(const AppContext &ctx, const QString &userDomain, const QString &userName)
{
    const IniFile &ini = ctx.KolvaniOffLineIni;
    const QString domain = ini.readString(GENERAL, "DeveloperDomain", QString()).trimmed().toUpper();
    const QString user1 = ini.readString(GENERAL, "DeveloperUser1", QString()).trimmed().toUpper();
    const QString user2 = ini.readString(GENERAL, "DeveloperUser2", QString()).trimmed().toUpper();
    // Nothing configured means no developer machine, also where the environment is empty.
    if (domain.isEmpty() || userName.isEmpty())
        return false;
    const QString u = userName.toUpper();
    return userDomain.toUpper() == domain && ((!user1.isEmpty() && u == user1) || (!user2.isEmpty() && u == user2));
}

}
