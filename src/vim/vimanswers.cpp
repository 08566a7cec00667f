#include "vimanswers.h"

#include "danish.h"
#include "money.h"

#include <QJsonDocument>
#include <cctype>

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
    // Amounts are compared in whole øre and without their sign: a refund is sent as a positive
    // amount and may be echoed as "-100,00". Receipt numbers are numbers: "0044" is 44.
    auto oere = [](const QString &t, qint64 *v) {
        const std::optional<Money> m = Money::parse(t.trimmed());
        if (!m)
            return false;
        *v = qAbs(m->oere());
        return true;
    };
    auto number = [](const QString &t, qint64 *v) {
        bool ok = false;
        *v = t.trimmed().toLongLong(&ok);
        return ok;
    };
    qint64 got = 0, echoed = 0, sent = 0, idMem = 0, idVim = 0;
    const bool amounts = oere(a.BELOB_MODTAGET, &got) && oere(a.BELOB_SENDT, &echoed);
    const bool ids = number(a.ECRTRANSIDMEM, &idMem) && number(a.ECRTRANSIDVIM, &idVim);
    if (amounts ? got != echoed : a.BELOB_MODTAGET != a.BELOB_SENDT)
        return VimMatch::Inconsistent;
    if (ids ? idMem != idVim : a.ECRTRANSIDMEM != a.ECRTRANSIDVIM)
        return VimMatch::Inconsistent;
    if (!amounts || !oere(amountSent, &sent) || echoed != sent || !ids || idVim != receiptNumber)
        return VimMatch::OtherPayment;
    return VimMatch::Matches;
}

namespace vimcard {
namespace {
bool luhn(const QByteArray &b, const QList<int> &pos)
{
    int sum = 0;
    for (int k = 0; k < pos.size(); ++k) {
        int d = b[pos[pos.size() - 1 - k]] - '0';
        if (k % 2 == 1 && (d *= 2) > 9)
            d -= 9;
        sum += d;
    }
    return sum % 10 == 0;
}
} // namespace

QString maskNumber(const QString &number)
{
    QString out = number;
    int digits = 0;
    for (QChar c : number)
        digits += c.isDigit() ? 1 : 0;
    if (digits <= 10)
        return out;
    int seen = 0;
    for (QChar &c : out) {
        if (!c.isDigit())
            continue;
        ++seen;
        if (seen > 6 && seen <= digits - 4)
            c = QLatin1Char('X');
    }
    return out;
}

QByteArray maskInText(const QByteArray &bytes)
{
    // A run of 13 to 19 digits, single blanks allowed between them, that passes the card
    // number check digit (so dates and times are left alone). Works on the bytes of any
    // ASCII-compatible code page.
    QByteArray out = bytes;
    int i = 0;
    const int n = out.size();
    while (i < n) {
        if (!isdigit(static_cast<unsigned char>(out[i])) || (i > 0 && isdigit(static_cast<unsigned char>(out[i - 1])))) {
            ++i;
            continue;
        }
        QList<int> pos;
        int j = i;
        while (j < n) {
            if (isdigit(static_cast<unsigned char>(out[j]))) {
                pos << j++;
            } else if (out[j] == ' ' && j + 1 < n && isdigit(static_cast<unsigned char>(out[j + 1]))
                       && j > i) {
                ++j;
            } else {
                break;
            }
        }
        if (pos.size() >= 13 && pos.size() <= 19 && luhn(out, pos))
            for (int k = 6; k < pos.size() - 4; ++k)
                out[pos[k]] = 'X';
        i = j + 1;
    }
    return out;
}

QString maskInText(const QString &text)
{
    // Digits are ASCII; every other character passes through unchanged.
    QByteArray latin;
    latin.reserve(text.size());
    for (QChar c : text)
        latin.append(c.unicode() < 128 ? char(c.unicode()) : '\x01');
    const QByteArray masked = maskInText(latin);
    QString out = text;
    for (int i = 0; i < out.size(); ++i)
        if (masked[i] == 'X' && latin[i] != 'X')
            out[i] = QLatin1Char('X');
    return out;
}
} // namespace vimcard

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
