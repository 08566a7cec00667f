// kolvani-cleancash-check: loads a control-unit driver library as the till loads it and runs
// the till's calls against it, in order and out of order, with wrong arguments and against the
// time bound, printing one PASS, FAIL or SKIP line per check. Exit 0 when nothing failed.
#include "ccregistration.h"
#include "ccunit.h"
#include "cleancash_driver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {
const char *kUsage =
    "usage: kolvani-cleancash-check [options] LIBRARY\n"
    "  --timeout SECONDS     the bound of one call, as \"Timeout\" in [CleanCash] (default 20)\n"
    "  --connection STRING   given to Open (default COM31:9600,DTR)\n"
    "  --org NUMBER          organisation number for RegisterPos (default 1234567890)\n"
    "  --pos ID              till number for RegisterPos (default 1)\n"
    "  --receipt NUMBER      receipt number of the test receipts (default 999999)\n"
    "  --set KEY=VALUE       a setting for the driver, as a key of [CleanCash] (repeatable)\n"
    "  --config-folder DIR   ConfigFolder given to the driver (default: a temporary folder)\n"
    "Registers two test receipts with the unit: use a training unit.\n";

int g_failed = 0;
ICommunication *g_unit = nullptr;
int g_boundMs = 20000;
qint64 g_longestMs = 0;
QString g_longestOp;

void report(const char *kind, const QString &what, const QString &detail = {})
{
    std::printf("%s %s%s\n", kind, qPrintable(what), detail.isEmpty() ? "" : qPrintable(": " + detail));
    std::fflush(stdout);
    if (qstrcmp(kind, "FAIL") == 0)
        ++g_failed;
}

QString codeText(int r) { return r == 0 ? QStringLiteral("0") : QString::number(r) + CleanCash::ResultText(r); }

// One call, timed; a failed or late call is reported and gives nullopt.
std::optional<int> call(const QString &op, const std::function<int()> &fn)
{
    QElapsedTimer t;
    t.start();
    try {
        const int r = fn();
        if (g_longestOp.isEmpty() || t.elapsed() > g_longestMs) {
            g_longestMs = t.elapsed();
            g_longestOp = op;
        }
        return r;
    } catch (const CleanCashTimeout &e) {
        report("FAIL", op + " answered within the bound", e.message());
        // As the till does: the late call is waited for once more before any other call.
        if (!g_unit->WaitIdle(g_boundMs)) {
            report("FAIL", op + " returned within a second bound");
            std::exit(1);
        }
    } catch (const CleanCashError &e) {
        report("FAIL", op + " carried out", e.message());
    }
    return std::nullopt;
}

void expect(const QString &what, std::optional<int> got, const std::function<bool(int)> &ok)
{
    if (!got)
        return;
    if (ok(*got))
        report("PASS", what, codeText(*got));
    else
        report("FAIL", what, "result " + codeText(*got));
}

