#pragma once
#include <QString>

// Passwords that are only compared (the export password) are kept as "pbkdf2:<iterations>:<salt hex>:<hash hex>".
namespace PasswordHash {
QString make(const QString &plain);
bool verify(const QString &stored, const QString &typed);
}
