#pragma once
// Runs one export: counts the chosen rows, writes the transaction file and the CleanCash
// file, and counts the rows as exported. No window: the dialog shows the progress.
#include "exportformat.h"

#include <functional>

class TDMOffline;

class TransExporter {
public:
    explicit TransExporter(TDMOffline &dm) : m_dm(dm) {}

    enum class Outcome { Exported, NoRows, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        int written = 0;
        int total = 0;
        QString txtPath;
        QString ccPath;
        QString message;   // the text to show the user
    };

    // Called for every written transaction row (n of total).
    std::function<void(int n, int total)> progress;
    // Called for every CleanCash row, with its ID.
    std::function<void(const QString &id)> cleanCashProgress;
    // Test seam: called with a step name ("txt", "cc", "mark") once that step is done;
    // a throw there behaves like any error of that step.
    std::function<void(const char *step)> afterStep;

    // `folder` is used as typed (the file is folder + "/" + stamp + ".txt").
    // Never throws; the outcome and the message tell what happened.
    Result run(const ExportSelection &sel, const QString &folder, const QString &ekspNr, const QString &ekspNavn);

    static QString NoRowsMessage() { return QStringLiteral("Der er ingen transaktioner der opfylder kriterierne"); }
    // An empty folder would put the files in "/" (folder + "/name").
    static QString NoFolderMessage()
    {
        return QStringLiteral("Der er ikke angivet en eksportmappe. Vælg mappen, filerne skal eksporteres til.");
    }
    static QString DoneMessage() { return QStringLiteral("Posterne er eksporteret."); }
    // While a file is written it carries this suffix, so the main system never sees a half file.
    static QString PartSuffix() { return QStringLiteral(".part"); }

private:
    TDMOffline &m_dm;
};
