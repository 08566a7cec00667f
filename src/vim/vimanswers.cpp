#include "vimanswers.h"

#include "danish.h"

#include <QJsonDocument>

VimJson::VimJson(const QString &text)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &pe);
    m_isObject = doc.isObject();
    if (m_isObject)
        m_obj = doc.object();
    else
        m_error = pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("Svaret er ikke et JSON-objekt");
}

bool VimJson::has(const QString &name) const
{
    const QJsonValue v = m_obj.value(name);
    return v.isString() || v.isDouble() || v.isBool();
}

QString VimJson::get(const QString &name, bool *ok) const
{
    const bool found = has(name);
    if (ok)
        *ok = found;
    if (!found)
        return QString();
    const QJsonValue v = m_obj.value(name);
    return v.isString() ? v.toString() : v.toVariant().toString();
}

bool VimJson::read(const QStringList &names, QStringList *values, QString *error) const
{
    values->clear();
    if (!m_isObject) {
        *error = m_error;
        return false;
    }
    for (const QString &n : names) {
        bool ok = false;
        values->append(get(n, &ok));
        if (!ok) {
            *error = QStringLiteral("Feltet \"%1\" mangler i svaret").arg(n);
            return false;
        }
    }
    return true;
}

QStringList VimTerminalInfo::asList() const
{
    return {TerminalSoftwareversion, DDBVersion, DDBVersionMajor, DDBVersionMinor, SHopname, ShopCVR, ECR_ID,
            TerminalNumberReg, TerminalNumberInUse};
}

void splitVersion(const QString &version, QString *major, QString *minor)
{
    const int hash = version.indexOf('#');
    *major = hash < 0 ? QString() : version.left(hash).trimmed();
    *minor = version.mid(hash + 1).trimmed();
}

VimLoginAnswer parseLoginAnswer(const QString &text)
{
    VimLoginAnswer a;
    const VimJson j(text);
    a.isObject = j.isObject();
    if (!a.isObject)
        return a;
    bool okCmd = false, okOut = false;
    a.CMD = j.get("CMD", &okCmd);
    a.OUTPUT = j.get("OUTPUT", &okOut);
    QStringList v;
    QString err;
    if (okCmd && okOut
        && j.read({"TERMINAL_SOFTWARE_VER", "DDB2VIM_VERSION", "BUTIK", "BUTIK_CVRNR", "ECR_ID",
                   "TERMINALNR_REGISTRERET", "TERMINALNR_DRIFT"},
                  &v, &err)) {
        VimTerminalInfo &i = a.info;
        i.TerminalSoftwareversion = v[0];
        i.DDBVersion = v[1];
        if (!i.DDBVersion.trimmed().isEmpty())
            splitVersion(i.DDBVersion, &i.DDBVersionMajor, &i.DDBVersionMinor);
        i.SHopname = v[2];
        i.ShopCVR = v[3];
        i.ECR_ID = v[4];
        i.TerminalNumberReg = v[5];
        i.TerminalNumberInUse = v[6];
    }
    a.valid = okCmd && a.CMD.trimmed().compare(QLatin1String("CMD_LOGIN"), Qt::CaseInsensitive) == 0
              && j.get("ERROR").trimmed().isEmpty();
    return a;
}

VimPaymentAnswer parsePaymentAnswer(const QString &text)
{
    VimPaymentAnswer a;
    if (text.isEmpty())
        return a;
    const VimJson j(text);
    QStringList v;
    if (!j.read({"TRANSAKTION", "STATUS", "STATUSKODE", "STATUSTXTDK", "STATUSTXTEN"}, &v, &a.error)) {
        a.kind = VimPaymentAnswer::Unreadable;
        return a;
    }
    a.TRANSAKTION = v[0];
    a.STATUS = v[1];
    a.STATUSKODE = v[2];
    a.STATUSTXTDK = v[3];
    a.STATUSTXTEN = v[4];
    if (a.TRANSAKTION != QLatin1String("OK")) {
        a.kind = VimPaymentAnswer::NotApproved;
        return a;
    }
    if (!j.read({"BELOB_MODTAGET", "BELOB_SENDT", "ECRTRANSIDMEM", "ECRTRANSIDVIM", "BETTYPE", "KORTNAVN",
                 "KORTNUMMER"},
                &v, &a.error)) {
        a.kind = VimPaymentAnswer::Unreadable;
        return a;
    }
    a.BELOB_MODTAGET = v[0];
    a.BELOB_SENDT = v[1];
    a.ECRTRANSIDMEM = v[2];
    a.ECRTRANSIDVIM = v[3];
    a.BETTYPE = v[4];
    a.KORTNAVN = v[5];
    a.KORTNUMMER = v[6];
    a.kind = VimPaymentAnswer::Approved;
    return a;
}

VimMatch matchApproval(const VimPaymentAnswer &a, const QString &amountSent, int receiptNumber)
{
    if (a.BELOB_MODTAGET != a.BELOB_SENDT || a.ECRTRANSIDMEM != a.ECRTRANSIDVIM)
        return VimMatch::Inconsistent;
    // The program may write the amount with either decimal mark; compared in whole øre.
    auto sameAmount = [&](const QString &t) {
        double got = 0, sent = 0;
        return dk::parseAmount(t, &got) && dk::parseAmount(amountSent, &sent)
               && qRound64(dk::roundTo(got, 2) * 100) == qRound64(dk::roundTo(sent, 2) * 100);
    };
    if (!sameAmount(a.BELOB_SENDT) || a.ECRTRANSIDVIM.trimmed() != QString::number(receiptNumber))
        return VimMatch::OtherPayment;
    return VimMatch::Matches;
}

namespace {
const QString kUkendt = QStringLiteral("UKENDT KORT");

bool isUkendt(const QString &s) { return s.compare(kUkendt, Qt::CaseInsensitive) == 0; }

bool patternMatches(const QString &pattern, const QString &number)
{
    const QString p = pattern.toUpper();
    // Every position of the pattern needs a character of the number: 4571XXXX wants 8 or more.
    if (number.size() < p.size())
        return false;
    for (int i = 0; i < p.size(); ++i)
        if (p[i] != 'X' && number[i] != p[i])
            return false;
    return true;
}
} // namespace

QString FindPaymentMethod(const KortNavnTabel &table, const QString &name, const QString &number, const QString &type)
{
    QString last;
    bool matched = false;
    auto found = [&](const TKortNavnNummer &r) {
        matched = true;
        last = r.KolvaniPaymentName;
        return !isUkendt(r.KolvaniPaymentName);
    };
    for (int i = 1; i <= 199 && !table[i].CardNumberFrom.trimmed().isEmpty(); ++i)
        if (patternMatches(table[i].CardNumberFrom, number) && found(table[i]))
            return last;
    for (const QString &key : {name, type})
        for (int i = 1; i <= 199 && !table[i].CardName.trimmed().isEmpty(); ++i)
            if (table[i].CardName.compare(key, Qt::CaseInsensitive) == 0 && found(table[i]))
                return last;
    return matched ? last : kUkendt;
}

QStringList cardNameLines(const KortNavnTabel &table)
{
    QStringList out;
    for (int i = 1; i <= 200; ++i) {
        const TKortNavnNummer &r = table[i];
        if (!r.CardName.isEmpty())
            out << r.CardName.leftJustified(20) + r.CardNumberFrom.leftJustified(15)
                       + r.KolvaniPaymentName.leftJustified(30);
    }
    return out;
}
