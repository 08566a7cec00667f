// The C entry point of the simulated unit's library.
#include "cleancash_driver.h"
#include "simunit.h"

#include <QDir>
#include <QHash>
#include <cstring>
#include <memory>

struct KolvaniCleanCashUnit {
    std::unique_ptr<SimulatedUnit> unit;
    QByteArray error;
};

namespace {
void copyOut(const QByteArray &text, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const int n = std::min<int>(int(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = '\0';
}

template <typename Fn> int call(KolvaniCleanCashUnit *u, int *result, Fn fn)
{
    if (!u || !u->unit) {
        if (u)
            u->error = "Ingen enhed";
        return 1;
    }
    try {
        const int r = fn(*u->unit);
        if (result)
            *result = r;
        return 0;
    } catch (const std::exception &e) {
        u->error = e.what();
        return 1;
    }
}

KolvaniCleanCashUnit *create(const char *settings, char *error, int errorSize)
{
    QHash<QString, QString> kv;
    for (const QString &line : QString::fromUtf8(settings ? settings : "").split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            kv.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    const QDir folder(kv.value(QStringLiteral("ConfigFolder"), QDir::homePath()));
    QString journal = kv.value(QStringLiteral("Journal"));
    QString scenario = kv.value(QStringLiteral("Scenario"));
    if (journal.isEmpty())
        journal = folder.filePath(QStringLiteral("CleanCashSim/journal.jsonl"));
    if (scenario.isEmpty())
        scenario = folder.filePath(QStringLiteral("CleanCashSim/scenario.json"));
    try {
        auto u = std::make_unique<KolvaniCleanCashUnit>();
        u->unit = std::make_unique<SimulatedUnit>(journal, scenario);
        return u.release();
    } catch (const std::exception &e) {
        copyOut(e.what(), error, errorSize);
        return nullptr;
    }
}

void destroy(KolvaniCleanCashUnit *u) { delete u; }

int open(KolvaniCleanCashUnit *u, const char *cs, int *r)
{
    return call(u, r, [&](SimulatedUnit &s) { return s.Open(cs); });
}
int registerPos(KolvaniCleanCashUnit *u, const char *org, const char *pos, int *r)
{
    return call(u, r, [&](SimulatedUnit &s) { return s.RegisterPos(org, pos); });
}
int checkStatus(KolvaniCleanCashUnit *u, int *r)
{
    return call(u, r, [](SimulatedUnit &s) { return s.CheckStatus(); });
}
int startReceipt(KolvaniCleanCashUnit *u, int *r)
{
    return call(u, r, [](SimulatedUnit &s) { return s.StartReceipt(); });
}
int sendReceipt(KolvaniCleanCashUnit *u, const char *dt, const char *id, int type, const char *total,
                const char *neg, const char *v1, const char *v2, const char *v3, const char *v4, int *r)
{
    return call(u, r, [&](SimulatedUnit &s) { return s.SendReceipt(dt, id, type, total, neg, v1, v2, v3, v4); });
}
int close(KolvaniCleanCashUnit *u, int *r)
{
    return call(u, r, [](SimulatedUnit &s) { return s.Close(); });
}

int getText(KolvaniCleanCashUnit *u, int property, char *buffer, int size, int *length)
{
    return call(u, nullptr, [&](SimulatedUnit &s) {
        QString v;
        switch (property) {
        case KCC_LastControlCode:
            s.propertyFault(QStringLiteral("LastControlCode"));
            v = s.LastControlCode;
            break;
        case KCC_UnitId: v = s.UnitId; break;
        case KCC_ApiDescription: v = SimulatedUnit::ApiDescription(); break;
        case KCC_ApiVersion: v = SimulatedUnit::ApiVersion(); break;
        case KCC_OrganisationNumber: v = s.OrganisationNumber; break;
        case KCC_PosId: v = s.PosId; break;
        case KCC_UnitVersion: v = SimulatedUnit::UnitVersion(); break;
        case KCC_CashierId: v = s.CashierId; break;
        case KCC_ConnectionString: v = s.ConnectionString; break;
        case KCC_LastReceiptId: v = s.LastReceiptId; break;
        case KCC_LastReceiptType: v = QString::number(s.LastReceiptType); break;
        default: throw SimRaised(QStringLiteral("Ukendt egenskab %1").arg(property));
        }
        const QByteArray b = v.toUtf8();
        copyOut(b, buffer, size);
        if (length)
            *length = int(b.size());
        return 0;
    });
}

int lastExtendedError(KolvaniCleanCashUnit *u, int *value)
{
    return call(u, value, [](SimulatedUnit &s) { return s.LastExtendedError; });
}

void lastError(KolvaniCleanCashUnit *u, char *buffer, int size)
{
    copyOut(u ? u->error : QByteArray("Ingen enhed"), buffer, size);
}

const KolvaniCleanCashDriver kDriver = {KOLVANI_CLEANCASH_DRIVER_VERSION,
                                        create,
                                        destroy,
                                        open,
                                        registerPos,
                                        checkStatus,
                                        startReceipt,
                                        sendReceipt,
                                        close,
                                        getText,
                                        lastExtendedError,
                                        lastError};
}

extern "C" __attribute__((visibility("default"))) const KolvaniCleanCashDriver *kolvani_cleancash_driver(void)
{
    return &kDriver;
}
