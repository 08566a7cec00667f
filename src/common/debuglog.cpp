#include "debuglog.h"
#include "clock.h"
#include "codepage.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>

Q_LOGGING_CATEGORY(lcKolvani, "kolvani")

QString DebugLog::fileFor(const QDate &day) const
{
    return configFolder + "DebugLog/Offline_DebugLog" + day.toString(QStringLiteral("yyyyMMdd")) + ".Txt";
}

void DebugLog::prune(const QDate &today)
{
    m_prunedOn = today;
    if (keepDays <= 0)
        return;
    const QDate oldest = today.addDays(-keepDays);
    QDir folder(configFolder + "DebugLog/");
    // The day is read from the name: a copied or touched file keeps its own date.
    for (const QString &name : folder.entryList({QStringLiteral("Offline_DebugLog*.Txt")}, QDir::Files)) {
        const QDate day = QDate::fromString(name.mid(16, 8), QStringLiteral("yyyyMMdd"));
        if (day.isValid() && day < oldest)
            folder.remove(name);
    }
}

void DebugLog::write(const QString &text)
{
    if (!enabled)
        return;
    const QDateTime now = Clock::now();
    const QString line = now.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) + " - " + text;
    qCDebug(lcKolvani).noquote() << "Kolvani Ofline: " + text;
    QString error;
    const QString folder = configFolder + "DebugLog/";
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Kan ikke oprette mappen %1").arg(folder);
    } else {
        if (m_prunedOn != now.date())
            prune(now.date());
        QFile f(fileFor(now.date()));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            error = f.errorString();
        else if (f.write(cp::toCp1252(line + "\r\n")) < 0 || !f.flush())
            error = f.errorString();
    }
    if (!error.isEmpty()) {
        const QString msg = QStringLiteral("Fejl: ") + error;
        if (showError)
            showError(msg);
        else
            QMessageBox::warning(nullptr, QString(), msg);
    }
}
