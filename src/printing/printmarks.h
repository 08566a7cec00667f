#pragma once
// What this till has printed and registered for a receipt, as CLEANCASH records it: the
// control codes (ART 1 receipt, 2 copy) and the marks of a finished printout (ART 10 receipt,
// 11 copy). A till that died mid-sale reads them to finish the receipt without a second
// printout or a second registration.
#include <QString>
#include <optional>

struct AppContext;

namespace PrintMarks {
enum Art { ControlCode = 1, CopyControlCode = 2, Printed = 10, CopyPrinted = 11 };

// After a printout of kind 0 (receipt) or 1 (copy) has gone to the printer, with the webshop
// password it printed (registered with the receipt later, so kept with the mark).
void MarkPrinted(AppContext &ctx, int bonnr, int udskrivType, const QString &webshopKode = {}) noexcept;
// The webshop password kept with a mark's text, or empty.
QString WebshopKodeOf(const QString &markText);
// The last row of that kind this till wrote for the receipt: its CONTROLCODE text, or nullopt.
// Throws DbError when the table cannot be read.
std::optional<QString> Find(AppContext &ctx, int bonnr, int art);
}
