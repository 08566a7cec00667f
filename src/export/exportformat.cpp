#include "exportformat.h"

#include "codepage.h"
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

// Calls f with every character of s, whichever encoding the view holds.
template <class F> void forEachChar(QAnyStringView s, F &&f)
{
    s.visit([&](auto v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, QStringView>) {
            for (QChar c : v)
                f(char32_t(c.unicode()));
        } else if constexpr (std::is_same_v<V, QLatin1String>) {
            for (char c : v)
                f(char32_t(static_cast<unsigned char>(c)));
        } else {
            const auto *p = reinterpret_cast<const unsigned char *>(v.data());
            const auto *e = p + v.size();
            while (p < e) {
                const unsigned c = *p++;
                if (c < 0x80) {
                    f(char32_t(c));
                    continue;
                }
                const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
                char32_t cp = c & (0x3Fu >> more);
                for (int k = 0; k < more && p < e; ++k)
                    cp = (cp << 6) | (*p++ & 0x3Fu);
                f(cp);
            }
        }
    });
}

// Appends Windows-1252 bytes. Most characters are ASCII or Latin-1, which map to themselves.
class Bytes {
public:
    explicit Bytes(QByteArray &out) : m_out(out) {}
    void ch(char c) { m_out.append(c); }
    void raw(const char *s, qsizetype n) { m_out.append(s, n); }
    // Quote removal, and one space for a text that ends up empty. A line break would split the
    // row in two for the importer: CR is dropped and LF becomes a space, as in a head's text.
    void clean(QAnyStringView s)
    {
        const qsizetype before = m_out.size();
        forEachChar(s, [this](char32_t c) {
            if (c != U'"' && c != U'\r')
                put(c == U'\n' ? U' ' : c);
        });
        spaceIfNone(before);
    }
    // Field 7 of a head row: the main system reads one line per row and ";" between fields.
    void headText(QAnyStringView s)
    {
        const qsizetype before = m_out.size();
        forEachChar(s, [this](char32_t c) {
            if (c == U'"' || c == U'\r')
                return;
            put(c == U'\n' ? U' ' : c == U';' ? U',' : c);
        });
        spaceIfNone(before);
    }
    // Field 13: the payment method, BETVEJ up to its first ":".
    void method(QAnyStringView s)
    {
        const qsizetype before = m_out.size();
        bool done = false;
        forEachChar(s, [&](char32_t c) {
            if (done || c == U':') {
                done = true;
                return;
            }
            if (c != U'"' && c != U'\r')
                put(c == U'\n' ? U' ' : c);
        });
        spaceIfNone(before);
    }
    // Field 22: what follows "<method>: ". The till writes a space after the colon; when it is
    // missing the first character is kept rather than dropped.
    void numberPart(QAnyStringView s)
    {
        const qsizetype before = m_out.size();
        int state = 0; // 0 before the colon, 1 just after it, 2 in the number
        forEachChar(s, [&](char32_t c) {
            if (state == 0) {
                if (c == U':')
                    state = 1;
                return;
            }
            if (state == 1) {
                state = 2;
                if (c == U' ')
                    return;
            }
            if (c != U'"' && c != U'\r')
                put(c == U'\n' ? U' ' : c);
        });
        spaceIfNone(before);
    }
    void quoted(void (Bytes::*fn)(QAnyStringView), QAnyStringView s)
    {
        ch('"');
        (this->*fn)(s);
        ch('"');
    }
    void number(qint64 v)
    {
        char buf[24];
        const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        raw(buf, n);
    }
    void two(int v)
    {
        ch(char('0' + v / 10 % 10));
        ch(char('0' + v % 10));
    }
    // "dd-mm-yyyy hh:mm:ss"; nothing for a null date.
    void dateTime(const QDate &dt, const QTime &t)
    {
        if (!dt.isValid())
            return;
        two(dt.day());
        ch('-');
        two(dt.month());
        ch('-');
        two(dt.year() / 100);
        two(dt.year() % 100);
        ch(' ');
        two(t.hour());
        ch(':');
        two(t.minute());
        ch(':');
        two(t.second());
    }
    void crlf() { raw("\r\n", 2); }

private:
    void spaceIfNone(qsizetype before)
    {
        if (m_out.size() == before)
            ch(' ');
    }
    void put(char32_t c)
    {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            m_out.append(char(c));
        else if (c <= 0xFFFF)
            m_out.append(cp::toCp1252(QString(QChar(char16_t(c)))));
        else
            m_out.append('?');
    }
    QByteArray &m_out;
};

