#include "pointlog.h"
#include "codepage.h"
#include "pointfiles.h"
#include "pointpayment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PointLog {

static const QByteArray kCrLf("\r\n");

static bool ensureFolder(const QString &folder)
{
    // One level only, as the driver's own folder must already be there.
    return QFileInfo(folder).isDir() || QDir().mkdir(folder);
}

static bool writeAll(QFile &f, const QByteArray &b) { return f.write(b) == b.size(); }

PointLogOutcome writeDKLog(const QString &logMappe, qint64 bonNr, const QStringList &lines)
{
    PointLogOutcome r;
    r.folderFailed = !ensureFolder(logMappe);
    QFile f(logMappe + QStringLiteral("DKLog.Log"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        r.writeFailed = true;
        return r;
    }
    bool ok = true;
    if (writeAll(f, cp::toCp1252(QStringLiteral("Transaktion til OFFLINE bonnr: ") + QString::number(bonNr)) + kCrLf)) {
        for (const QString &l : lines)
            if (!PointFiles::trimmed(cp::toCp1252(l)).isEmpty())
                ok = writeAll(f, cp::toCp1252(l) + kCrLf) && ok;
    } else {
        ok = false;
    }
    for (int i = 0; i < 2; ++i)
        ok = writeAll(f, "=== === === === === ===" + kCrLf) && ok;
    f.close();
    r.writeFailed = !ok || f.error() != QFileDevice::NoError;
    return r;
}

PointLogOutcome writeBonFile(const QString &logBonMappe, qint64 bonNr, const QStringList &lines)
{
    PointLogOutcome r;
    r.folderFailed = !ensureFolder(logBonMappe);
    QFile f(logBonMappe + QStringLiteral("P") + QString::number(bonNr) + QStringLiteral(".Bon"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        r.writeFailed = true;
        return r;
    }
    bool ok = true;
    for (const QString &l : lines)
        ok = writeAll(f, cp::toCp1252(l) + kCrLf) && ok; // a short write skips to the next line
    f.close();
    r.writeFailed = !ok;
    return r;
}

bool readResultFile(const QString &path, QStringList *lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A receipt or report is a few kilobytes; more than this is not a result file.
    constexpr qint64 kMax = 1 << 20;
    const QByteArray all = f.read(kMax);
    if (f.error() != QFileDevice::NoError)
        return false;
    QList<QByteArray> parts = all.split('\n');
    if (!all.isEmpty() && all.endsWith('\n'))
        parts.removeLast();
    if (all.isEmpty())
        parts.clear();
    for (QByteArray p : parts) {
        if (p.endsWith('\r'))
            p.chop(1);
        // A card number the driver printed whole is not kept whole in a log, memo or printout.
        QString line = PointPayment::maskCardNumbers(cp::fromCp1252(p), true);
        // As the log window always showed and printed them: a carriage return inside a line
        // starts a new one, and a no-break space is a space.
        line.replace(QChar::Nbsp, QLatin1Char(' '));
        lines->append(line.split(QLatin1Char('\r')));
    }
    return true;
}

QStringList explanationLines(int lastAnswer, const QByteArray &extendedField)
{
    const QByteArray ext = PointFiles::trimmed(extendedField);
    bool isNum = false;
    const qlonglong extValue = QString::fromLatin1(ext).toLongLong(&isNum);
    const QString extText = isNum && extValue != 0 ? QStringLiteral(", ") + QString::fromLatin1(ext) : QString();
    QStringList l = {QStringLiteral(" "), QStringLiteral("Der opstod et problem mht. kommunikation til Point Terminalen. "),
                     QStringLiteral(" ")};
    if (lastAnswer == Answer::Undeliverable) {
        l << QStringLiteral(" Retur værdi: 0. Kommunikation fuldført. Svaret kunne ikke afleveres.");
    } else if (!extText.isEmpty()) {
        l << QStringLiteral(" Retur værdi: ") + QString::number(lastAnswer) + QStringLiteral(" ") + extText;
        switch (extValue) {
        case 65536: l << QStringLiteral(" Ukendt fejl "); break;
        case 65537: l << QStringLiteral(" FEJL: Terminalen ikke klar. "); break;
        case 65538:
            l << QStringLiteral(" FEJL: Ingen forbindelse") << QStringLiteral(" ")
              << QStringLiteral(" Dette kræver en genstart af maskinen for at få forbindelse igen. ");
            break;
        case 65539: l << QStringLiteral(" FEJL: Ingen kvittering "); break;
        case 65540: l << QStringLiteral(" FEJL: Software ikke kompatibel "); break;
        case 65541: l << QStringLiteral(" FEJL: Ingen licens "); break;
        default: break;
        }
    } else {
        l << QStringLiteral(" Retur værdi: ") + QString::number(lastAnswer);
    }
    l << QStringLiteral(" ") << QStringLiteral("For at løse problemet, anbefales følgende fremgangsmåde: ")
      << QStringLiteral(" ") << QStringLiteral(" - Afslut alle programmer")
      << QStringLiteral(" - Logoff fra en evt. opkobling til Terminal Server / Citrix Server")
      << QStringLiteral(" - Luk Windows.") << QStringLiteral(" - Sluk for strømmen til Point Terminalen")
      << QStringLiteral(" - Tænd for strømmen til Point Terminalen") << QStringLiteral(" - Start PC'en igen.")
      << QStringLiteral(" ") << QStringLiteral("BEMÆRK:")
      << QStringLiteral(" Det tager godt 3 minutter for Point Terminalen at starte.")
      << QStringLiteral(" Inden Kolvani Salgsregistreringen startes, skal der i Point Terminalens display stå: \"LUKKET\"")
      << QStringLiteral(" ")
      << QStringLiteral("Hvis dette ikke hjælper, kontakt da virksomhedens IT ansvarlige eller kontakt Holmvik ")
      << QStringLiteral(" ");
    return l;
}

} // namespace PointLog
