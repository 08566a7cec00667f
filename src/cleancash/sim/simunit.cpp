#include "simunit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

namespace {
enum { Ok = 0, Illegal = 1, Failure = 2, PortBusy = 3, InvalidPort = 4, NullParam = 5, InvalidParam = 6,
       Licence = 7, NotCleanCash = 8 };

QJsonValue arg(const char *s) { return s ? QJsonValue(QString::fromUtf8(s)) : QJsonValue(QJsonValue::Null); }

bool matches(const QString &pattern, const QString &s)
{
    // Compiled once per thread that calls the unit.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.insert(pattern, QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    return it->match(s).hasMatch();
}
}

SimulatedUnit::SimulatedUnit(const QString &journal, const QString &scenario) : m_journal(journal), m_scenario(scenario)
{
    loadScenario();
    if (!m_unavailable.isEmpty())
        throw SimRaised(m_unavailable);
    // What earlier runs registered on this journal is kept.
    QFile f(m_journal);
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
            // A registration is a receipt the unit gave a control code; a result the scenario
            // forced registered nothing.
            if (o.value(QLatin1String("op")).toString() != QLatin1String("SendReceipt")
                || o.value(QLatin1String("result")).toInt(-1) != 0 || !o.contains(QLatin1String("controlCode")))
                continue;
            ++ReceiptsRegistered;
            const QJsonArray a = o.value(QLatin1String("args")).toArray();
            LastReceiptId = a.at(1).toString();
            LastReceiptType = a.at(2).toInt();
            LastControlCode = o.value(QLatin1String("controlCode")).toString();
        }
    }
}

void SimulatedUnit::loadScenario()
{
    const QFileInfo fi(m_scenario);
    const qint64 size = fi.exists() ? fi.size() : -1;
    if (fi.lastModified() == m_scenarioStamp && size == m_scenarioSize)
        return;
    m_scenarioStamp = fi.lastModified();
    m_scenarioSize = size;
    m_faults.clear();
    m_busyPorts.clear();
    m_delayMs = 0;
    m_licenceLimit = -1;
    m_notCleanCash = false;
    m_unavailable.clear();
    QFile f(m_scenario);
    if (size < 0 || !f.open(QIODevice::ReadOnly))
        return;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw SimRaised(QStringLiteral("Scenariefilen ") + m_scenario + QStringLiteral(" kan ikke læses: ") + err.errorString());
    const QJsonObject o = doc.object();
    m_delayMs = qBound(0, o.value(QLatin1String("delayMs")).toInt(0), 600000);
    m_licenceLimit = o.value(QLatin1String("licenceLimit")).toInt(-1);
    m_notCleanCash = o.value(QLatin1String("notCleanCash")).toBool(false);
    if (o.contains(QLatin1String("unavailable")))
        m_unavailable = o.value(QLatin1String("unavailable")).toString(QStringLiteral("CleanCash-enheden er ikke tilgængelig"));
    if (o.contains(QLatin1String("unitId")))
        m_unitId = o.value(QLatin1String("unitId")).toString().left(64);
    for (const QJsonValue &p : o.value(QLatin1String("busyPorts")).toArray())
        m_busyPorts << p.toString();
    for (const QJsonValue &v : o.value(QLatin1String("faults")).toArray()) {
        const QJsonObject fo = v.toObject();
        Fault fault;
        fault.op = fo.value(QLatin1String("op")).toString();
        fault.result = fo.value(QLatin1String("result")).toInt(0);
        fault.extendedError = fo.value(QLatin1String("extendedError")).toInt(0);
        fault.raise = fo.value(QLatin1String("raise")).toString();
        fault.times = fo.value(QLatin1String("times")).toInt(-1);
        fault.delayMs = qBound(0, fo.value(QLatin1String("delayMs")).toInt(0), 600000);
        fault.delayAfterMs = qBound(0, fo.value(QLatin1String("delayAfterMs")).toInt(0), 600000);
        fault.hasResult = fo.contains(QLatin1String("result")) || (fault.delayMs == 0 && fault.delayAfterMs == 0);
        m_faults << fault;
    }
}

void SimulatedUnit::journal(const QString &op, const QJsonArray &args, const QString &key, const QJsonValue &value,
                            const QString &controlCode)
{
    QJsonObject o;
    o.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("op"), op);
    o.insert(QStringLiteral("args"), args);
    o.insert(key, value);
    if (!controlCode.isEmpty())
        o.insert(QStringLiteral("controlCode"), controlCode);
    // Kept open for appending; each line reaches the file before the call returns.
    if (!m_journalFile.isOpen()) {
        QDir().mkpath(QFileInfo(m_journal).absolutePath());
        m_journalFile.setFileName(m_journal);
        if (!m_journalFile.open(QIODevice::WriteOnly | QIODevice::Append))
            throw SimRaised(QStringLiteral("Journalen ") + m_journal + QStringLiteral(" kan ikke skrives: ")
                            + m_journalFile.errorString());
    }
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    if (m_journalFile.write(line) != line.size() || !m_journalFile.flush()) {
        const QString why = m_journalFile.errorString();
        m_journalFile.close();
        throw SimRaised(QStringLiteral("Journalen ") + m_journal + QStringLiteral(" kan ikke skrives: ") + why);
    }
}

