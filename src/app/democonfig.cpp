#include "democonfig.h"
#include "configuration.h"
#include "printerprofile.h"
#include "printerstate.h"
#include "rawprinter.h"

#include <QDir>

namespace DemoConfig {

void Create(const QString &folderIn)
{
    const QString folder = QDir(folderIn).absolutePath();
    if (!QDir().mkpath(folder))
        throw KError(QStringLiteral("Kan ikke oprette mappen %1").arg(folder));
    const QString dbPath = folder + "/KOLVANIOFFLINE.FDB";
    if (QFile::exists(dbPath))
        throw KError(QStringLiteral("Databasen findes allerede: %1").arg(dbPath));
    TDMOffline::CreateSchema(dbPath, QStringLiteral("SYSDBA"), QString());
    // The engine makes its files group-writable whatever the umask; the data is the user's.
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);

    TDMOffline dm;
    AppContext ctx(dm);
    ctx.ConfigFolder = folder;
    ctx.KolvaniOffLineIni.setFileName(Configuration::iniPathFor(folder));
    Configuration::WriteNewIniFile(ctx, dbPath);
    dm.Database1.setParams(dbPath, QStringLiteral("Offline"), Configuration::defaultDatabasePassword());

    dm.CmdInsertEksp.setParam("P1", "1");
    dm.CmdInsertEksp.setParam("P2", "Demo Ekspedient");
    dm.CmdInsertEksp.setParam("P3", 1);
    dm.CmdInsertEksp.exec();
    const QStringList afd = {"1", "Kolvani Demobutik", "Strøget 1", "", "", "1000 København K", "12345678",
                             "12345678", "33 33 33 33"};
    for (int i = 0; i < afd.size(); ++i)
        dm.CmdInsertAfdeling.setParam(QString("P%1").arg(i + 1), afd[i]);
    dm.CmdInsertAfdeling.setParam("P10", "001");
    dm.CmdInsertAfdeling.exec();
    dm.Qtemp.setSql(QStringLiteral("Update AFDELINGSOPLYSNINGER Set MOMSSATS=:P1, STDBONTEXT=:P2, STDVARETEKST=0, "
                                   "BENYTALTVALUTA=0, BENYTALTVALUTA1=0, BENYTALTVALUTA2=0, BENYTALTVALUTA3=0, "
                                   "UDSKRIVDOBBELTBON=0, UDSKRIVANNULERETBON=0, BENYTDKKOFFLINE=1"));
    dm.Qtemp.setParam("P1", 25.0);
    dm.Qtemp.setParam("P2", QStringLiteral("Tak for besøget"));
    dm.Qtemp.exec();
    dm.trDefault.commit();
    dm.EnsureCleanCashTable();

    // The card terminal is the Point driver simulator that scripts/run-demo.sh starts beside the till.
    ctx.KolvaniOffLineIni.writeString(QStringLiteral("POINT"), QStringLiteral("Mappe"), folder + QStringLiteral("/Point2/"));

    const QString type = PrinterProfile::TypeNames().value(0);
    ctx.KolvaniOffLineIni.writeString(QStringLiteral("Printer"), QStringLiteral("BonprinterNavn"),
                                      ScreenPrintBackend::Name());
    ctx.KolvaniOffLineIni.writeString(QStringLiteral("Printer"), QStringLiteral("BonprinterType"), type);
    PrinterProfile p;
    PrinterProfile::ApplyBuiltIn(type, p);
    IniFile printers(OfflinePrintersIniPath(ctx));
    p.Save(printers, type);
}

}
