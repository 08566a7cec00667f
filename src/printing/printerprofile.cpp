#include "printerprofile.h"

#include "codepage.h"
#include "errors.h"
#include "inifile.h"

#include <algorithm>
#include <array>

QStringList PrinterProfile::TypeNames()
{
    return {QStringLiteral("Epson Thermo TM-88"), QStringLiteral("Citizen CBM 1000"),
            QStringLiteral("Citizen IDP3221"),    QStringLiteral("Samsung TRP-350"),
            QStringLiteral("STAR TSP-700"),       QStringLiteral("NCR 3105-9001")};
}

bool PrinterProfile::ApplyBuiltIn(const QString &type, PrinterProfile &p)
{
    const int i = TypeNames().indexOf(type);
    if (i < 0)
        return false;
    p.edKursivOn.clear();
    p.edKursivOff.clear();
    p.edTegnLinie = 42;
    const QString drawer = QStringLiteral("#27#112#48#100#200");
    switch (i) {
    case 0: case 1: case 2:
        p.edFedOn = "#27#69#1"; p.edFedOff = "#27#69#0";
        p.edBredOn = "#27#33#48"; p.edBredOff = "#27#33#0";
        p.edPengeSkuffe = drawer;
        if (i == 0) {
            p.edInit = "#27#64"; p.edSideSkift = "#27#100#2#29#86#1"; p.ed17TegnTomme = "#27#116#5";
        } else if (i == 1) {
            p.edInit = "#27#64"; p.edSideSkift = "#27#100#5#13#27#109"; p.ed17TegnTomme = "#29#76#25#0";
        } else {
            p.edInit.clear(); p.edSideSkift = "#27#100#5#27#109"; p.ed17TegnTomme.clear();
        }
        break;
    case 3: // Samsung TRP-350
        p.edFedOn = "#27#69#1"; p.edFedOff = "#27#69#0";
        p.edBredOn = "#27#45"; p.edBredOff = "#27#46";
        p.edInit = "#27#64"; p.edSideSkift.clear(); p.ed17TegnTomme = "#27#116#5";
        p.edPengeSkuffe = "#7";
        break;
    case 4: // STAR TSP-700
        p.edFedOn = "#27#52"; p.edFedOff = "#27#53";
        p.edBredOn = "#14"; p.edBredOff = "#20";
        p.edInit = "#27#67#10#27#108#2"; p.edSideSkift = "#27#97#4#27#100#1"; p.ed17TegnTomme.clear();
        p.edTegnLinie = 41;
        p.edPengeSkuffe = "#7";
        break;
    case 5: // NCR 3105-9001 keeps its cash drawer code
        p.edFedOn = "#27#69#1"; p.edFedOff = "#27#69#0";
        p.edBredOn = "#18"; p.edBredOff = "#19";
        p.edInit = "#27#64"; p.edSideSkift = "#25#27#105"; p.ed17TegnTomme = "#27#116#5";
        break;
    }
    return true;
}

namespace {
struct Key {
    const char *name;
    QString PrinterProfile::*field;
};
const Key kKeys[] = {
    {"edFedOn", &PrinterProfile::edFedOn},         {"edFedOff", &PrinterProfile::edFedOff},
    {"edBredOn", &PrinterProfile::edBredOn},       {"edBredOff", &PrinterProfile::edBredOff},
    {"edKursivOn", &PrinterProfile::edKursivOn},   {"edKursivOff", &PrinterProfile::edKursivOff},
    {"edInit", &PrinterProfile::edInit},           {"edSideSkift", &PrinterProfile::edSideSkift},
    {"ed17TegnTomme", &PrinterProfile::ed17TegnTomme}, {"edPengeSkuffe", &PrinterProfile::edPengeSkuffe},
};
}