int SimulatedUnit::play(const QString &op, const QJsonArray &args)
{
    loadScenario();
    m_answerDelayMs = 0;
    if (m_delayMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_delayMs));
    for (Fault &f : m_faults) {
        if (f.op != op || f.times == 0)
            continue;
        if (f.times > 0)
            --f.times;
        if (f.delayMs > 0)
            QThread::msleep(static_cast<unsigned long>(f.delayMs));
        m_answerDelayMs = f.delayAfterMs;
        if (!f.raise.isEmpty()) {
            journal(op, args, QStringLiteral("raised"), f.raise);
            throw SimRaised(f.raise);
        }
        if (!f.hasResult) // only slow: the call then does what it does
            return -1;
        if (f.result == InvalidParam)
            LastExtendedError = f.extendedError;
        return f.result;
    }
    return -1;
}

void SimulatedUnit::propertyFault(const QString &name)
{
    loadScenario();
    for (Fault &f : m_faults) {
        if (f.op != name || f.times == 0 || f.raise.isEmpty())
            continue;
        if (f.times > 0)
            --f.times;
        journal(name, {}, QStringLiteral("raised"), f.raise);
        throw SimRaised(f.raise);
    }
}

int SimulatedUnit::done(const QString &op, const QJsonArray &args, int result, const QString &controlCode)
{
    journal(op, args, QStringLiteral("result"), result, controlCode);
    if (m_answerDelayMs > 0) {
        const int ms = m_answerDelayMs;
        m_answerDelayMs = 0;
        QThread::msleep(static_cast<unsigned long>(ms));
    }
    return result;
}

int SimulatedUnit::Open(const char *connectionString)
{
    const QJsonArray args{arg(connectionString)};
    if (const int r = play(QStringLiteral("Open"), args); r >= 0)
        return done(QStringLiteral("Open"), args, r);
    const auto fail = [&](int r) { return done(QStringLiteral("Open"), args, r); };
    if (!connectionString)
        return fail(NullParam);
    if (m_open)
        return fail(Illegal);
    // port:baud,flow[,options]
    const QString cs = QString::fromUtf8(connectionString);
    const int colon = cs.indexOf(QLatin1Char(':'));
    const QStringList parts = cs.mid(colon + 1).split(QLatin1Char(','));
    if (colon <= 0 || parts.size() < 2) {
        LastExtendedError = 1;
        return fail(InvalidParam);
    }
    const QString port = cs.left(colon);
    if (!matches(QStringLiteral("COM[1-9][0-9]{0,2}|/dev/[A-Za-z0-9_./-]+"), port))
        return fail(InvalidPort);
    static const QStringList bauds = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    static const QStringList flows = {"DTR", "RTS", "XON", "NONE"};
    if (!bauds.contains(parts[0]) || !flows.contains(parts[1].toUpper())) {
        LastExtendedError = 1;
        return fail(InvalidParam);
    }
    if (m_busyPorts.contains(port))
        return fail(PortBusy);
    if (m_notCleanCash)
        return fail(NotCleanCash);
    m_open = true;
    ConnectionString = cs;
    UnitId = m_unitId;
    return done(QStringLiteral("Open"), args, Ok);
}

int SimulatedUnit::RegisterPos(const char *organisationNumber, const char *posId)
{
    const QJsonArray args{arg(organisationNumber), arg(posId)};
    if (const int r = play(QStringLiteral("RegisterPos"), args); r >= 0)
        return done(QStringLiteral("RegisterPos"), args, r);
    const auto fail = [&](int r, int pos = 0) {
        if (r == InvalidParam)
            LastExtendedError = pos;
        return done(QStringLiteral("RegisterPos"), args, r);
    };
    if (!organisationNumber || !posId)
        return fail(NullParam);
    if (!m_open)
        return fail(Illegal);
    const QString org = QString::fromUtf8(organisationNumber), pos = QString::fromUtf8(posId);
    if (!matches(QStringLiteral("[0-9]{10}"), org))
        return fail(InvalidParam, 1);
    if (!matches(QStringLiteral("[A-Za-z0-9]{1,16}"), pos))
        return fail(InvalidParam, 2);
    OrganisationNumber = org;
    PosId = pos;
    m_registered = true;
    return done(QStringLiteral("RegisterPos"), args, Ok);
}

