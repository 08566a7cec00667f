#include "pointpayment.h"
#include "codepage.h"
#include "pointfiles.h"

#include <QFile>
#include <cmath>

namespace PointPayment {

QByteArray amountField(Money amount)
{
    const qint64 ore = amount.oere() < 0 ? -amount.oere() : amount.oere();
    return QByteArray::number(ore).rightJustified(Komm::AmountLen, '0');
}

QByteArray transType(Money amount) { return amount < Money() ? "FLX_TRANS_REFUND" : "FLX_TRANS_PURCHASE"; }

QByteArray pinFlag(bool signature) { return signature ? "0" : "1"; }

QByteArray verifyMode(bool signature, bool offline)
{
    if (offline)
        return "2";
    return signature ? "1" : "0";
}

QByteArray currencyCode(int currencyToTerminal)
{
    switch (currencyToTerminal) {
    case 1: return "978";
    case 2: return "752";
    case 3: return "578";
    default: return "208";
    }
}

QByteArray offlineCodeField(const QString &code)
{
    if (code.trimmed().isEmpty())
        return QByteArray(Komm::OfflineCodeLen, ' ');
    QByteArray b = cp::toCp1252(code).left(Komm::OfflineCodeLen);
    return b + QByteArray(Komm::OfflineCodeLen - b.size(), Komm::Fill);
}

QByteArray menuAnswerField(int value) { return QByteArray::number(value).leftJustified(3, ' ', true); }

QByteArray questionAnswerField(bool yes) { return yes ? "  1" : " -1"; }

QString cardText(const QByteArray &field)
{
    QByteArray b = field;
    b.replace(QByteArray(1, '\xA5'), QByteArray());
    return cp::fromCp1252(b);
}

static bool luhn(const QString &digits)
{
    int sum = 0;
    bool dbl = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits[i].digitValue();
        if (dbl && (d *= 2) > 9)
            d -= 9;
        sum += d;
        dbl = !dbl;
    }
    return sum % 10 == 0;
}

QString maskCardNumbers(const QString &text, bool withLuhn)
{
    QString out = text;
    const qsizetype n = out.size();
    qsizetype i = 0;
    while (i < n) {
        if (!out[i].isDigit()) {
            ++i;
            continue;
        }
        // A run of digits (and X of a masked number), single blanks or dashes between groups.
        QList<qsizetype> pos;
        qsizetype j = i;
        while (j < n) {
            const QChar c = out[j];
            if (c.isDigit() || c == QLatin1Char('X')) {
                pos << j++;
            } else if ((c == QLatin1Char(' ') || c == QLatin1Char('-')) && j + 1 < n
                       && (out[j + 1].isDigit() || out[j + 1] == QLatin1Char('X')) && !pos.isEmpty()) {
                ++j;
            } else {
                break;
            }
        }
        QString digits;
        for (qsizetype p : pos)
            digits += out[p];
        const bool whole = !digits.contains(QLatin1Char('X'));
        if (pos.size() >= 13 && pos.size() <= 19 && whole && (!withLuhn || luhn(digits)))
            for (qsizetype k = 6; k < pos.size() - 4; ++k)
                out[pos[k]] = QLatin1Char('X');
        i = j;
    }
    return out;
}

PointCardData TolkKortData(const QString &cardDataIn)
{
    const QString cardData = maskCardNumbers(cardDataIn);
    // Trimmed of blanks and control characters at both ends.
    int b = 0, e = int(cardData.size());
    while (b < e && cardData[b].unicode() <= ' ')
        ++b;
    while (e > b && cardData[e - 1].unicode() <= ' ')
        --e;
    QString s = cardData.mid(b, e - b);
    const qsizetype p = s.indexOf(QStringLiteral("TYPE:"));
    if (p >= 0) {
        // Everything from "TYPE:" up to the last eleven characters goes; never past the end.
        const qsizetype count = qMin(s.size() - 11, s.size() - p);
        if (count > 0)
            s.remove(p, count);
    }
    PointCardData d;
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma < 0) {
        d.KreditKortNr = s;
        d.KreditkortNrType = QStringLiteral("???");
    } else {
        d.KreditKortNr = s.left(comma);
        d.KreditkortNrType = s.mid(comma + 1).trimmed();
        while (d.KreditkortNrType.size() < 3)
            d.KreditkortNrType.prepend(QLatin1Char('0'));
    }
    d.OpdBetVej = s.left(75);
    return d;
}

QString LaesKortFil(const QString &path, bool removeBlanks)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.read(64 * 1024); // a card text; more is never needed
    QByteArray kept;
    for (char c : all) {
        if (uchar(c) < 32 || (removeBlanks && c == ' '))
            continue;
        kept += c;
        if (kept.size() >= 75)
            break;
    }
    return maskCardNumbers(cp::fromCp1252(kept)).left(75);
}

qint64 fieldNumber(const QByteArray &field, qint64 def)
{
    const QByteArray t = PointFiles::trimmed(field);
    if (t.isEmpty() || t.size() > 18)
        return def;
    qint64 v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return def;
        v = v * 10 + (c - '0');
    }
    return v;
}

PointMenuRequest parseMenu(const QByteArray &raw)
{
    // raw starts at offset 185; it is padded so that every field is read within its bounds.
    const QByteArray b = raw.leftJustified(Komm::Extended - Komm::MenuRequest, '\0');
    auto at = [&](int offset, int len) { return b.mid(offset - Komm::MenuRequest, len); };
    PointMenuRequest m;
    m.lineCount = int(qBound(qint64(0), fieldNumber(at(Komm::MenuLines, 3), 0), qint64(999)));
    for (int i = 0; i < MaxMenuLines; ++i) {
        // The fill byte marks what the driver left empty; it is no text to show.
        QByteArray line = at(Komm::MenuText + i * MenuLineLen, MenuLineLen);
        line.replace(Komm::Fill, ' ');
        m.lines << cp::fromCp1252(PointFiles::trimmed(line));
    }
    m.suggestion = int(qBound(qint64(0), fieldNumber(at(Komm::MenuSuggestion, 3), 1), qint64(999)));
    m.timeOutMs = int(qBound(qint64(0), fieldNumber(at(Komm::MenuTimeOut, 10), MenuTimeOutDefault), qint64(2147483647)));
    return m;
}

} // namespace PointPayment
