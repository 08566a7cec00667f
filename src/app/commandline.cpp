#include "commandline.h"

namespace CommandLine {

// The same form as QCommandLineParser gives kolvani-initdb.
QString HelpText(const QString &programName)
{
    return QStringLiteral("Usage: %1 [options] mappe\n"
                          "Kolvani Offline Salg: kassen, når butikkens kassesystem ikke kan nås\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Displays help on commandline options.\n"
                          "  -v, --version  Displays version information.\n"
                          "\n"
                          "Arguments:\n"
                          "  mappe          konfigurationsmappen med KolvaniOffline.ini og\n"
                          "                 OfflinePrinters.ini\n")
        .arg(programName);
}

QString VersionText(const QString &programName)
{
    return programName + QLatin1Char(' ') + QStringLiteral(KOLVANI_VERSION) + QLatin1Char('\n');
}

std::optional<QString> InfoRequested(const QStringList &arguments, const QString &programName)
{
    for (const QString &a : arguments) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return HelpText(programName);
        if (a == QLatin1String("--version") || a == QLatin1String("-v"))
            return VersionText(programName);
    }
    return std::nullopt;
}

}
