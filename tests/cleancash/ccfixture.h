#pragma once
// A till with the simulated control unit loaded as the program loads it: the sale fixture's
// database and memory printer, the unit's journal and scenario in the configuration folder.
#include "../sales/salescreen_helpers.h"
#include "ccregistration.h"
#include "ccunit.h"
#include "ufrmBonDirekte.h"
#include "ufrmVent.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The text of the wait window each time it is shown.
struct WaitTexts : QObject {
    TfrmVent &vent;
    QStringList shown;
    explicit WaitTexts(TfrmVent &v) : vent(v) { v.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            shown << vent.TekstTilVisning;
        return false;
    }
};

struct CCFixture : SaleFixture {
    TfrmVent vent;
    WaitTexts waits{vent};
    TCommunication unit{[this] { return CleanCashOptions(ctx); }};
    CleanCashRegistration reg{ctx, unit};
    QStringList messages;

    CCFixture()
    {
        dm->EnsureCleanCashTable();
        ctx.frmVent = &vent;
        ctx.settings.CCRegNumber = QStringLiteral("1234567890");
        ctx.settings.CCComPort = QStringLiteral("COM31");
        ctx.settings.AfdelingsNummer = QStringLiteral("12");
        ctx.settings.KasseNummer = QStringLiteral("3");
        reg.showMessage = [this](const QString &m) { messages << m; };
    }
    QString simFile(const QString &name) const { return QDir(db.folder()).filePath("CleanCashSim/" + name); }
    void scenario(const QByteArray &json) const
    {
        QDir().mkpath(QFileInfo(simFile("scenario.json")).absolutePath());
        QFile f(simFile("scenario.json"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }
    // Each journalled call as "Op arg|arg = result" (or "! text" when it was raised).
    QStringList journal() const
    {
        QStringList out;
        QFile f(simFile("journal.jsonl"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
            QStringList args;
            for (const QJsonValue &v : o["args"].toArray())
                args << (v.isDouble() ? QString::number(v.toInt()) : v.toString());
            QString line = o["op"].toString();
            if (!args.isEmpty())
                line += ' ' + args.join('|');
            line += o.contains("raised") ? " ! " + o["raised"].toString() : " = " + QString::number(o["result"].toInt());
            out << line;
        }
        return out;
    }
    QStringList controlCodes() const
    {
        QStringList out;
        QFile f(simFile("journal.jsonl"));
        if (f.open(QIODevice::ReadOnly))
            while (!f.atEnd()) {
                const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
                if (o.contains("controlCode"))
                    out << o["controlCode"].toString();
            }
        return out;
    }
    // CLEANCASH as "ART KV_BONNR CONTROLCODE", with the department and till checked on every row;
    // the printout marks (ART 10, 11) only when asked for.
    QStringList ccRows(bool marks = false)
    {
        QStringList out;
        for (const QVariantMap &r : rows(marks ? "Select * From CLEANCASH Order By ID"
                                               : "Select * From CLEANCASH Where ART Not In (10, 11) Order By ID")) {
            QTest::qCompare(r["AFDELING_ID"].toString(), QString("12"), "AFDELING_ID", "12", __FILE__, __LINE__);
            QTest::qCompare(r["MASKINE"].toString(), QString("3"), "MASKINE", "3", __FILE__, __LINE__);
            out << QString("%1 %2 %3").arg(r["ART"].toInt()).arg(r["KV_BONNR"].toInt()).arg(r["CONTROLCODE"].toString());
        }
        return out;
    }
};
