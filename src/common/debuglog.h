#pragma once
#include <QDate>
#include <QString>
#include <functional>

// The daily debug log ("Debug mode"): one line per entry, "dd-mm-yyyy hh:mm:ss - text".
class DebugLog {
public:
    bool enabled = false;
    QString configFolder; // the log folder is configFolder + "DebugLog/" (plain concatenation)
    // Days' files older than this many days are deleted once a day, when the log is written;
    // 0 or less keeps every file.
    int keepDays = 90;
    // Shows "Fejl: ..." when the file cannot be written; the caller goes on.
    std::function<void(const QString &)> showError;
    void write(const QString &text);
    QString fileFor(const QDate &day) const;

private:
    void prune(const QDate &today);
    QDate m_prunedOn;
};
