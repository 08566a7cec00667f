#include "codepage.h"

namespace {
// 0x80..0x9F of Windows-1252; the five undefined slots map to the C1 controls of the same value.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}

namespace cp {

QByteArray toCp1252(const QString &s, char replacement)
{
    QByteArray out;
    out.reserve(s.size());
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == c) { found = i; break; }
        out.append(found >= 0 ? char(0x80 + found) : replacement);
    }
    return out;
}

QString fromCp1252(const QByteArray &b)
{
    QString out;
    out.reserve(b.size());
    for (char ch : b) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (u >= 0x80 && u < 0xA0)
            out.append(QChar(kHigh[u - 0x80]));
        else
            out.append(QChar(u));
    }
    return out;
}

bool isValidUtf8(const QByteArray &b)
{
    // Strict UTF-8: no overlong forms, no encoded surrogates (ED A0..BF), nothing above
    // U+10FFFF. Qt would read those as replacement characters; they are Windows-1252 text.
    int i = 0;
    const int n = b.size();
    while (i < n) {
        const unsigned char c = b[i];
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) { len = 3; lo = 0xA0; }
        else if (c >= 0xE1 && c <= 0xEC) len = 3;
        else if (c == 0xED) { len = 3; hi = 0x9F; }
        else if (c >= 0xEE && c <= 0xEF) len = 3;
        else if (c == 0xF0) { len = 4; lo = 0x90; }
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else if (c == 0xF4) { len = 4; hi = 0x8F; }
        if (len == 0 || i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char t = b[i + k];
            if (k == 1 ? (t < lo || t > hi) : (t >> 6) != 2)
                return false;
        }
        i += len;
    }
    return true;
}

QString decodeText(const QByteArray &b)
{
    QByteArray body = b;
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.mid(3));
    if (isValidUtf8(body))
        return QString::fromUtf8(body);
    return fromCp1252(body);
}

QString decodeBomOrCp1252(const QByteArray &b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    const bool le = b.startsWith("\xFF\xFE"), be = b.startsWith("\xFE\xFF");
    if (le || be) {
        QString out;
        out.reserve((b.size() - 2) / 2);
        // An odd last byte (a file still being written) is left out.
        for (int i = 2; i + 1 < b.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(b[le ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(b[le ? i + 1 : i]);
            out.append(QChar(char16_t(lo | (hi << 8))));
        }
        return out;
    }
    return fromCp1252(b);
}

} // namespace cp