qint64 cents(double v) { return std::isfinite(v) ? qint64(std::llround(v * 100.0)) : 0; }

ExportLineView viewOf(const ExportTransRow &r)
{
    ExportLineView v;
    v.id = r.id;
    v.artText = r.artText;
    v.bonnr = r.bonnr;
    v.ekspedient = r.ekspedient;
    v.debitornummer = r.debitornummer;
    v.ekstrabontekst = r.ekstrabontekst;
    v.varenummer = r.varenummer;
    v.betvej = r.betvej;
    v.varetekst = r.varetekst;
    v.bonprintet = r.bonprintet;
    v.momsbon = r.momsbon;
    v.overfort = r.overfort;
    v.art = r.art;
    v.kostpris = r.kostpris;
    v.salgspris = r.salgspris;
    v.antal = r.antal;
    v.moms = r.moms;
    if (r.dato.isValid()) {
        v.date = r.dato.date();
        v.time = r.dato.time();
    }
    return v;
}

} // namespace

namespace ExportFormat {

QString TransHeader()
{
    return QStringLiteral("ID;DATO;Art;BONNR;Ekspedient;Debitornummer;EKSTRABONTEKST;VARENUMMER;KOSTPRIS*100;"
                          "SALGSPRIS*100;ANTAL*100;MOMS*100;BETVEJ;VARETEKST;BONPRINTET;MOMSBON;OVERFORT;"
                          "EKSPOVERFORT;EKSPNAVN;AFD;Maskine;Nr-Gave-Tilgode-valutapris;Retur/Last");
}

QString CleanCashHeader() { return QStringLiteral("ID;DATO;ART;BONNR;CONTROLCODE"); }

QString PaymentMethod(const QString &betvej)
{
    const qsizetype colon = betvej.indexOf(QLatin1Char(':'));
    return colon < 0 ? betvej : betvej.left(colon);
}

QString PaymentNumber(const QString &betvej)
{
    QByteArray b;
    Bytes(b).numberPart(betvej);
    return cp::fromCp1252(b);
}

QString Cents(double v) { return QString::number(cents(v)); }

Money AmountOf(double column)
{
    // The plain product decides unless it lies near a half øre, where its binary error could
    // tip it (2.675 × 100 is just below 267.5): there the decimal itself decides.
    const double x = column * 100.0;
    if (std::fabs(x) < 1e9) {
        const double frac = std::fabs(x - std::trunc(x));
        if (std::fabs(frac - 0.5) > 1e-4)
            return Money::fromOere(qint64(std::llround(x)));
    }
    return Money::fromKroner(column).value_or(Money());
}

QString DateTimeText(const QDateTime &d)
{
    QByteArray b;
    if (d.isValid())
        Bytes(b).dateTime(d.date(), d.time());
    return QString::fromLatin1(b);
}

QString Stamp(const QDateTime &d)
{
    const QDate dt = d.date();
    const QTime t = d.time();
    return QString::asprintf("%.4d-%.2d-%.2d-%.2d-%.2d-%.2d", dt.year(), dt.month(), dt.day(), t.hour(), t.minute(),
                             t.second());
}

void AppendTransFields(QByteArray &out, const ExportLineView &r, const ExportContext &c)
{
    Bytes b(out);
    const char sep = ';';
    // The trailing numbers are the positions of the fields in a line of the file.
    b.clean(r.id);                                   // 1
    b.ch(sep);
    b.ch('"');                                       // 2
    b.dateTime(r.date, r.time);
    b.ch('"');
    b.ch(sep);
    b.clean(r.artText);                              // 3
    b.ch(sep);
    b.clean(r.bonnr);                                // 4
    b.ch(sep);
    b.clean(r.ekspedient);                           // 5
    b.ch(sep);
    b.quoted(&Bytes::clean, r.debitornummer);        // 6
    b.ch(sep);
    if (r.art == 99 && !r.ekstrabontekst.isEmpty())  // 7
        b.quoted(&Bytes::headText, r.ekstrabontekst);
    else
        b.quoted(&Bytes::clean, r.ekstrabontekst);
    b.ch(sep);
    b.quoted(&Bytes::clean, r.varenummer);           // 8
    b.ch(sep);
    for (qint64 v : {r.kostpris.oere(), r.salgspris.oere(), cents(r.antal), r.moms.oere()}) { // 9-12
        b.number(v);
        b.ch(sep);
    }
    b.quoted(&Bytes::method, r.betvej);              // 13
    b.ch(sep);
    b.quoted(&Bytes::clean, r.varetekst);            // 14
    b.ch(sep);
    b.clean(r.bonprintet);                           // 15
    b.ch(sep);
    b.clean(r.momsbon);                              // 16
    b.ch(sep);
    b.clean(r.overfort);                             // 17
    b.ch(sep);
    b.clean(c.ekspNr);                               // 18
    b.ch(sep);
    b.quoted(&Bytes::clean, c.ekspNavn);             // 19
    b.ch(sep);
    b.clean(c.afd);                                  // 20
    b.ch(sep);
    b.clean(c.maskine);                              // 21
    b.ch(sep);
    b.quoted(&Bytes::numberPart, r.betvej);          // 22
    b.ch(sep);
}

void AppendTransEnd(QByteArray &out, int art, int nextArt)
{
    if (art == 20)
        out.append("\"Retur\"\r\n", 9);
    else if (art == 16 && nextArt != 16)
        out.append("\"Last\"\r\n", 8);
    else
        out.append("\"\"\r\n", 4);
}

void AppendTransLine(QByteArray &out, const ExportTransRow &r, int nextArt, const ExportContext &c)
{
    AppendTransFields(out, viewOf(r), c);
    AppendTransEnd(out, r.art, nextArt);
}

void AppendCleanCashLine(QByteArray &out, const ExportCleanCashRow &r)
{
    Bytes b(out);
    b.quoted(&Bytes::clean, r.id);
    b.ch(';');
    b.ch('"');
    const qsizetype before = out.size();
    if (r.dato.isValid())
        b.dateTime(r.dato.date(), r.dato.time());
    if (out.size() == before)
        b.ch(' ');
    b.ch('"');
    b.ch(';');
    b.quoted(&Bytes::clean, r.art);
    b.ch(';');
    b.quoted(&Bytes::clean, r.kvBonnr);
    b.ch(';');
    b.quoted(&Bytes::clean, r.controlCode);
    b.crlf();
}

QString TransLine(const ExportTransRow &r, int nextArt, const ExportContext &c)
{
    QByteArray b;
    AppendTransLine(b, r, nextArt, c);
    b.chop(2);
    return cp::fromCp1252(b);
}

QString CleanCashLine(const ExportCleanCashRow &r)
{
    QByteArray b;
    AppendCleanCashLine(b, r);
    b.chop(2);
    return cp::fromCp1252(b);
}

QByteArray LineBytes(const QString &line)
{
    QByteArray b = cp::toCp1252(line);
    b.append("\r\n", 2);
    return b;
}

} // namespace ExportFormat

QString ExportSelection::condition() const
{
    switch (choice) {
    case 0:
        return QStringLiteral("WHERE Dato>=:PFRA AND Dato<=:PTIL");
    case 1:
        return QStringLiteral("WHERE Dato>=:PFRA AND Dato<=:PTIL AND overfort=0");
    case 2:
        return QString();
    default:
        return QStringLiteral("WHERE overfort=0");
    }
}

QDateTime ExportSelection::from() const { return QDateTime(choice == 1 ? fra1 : fra0, QTime(0, 0)); }
QDateTime ExportSelection::to() const { return QDateTime(choice == 1 ? til1 : til0, QTime(23, 59)); }
