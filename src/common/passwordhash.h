#pragma once
#include <QString>

// Passwords that are only compared (the export password) are kept as "pbkdf2:<iterations>:<salt hex>:<hash hex>".
namespace PasswordHash {
QString make(const QString &plain);
bool verify(const QString &stored, const QString &typed);

// A stored hash, or a built-in default whose hash is made when it is first needed: its 20,000
// rounds were half of every start of the till, and only the export dialog compares it.
class Setting {
public:
    Setting() = default;
    Setting(const QString &hash) : m_hash(hash) {} // a hash read from the configuration
    static Setting ofDefault(const QString &plain)
    {
        Setting s;
        s.m_default = plain;
        return s;
    }
    const QString &hash() const
    {
        if (!m_default.isEmpty()) {
            m_hash = make(m_default);
            m_default.clear();
        }
        return m_hash;
    }
    operator QString() const { return hash(); }
    // False while a default has not been hashed yet.
    bool isMade() const { return m_default.isEmpty(); }

private:
    mutable QString m_hash;
    mutable QString m_default;
};
}
