#pragma once
// The file exchange with the VIM integration program: its configuration file, the command
// file it reads, the status and receipt files it writes and their dated archive. No widgets.
#include "money.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// "DDB2VIM_INTG.json": the members the till reads, empty when missing.
struct VimConfig {
    static const QStringList &memberNames(); // in the order they are read
    QMap<QString, QString> values;
    QStringList missing;  // of memberNames, not in the file (or not a plain value)
    QString error;        // the file is unreadable or no JSON object
    bool found = false;   // the file exists
    QString value(const QString &name) const { return values.value(name); }
};
VimConfig readVimConfig(const QString &path);

// The top-level members of a JSON object text in the order they stand in the text, with
// their values as text (strings unquoted). Empty when the text is no JSON object.
QList<QPair<QString, QString>> orderedJsonMembers(const QString &text);

// Decodes a result file: a byte-order mark selects UTF-8 or UTF-16, otherwise Windows-1252.
QString decodeVimFile(const QByteArray &bytes);

namespace vimcmd {
// "#0.00" with the decimal comma: 1234,5 kr. -> "1234,50".
QString amount(Money v);
// The command word, then each field preceded by the separator. A field cannot carry a line
// break into the one-line command file; such characters are left out.
QString line(const QString &word, const QStringList &fields, const QString &separator);
// What stands for a secret field on the screen and in a log.
QString mask();
}

// What DoReadResults found in "Til_POS".
struct VimResults {
    bool hasStatus = false, hasMS = false, hasUS = false;
    QString status, ms, us;
};

class VimExchange {
public:
    // The configured folder with "/" appended when it does not end in one (empty stays empty).
    void setFolder(const QString &configured);
    QString DDB_Folder;
    QString DDB_FromPOSFolder = QStringLiteral("Fra_POS");
    QString DDB_FromPOSFile = QStringLiteral("FraPOS.TXT");
    QString DDB_ToPOSFolder = QStringLiteral("Til_POS");
    QString DDB_KvitUS = QStringLiteral("KvitteringUS.txt");
    QString DDB_KvitMS = QStringLiteral("KvitteringMS.txt");
    QString DDB_TransStatus = QStringLiteral("TransStatus.txt");

    bool configured() const { return !DDB_Folder.isEmpty(); }
    QString configPath() const { return DDB_Folder + QStringLiteral("DDB2VIM_INTG.json"); }
    QString commandPath() const { return DDB_Folder + DDB_FromPOSFolder + '/' + DDB_FromPOSFile; }
    QString toPos(const QString &file) const { return DDB_Folder + DDB_ToPOSFolder + '/' + file; }
    QString statusPath() const { return toPos(DDB_TransStatus); }

    // Replaces the command file with line + CR LF in Windows-1252, written whole (a temporary
    // file renamed into place), so the program never reads half a line.
    bool writeCommand(const QString &line, QString *error = nullptr) const;
    bool resultReady() const;
    VimResults readResults() const;
    // Moves the result files into Til_POS/yyyy/mm/dd as tag-Name-yyyymmdd-hhmmss.ext; a name
    // already taken gets "-2", "-3", ... before the extension. Card numbers in them are masked.
    // Gives the archived paths.
    QStringList archive(const QString &tag) const;
    // Removes the archive's day folders older than `days` days; gives how many went.
    int pruneArchive(int days) const;
    // Deletes the result files, retrying every 100 ms while one cannot be deleted, at most boundMs.
    bool deleteResults(int boundMs) const;

private:
    mutable QHash<QString, int> m_nextSuffix; // archive name -> the next "-n" to try
};
