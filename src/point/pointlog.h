#pragma once
// What the till writes and reads beside the driver's fixed files: the card receipt logs
// "DKLog.Log" and "P<bonnr>.Bon", the result files, and the lines of the explanation window.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct PointLogOutcome {
    bool folderFailed = false; // the folder could not be made (the writer went on)
    bool writeFailed = false;  // the file could not be opened or written
};

namespace PointLog {
// One record appended to logMappe + "DKLog.Log".
PointLogOutcome writeDKLog(const QString &logMappe, qint64 bonNr, const QStringList &lines);
// The lines appended to logBonMappe + "P" + bonNr + ".Bon".
PointLogOutcome writeBonFile(const QString &logBonMappe, qint64 bonNr, const QStringList &lines);
// The lines of a result file (CR LF or LF ends a line, a CR alone starts one; Windows-1252; a
// no-break space reads as a space); false when it cannot be read.
bool readResultFile(const QString &path, QStringList *lines);
// The lines of the error explanation window for the last answer and the field at offset 415.
QStringList explanationLines(int lastAnswer, const QByteArray &extendedField);
}
