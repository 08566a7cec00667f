#pragma once
// Loading the in-memory settings of a run (the sales settings hold them, AppContext::settings).
#include <QString>
struct AppContext;
struct SalesSettings;
class IniFile;
namespace db { class Query; }

// The full load: the whole settings row (QGetSettings), the department and till numbers of
// the store row and the five "CleanCash" keys. False, with the settings untouched, when the
// row is missing or cannot be read (then *error holds the database's message, if any).
bool LoadAllSettings(AppContext &ctx, QString *error = nullptr);

// The settings columns of the current row of q.
void ReadSettingsRow(const db::Query &q, SalesSettings &s);
// "Reg.number", "COMPOrt", "BAUD" ("9600"), "Flow" ("DTR"), "Optiosn".
void ReadCleanCashKeys(const IniFile &ini, SalesSettings &s);