void PrinterProfile::Load(const IniFile &ini, const QString &type)
{
    for (const Key &k : kKeys)
        this->*k.field = ini.readString(type, QString::fromLatin1(k.name));
    // The width is a spin field: empty or unreadable gives the default, out of range is clamped.
    bool ok = false;
    const int w = ini.readString(type, QStringLiteral("edTegnLinie")).trimmed().toInt(&ok);
    edTegnLinie = quint8(!ok ? 42 : std::clamp(w, MinWidth, MaxWidth));
}

void PrinterProfile::Save(IniFile &ini, const QString &type) const
{
    for (const Key &k : kKeys)
        ini.writeString(type, QString::fromLatin1(k.name), this->*k.field);
    ini.writeString(type, QStringLiteral("edTegnLinie"), QString::number(edTegnLinie));
}

QString RepeatChar(QChar c, int count)
{
    return count <= 0 ? QString() : QString(count, c);
}

QString DecodePrinterCode(const QString &code)
{
    QString out;
    int i = code.indexOf(QLatin1Char('#'));
    while (i >= 0) {
        int next = code.indexOf(QLatin1Char('#'), i + 1);
        const QString num = code.mid(i + 1, next < 0 ? -1 : next - i - 1);
        bool ok = false;
        const int v = num.trimmed().toInt(&ok);
        if (!ok)
            throw KError(QStringLiteral("'%1' is not a valid integer value").arg(num));
        if (v < 0 || v > 255)
            throw KError(QStringLiteral("'%1' is not a valid byte value (0-255)").arg(num));
        out.append(QChar(char16_t(v)));
        i = next;
    }
    return out;
}

QString ToPrinterCharset(const QString &text)
{
    struct Map {
        char16_t from, to;
    };
    static const Map kMap[] = {
        {0x00A7, 0x00F5}, {0x00BC, 0x00AC}, {0x00BD, 0x00AB}, {0x00BE, 0x00F3}, {0x00C4, 0x017D},
        {0x00C5, 0x008F}, {0x00C6, 0x2019}, {0x00C7, 0x20AC}, {0x00C9, 0x0090}, {0x00D1, 0x00A5},
        {0x00D6, 0x2122}, {0x00D8, 0x009D}, {0x00DC, 0x0161}, {0x00E1, 0x00A0}, {0x00E2, 0x0192},
        {0x00E4, 0x201E}, {0x00E5, 0x2020}, {0x00E6, 0x2018}, {0x00E7, 0x2021}, {0x00E8, 0x0160},
        {0x00E9, 0x201A}, {0x00EA, 0x02C6}, {0x00EB, 0x2030}, {0x00EC, 0x008D}, {0x00ED, 0x00A1},
        {0x00EE, 0x0152}, {0x00EF, 0x2039}, {0x00F1, 0x00A4}, {0x00F2, 0x2022}, {0x00F3, 0x00A2},
        {0x00F6, 0x201D}, {0x00F8, 0x203A}, {0x00F9, 0x2014}, {0x00FA, 0x00A3}, {0x00FC, 0x0081},
        {0x00FF, 0x02DC},
    };
    // Indexed by code point - 0xA7; 0 leaves the character as it is.
    static const auto table = [] {
        std::array<char16_t, 0x100 - 0xA7> t{};
        for (const Map &m : kMap)
            t[m.from - 0xA7] = m.to;
        return t;
    }();
    QString out;
    out.reserve(text.size() + 8);
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0xA7) {
            out.append(qc);
        } else if (c <= 0xFF) {
            const char16_t to = table[c - 0xA7];
            out.append(QChar(to ? to : c));
        } else if (c == 0x20AC) {
            out.append(QLatin1String("Euro"));
        } else {
            out.append(qc);
        }
    }
    return out;
}

QByteArray PrinterBytes(const QString &text)
{
    QByteArray out = cp::toCp1252(text);
    // C1 characters are no Windows-1252 characters; they stand for their own byte.
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80 && c < 0xA0)
            out[i] = char(c);
    }
    return out;
}
