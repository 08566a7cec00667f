#pragma once
// A configuration folder with a database for start-up tests.
#include "configuration.h"
#include "testdb.h"

#include <QFile>

struct AppFixture {
    TestDb db;
    QString folder() const { return db.folder(); }
    QString iniPath() const { return Configuration::iniPathFor(folder()); }

    // A complete configuration: the file's start-up lines, the database, the screen printer.
    void writeIni(const QString &alias, bool withPrinter = true) const
    {
        TDMOffline dm;
        AppContext ctx(dm);
        ctx.ConfigFolder = folder();
        ctx.KolvaniOffLineIni.setFileName(iniPath());
        Configuration::WriteNewIniFile(ctx, alias);
        // The drivers' keys are not a clerk's typed into a frozen screen: a commit slowed by a
        // loaded machine must not throw them away.
        ctx.KolvaniOffLineIni.writeInteger("GENERAL", "DatabaseLongWaitMs", 0);
        if (withPrinter) {
            ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterNavn", QString::fromUtf8("Skærmprinter"));
            ctx.KolvaniOffLineIni.writeString("Printer", "BonprinterType", "Epson Thermo TM-88");
        }
    }
    void addClerk(const QString &nr, const QString &navn) const
    {
        auto dm = db.module();
        dm->CmdInsertEksp.setParam("P1", nr);
        dm->CmdInsertEksp.setParam("P2", navn);
        dm->CmdInsertEksp.setParam("P3", nr.toInt());
        dm->CmdInsertEksp.exec();
        dm->trDefault.commit();
    }
    void addStore() const
    {
        auto dm = db.module();
        for (int i = 1; i <= 9; ++i)
            dm->CmdInsertAfdeling.setParam(QString("P%1").arg(i), i == 1 ? "1" : "x");
        dm->CmdInsertAfdeling.setParam("P10", "001");
        dm->CmdInsertAfdeling.exec();
        dm->trDefault.commit();
    }
    // The store takes cards (BENYTDKKOFFLINE): the terminal buttons and card payments are on.
    void useCardTerminal() const
    {
        auto dm = db.module();
        dm->Qtemp.setSql("Update AFDELINGSOPLYSNINGER Set BENYTDKKOFFLINE=1");
        dm->Qtemp.exec();
        dm->trDefault.commit();
    }
    // The simulated control unit's settings, after writeIni.
    void useControlUnit() const
    {
        IniFile ini(iniPath());
        ini.writeString("CleanCash", "Reg.number", "1234567890");
        ini.writeString("CleanCash", "COMPOrt", "COM31");
    }
};
