#pragma once
#include <QString>
#include <stdexcept>

// Base of every error the till raises itself; carries a user-facing text.
class KError : public std::runtime_error {
public:
    explicit KError(const QString &msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    QString message() const { return m_msg; }
private:
    QString m_msg;
};
