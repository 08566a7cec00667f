#pragma once
#include <QDate>
#include <QString>
#include <functional>

// The daily debug log ("Debug mode"): one line per entry, "dd-mm-yyyy hh:mm:ss - text".
class DebugLog {
public:
    bool enabled = false;
    QString configFolder; // the log folder is configFolder + "DebugLog/" (plain concatenation)
    // Shows "Fejl: ..." when the file cannot be written; the caller goes on.
    std::function<void(const QString &)> showError;
    void write(const QString &text);
    QString fileFor(const QDate &day) const;
};
