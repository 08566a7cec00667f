#pragma once
// Reading and writing KolvaniOffline.ini at start-up, and the first look at the settings row.
#include "appcontext.h"

namespace Configuration {

// The built-in default of "DataBasePwd".
QString defaultDatabasePassword();
// ConfigFolder + "/KolvaniOffline.ini" (plain concatenation, as every path of the folder).
QString iniPathFor(const QString &configFolder);
// A new configuration file with the start-up lines, in their order; readable by its owner only.
void WriteNewIniFile(AppContext &ctx, const QString &databaseAlias);
// "Debug mode", "DataBaseUser", "DataBasePwd", "Eksportsti", "DatabaseAliasA" (+ the secrets kept as settings).
// A write-back that fails (a read-only file) keeps the value in memory and is logged and
// added to writeFailures; the start goes on.
void LoadStartupKeys(AppContext &ctx, QStringList *writeFailures = nullptr);
// The option keys of "GENERAL" and "POINT"; writes "POINT" "Offline trans" false, a failure as above.
void LoadOptionKeys(AppContext &ctx, QStringList *writeFailures = nullptr);
// True when the settings row exists; loads its settings columns (as the sales settings do).
bool LoadSalesSettings(AppContext &ctx);
// The developers' machines, from the configured domain and two user names.
bool IsDeveloperPC(const AppContext &ctx, const QString &userDomain, const QString &userName);

}