bool printableCode(const QString &c)
{
    static const QRegularExpression re(QStringLiteral("^[\\x21-\\x7E][\\x20-\\x7E]{0,199}$"));
    return re.match(c).hasMatch();
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int timeout = 20, receipt = 999999;
    QString connection = QStringLiteral("COM31:9600,DTR"), org = QStringLiteral("1234567890"), pos = QStringLiteral("1");
    QString folder, library;
    QStringList settings;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "%s needs a value\n%s", qPrintable(a), kUsage);
                std::exit(2);
            }
            return args[++i];
        };
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--timeout")) {
            timeout = value().toInt();
        } else if (a == QLatin1String("--connection")) {
            connection = value();
        } else if (a == QLatin1String("--org")) {
            org = value();
        } else if (a == QLatin1String("--pos")) {
            pos = value();
        } else if (a == QLatin1String("--receipt")) {
            receipt = value().toInt();
        } else if (a == QLatin1String("--set")) {
            const QString kv = value();
            if (kv.indexOf(QLatin1Char('=')) <= 0 || kv.contains(QLatin1Char('\n'))) {
                std::fprintf(stderr, "--set wants KEY=VALUE\n");
                return 2;
            }
            settings << kv;
        } else if (a == QLatin1String("--config-folder")) {
            folder = value();
        } else if (a.startsWith(QLatin1Char('-')) || !library.isEmpty()) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        } else {
            library = a;
        }
    }
    if (library.isEmpty() || timeout <= 0 || receipt <= 0) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    QTemporaryDir tmp;
    if (folder.isEmpty())
        folder = tmp.path();
    CleanCashDriverOptions o;
    o.library = QFileInfo(library).absoluteFilePath();
    o.timeoutMs = timeout * 1000;
    o.settings = QStringLiteral("ConfigFolder=") + QDir(folder).absolutePath() + QLatin1Char('\n');
    for (const QString &kv : settings)
        o.settings += kv + QLatin1Char('\n');
    TCommunication unit([o] { return o; });
    g_unit = &unit;
    g_boundMs = o.timeoutMs;
    std::printf("Checking %s (bound %d s per call)\n", qPrintable(o.library), timeout);

    // Loading: the first call loads the library, resolves its entry and checks its version.
    try {
        unit.CheckStatus();
        report("PASS", QStringLiteral("library loaded, entry point and version accepted"));
    } catch (const CleanCashTimeout &e) {
        report("FAIL", QStringLiteral("library loaded within the bound"), e.message());
        return 1;
    } catch (const CleanCashError &e) {
        report("FAIL", QStringLiteral("library loaded"), e.message());
        return 1;
    }

    const auto nonZero = [](int r) { return r != 0; };
    const auto zero = [](int r) { return r == 0; };
    expect(QStringLiteral("StartReceipt before Open refused"), call("StartReceipt", [&] { return unit.StartReceipt(); }), nonZero);
    expect(QStringLiteral("Open with a malformed connection string refused"),
           call("Open", [&] { return unit.Open(QStringLiteral("::")); }), nonZero);
    expect(QStringLiteral("Open ") + connection, call("Open", [&] { return unit.Open(connection); }), zero);
    expect(QStringLiteral("RegisterPos ") + org + QLatin1Char(' ') + pos,
           call("RegisterPos", [&] { return unit.RegisterPos(org, pos); }), zero);
    expect(QStringLiteral("CheckStatus on the open unit"), call("CheckStatus", [&] { return unit.CheckStatus(); }), zero);

    const CleanCashReceipt data = CleanCashReceipt::Build(QDateTime::currentDateTime(), receipt, 0, Money::fromOere(10000), 25, true);
    const auto send = [&](const CleanCashReceipt &d) {
        return call("SendReceipt", [&] {
            return unit.SendReceipt(d.dateTime, d.receiptId, d.receiptType, d.receiptTotal, d.negativeTotal, d.vat1,
                                    d.vat2, d.vat3, d.vat4);
        });
    };
    // The receipt itself.
    expect(QStringLiteral("StartReceipt"), call("StartReceipt", [&] { return unit.StartReceipt(); }), zero);
    QString unitId;
    call("UnitId", [&] { unitId = unit.UnitId(); return 0; });
    if (unitId.isEmpty())
        report("FAIL", QStringLiteral("UnitId readable after StartReceipt"), QStringLiteral("empty"));
    else
        report("PASS", QStringLiteral("UnitId readable after StartReceipt"), unitId);
    bool late = false;
    QString code;
    try {
        const int r = unit.SendReceipt(data.dateTime, data.receiptId, 0, data.receiptTotal, data.negativeTotal,
                                       data.vat1, data.vat2, data.vat3, data.vat4);
        if (r == 0)
            report("PASS", QStringLiteral("SendReceipt of receipt ") + data.receiptId, codeText(r));
        else
            report("FAIL", QStringLiteral("SendReceipt of receipt ") + data.receiptId, codeText(r));
    } catch (const CleanCashTimeout &e) {
        late = true;
        report("FAIL", QStringLiteral("SendReceipt answered within the bound"), e.message());
    } catch (const CleanCashError &e) {
        report("FAIL", QStringLiteral("SendReceipt carried out"), e.message());
    }
    if (late) {
        // What the till does next: wait once more, then ask the unit instead of sending again.
        if (!unit.WaitIdle(timeout * 1000)) {
            report("FAIL", QStringLiteral("the late SendReceipt returned within a second bound"));
            return 1;
        }
        report("PASS", QStringLiteral("the late SendReceipt returned within a second bound"));
    }
    if (!late)
        call("LastControlCode", [&] { code = unit.LastControlCode(); return 0; });
    try {
        if (const auto last = unit.LastRegistration()) {
            if (last->receiptId == data.receiptId && last->receiptType == 0 && !last->controlCode.isEmpty()
                && (late || last->controlCode == code))
                report("PASS", QStringLiteral("the unit's last registration is the receipt sent"), last->controlCode);
            else
                report("FAIL", QStringLiteral("the unit's last registration is the receipt sent"),
                       last->receiptId + QLatin1Char(' ') + QString::number(last->receiptType) + QLatin1Char(' ')
                           + last->controlCode);
            if (late)
                code = last->controlCode;
        } else {
            report("SKIP", QStringLiteral("last registration"),
                   QStringLiteral("a version 1 driver: a time-out cannot be settled from the unit"));
            if (late) {
                const auto r = unit.LateResult();
                if (r && *r == 0)
                    call("LastControlCode", [&] { code = unit.LastControlCode(); return 0; });
            }
        }
    } catch (const CleanCashError &e) {
        report("FAIL", QStringLiteral("last registration readable"), e.message());
    }
    if (printableCode(code))
        report("PASS", QStringLiteral("control code is 1 to 200 printable characters"), code);
    else
        report("FAIL", QStringLiteral("control code is 1 to 200 printable characters"), code);

    // Its copy, registered as a copy.
    const CleanCashReceipt copy = CleanCashReceipt::Build(QDateTime::currentDateTime(), receipt, 1, Money::fromOere(10000), 25, true);
    expect(QStringLiteral("StartReceipt for the copy"), call("StartReceipt", [&] { return unit.StartReceipt(); }), zero);
    expect(QStringLiteral("SendReceipt of the copy (receiptType 1)"), send(copy), zero);
    try {
        if (const auto last = unit.LastRegistration())
            report(last->receiptId == copy.receiptId && last->receiptType == 1 ? "PASS" : "FAIL",
                   QStringLiteral("the last registration is the copy"),
                   last->receiptId + QLatin1Char(' ') + QString::number(last->receiptType));
    } catch (const CleanCashError &e) {
        report("FAIL", QStringLiteral("last registration readable"), e.message());
    }
    // Calls out of order and a wrong argument.
    expect(QStringLiteral("SendReceipt without StartReceipt refused"), send(data), nonZero);

    // A wrong amount: result 6 with the argument's position.
    expect(QStringLiteral("StartReceipt"), call("StartReceipt", [&] { return unit.StartReceipt(); }), zero);
    CleanCashReceipt bad = data;
    bad.receiptTotal = QStringLiteral("1.000,00");
    if (const auto r = send(bad)) {
        if (*r == CleanCash::InvalidParameter) {
            const auto pos4 = call("LastExtendedError", [&] { return unit.LastExtendedError(); });
            if (pos4 && *pos4 == 4)
                report("PASS", QStringLiteral("a total with a thousands separator refused at argument 4"), codeText(*r));
            else if (pos4)
                report("FAIL", QStringLiteral("LastExtendedError names argument 4"), QString::number(*pos4));
        } else {
            report("FAIL", QStringLiteral("a total with a thousands separator refused with 6"), codeText(*r));
        }
    }

    call("Properties", [&] {
        unit.ApiDescription();
        unit.ApiVersion();
        unit.UnitVersion();
        unit.connectionString();
        return 0;
    });
    expect(QStringLiteral("Close"), call("Close", [&] { return unit.Close(); }), zero);
    expect(QStringLiteral("Close of a closed unit"), call("Close", [&] { return unit.Close(); }), zero);
    if (!late)
        report("PASS", QStringLiteral("every call answered within the bound"),
               QStringLiteral("longest %1 ms (%2)").arg(g_longestMs).arg(g_longestOp));
    std::printf("%s\n", g_failed ? qPrintable(QStringLiteral("%1 check(s) failed").arg(g_failed)) : "all checks passed");
    return g_failed ? 1 : 0;
}