int SimulatedUnit::CheckStatus()
{
    const QJsonArray args;
    if (const int r = play(QStringLiteral("CheckStatus"), args); r >= 0)
        return done(QStringLiteral("CheckStatus"), args, r);
    return done(QStringLiteral("CheckStatus"), args, m_open ? Ok : Illegal);
}

int SimulatedUnit::StartReceipt()
{
    const QJsonArray args;
    if (const int r = play(QStringLiteral("StartReceipt"), args); r >= 0)
        return done(QStringLiteral("StartReceipt"), args, r);
    if (!m_open || !m_registered)
        return done(QStringLiteral("StartReceipt"), args, Illegal);
    if (m_licenceLimit >= 0 && ReceiptsRegistered >= m_licenceLimit)
        return done(QStringLiteral("StartReceipt"), args, Licence);
    m_receipt = true; // a second start begins the receipt afresh
    return done(QStringLiteral("StartReceipt"), args, Ok);
}

bool SimulatedUnit::ValidDateTime(const QString &s)
{
    return matches(QStringLiteral("[0-9]{12}"), s) && QDateTime::fromString(s, QStringLiteral("yyyyMMddHHmm")).isValid();
}

bool SimulatedUnit::ValidAmount(const QString &s, bool mayBeNegative)
{
    // Two decimals with a comma, no thousands separator; zero has no sign.
    if (!matches(mayBeNegative ? QStringLiteral("-?[0-9]{1,10},[0-9]{2}") : QStringLiteral("[0-9]{1,10},[0-9]{2}"), s))
        return false;
    return !(s.startsWith(QLatin1Char('-')) && matches(QStringLiteral("-0+,00"), s));
}

bool SimulatedUnit::ValidVat(const QString &s)
{
    const QStringList p = s.split(QLatin1Char(';'));
    return p.size() == 2 && matches(QStringLiteral("[0-9]{1,2},[0-9]{2}"), p[0]) && ValidAmount(p[1], true);
}

int SimulatedUnit::SendReceipt(const char *dateTime, const char *receiptId, int receiptType, const char *receiptTotal,
                               const char *negativeTotal, const char *vat1, const char *vat2, const char *vat3,
                               const char *vat4)
{
    const QJsonArray args{arg(dateTime), arg(receiptId), receiptType, arg(receiptTotal), arg(negativeTotal),
                          arg(vat1),     arg(vat2),      arg(vat3),   arg(vat4)};
    if (const int r = play(QStringLiteral("SendReceipt"), args); r >= 0)
        return done(QStringLiteral("SendReceipt"), args, r);
    const auto fail = [&](int r, int pos = 0) {
        if (r == InvalidParam || r == NullParam)
            LastExtendedError = pos;
        return done(QStringLiteral("SendReceipt"), args, r);
    };
    const char *texts[] = {dateTime, receiptId, nullptr, receiptTotal, negativeTotal, vat1, vat2, vat3, vat4};
    for (int i = 0; i < 9; ++i)
        if (i != 2 && !texts[i])
            return fail(NullParam, i + 1);
    if (!m_receipt)
        return fail(Illegal);
    const auto s = [&](int i) { return QString::fromUtf8(texts[i]); };
    if (!ValidDateTime(s(0)))
        return fail(InvalidParam, 1);
    if (!matches(QStringLiteral("[0-9]{1,12}"), s(1)))
        return fail(InvalidParam, 2);
    if (receiptType != 0 && receiptType != 1)
        return fail(InvalidParam, 3);
    if (!ValidAmount(s(3), true))
        return fail(InvalidParam, 4);
    if (!ValidAmount(s(4), false))
        return fail(InvalidParam, 5);
    for (int i = 5; i < 9; ++i)
        if (!ValidVat(s(i)))
            return fail(InvalidParam, i + 1);
    // The code is derived from the receipt's data, the unit and its running count.
    ++ReceiptsRegistered;
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QStringLiteral("%1|%2|%3|%4").arg(m_unitId, OrganisationNumber, PosId).arg(ReceiptsRegistered).toUtf8());
    for (const QJsonValue &v : args)
        h.addData((v.isString() ? v.toString() : QString::number(v.toInt())).toUtf8() + '|');
    LastControlCode = QStringLiteral("%1-%2").arg(ReceiptsRegistered, 8, 10, QLatin1Char('0'))
                          .arg(QString::fromLatin1(h.result().toHex().toUpper()));
    m_receipt = false;
    LastReceiptId = s(1);
    LastReceiptType = receiptType;
    return done(QStringLiteral("SendReceipt"), args, Ok, LastControlCode);
}

int SimulatedUnit::Close()
{
    const QJsonArray args;
    if (const int r = play(QStringLiteral("Close"), args); r >= 0)
        return done(QStringLiteral("Close"), args, r);
    // Closing a closed unit does no harm.
    m_open = m_registered = m_receipt = false;
    ConnectionString.clear();
    return done(QStringLiteral("Close"), args, Ok);
}
