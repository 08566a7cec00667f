#include "inifile.h"
#include "codepage.h"
#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>

namespace {

QStringList readLines(const QString &path, bool *ok = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    const QString text = cp::decodeText(f.readAll());
    QStringList lines = text.split('\n');
    for (QString &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Section name of a "[name]" line, or a null string.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith('[')) {
        const int end = t.indexOf(']');
        if (end > 0)
            return t.mid(1, end - 1).trimmed();
    }
    return QString();
}

bool splitKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';'))
        return false;
    const int eq = line.indexOf('=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    QString v = line.mid(eq + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool parseInt(const QString &v, int *out)
{
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

// A value is one line of the file: each line break (CR LF, CR or LF) is written as one space,
// so that the value reads back as one value and cannot start a key or section of its own.
QString oneLine(const QString &value)
{
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

bool IniFile::exists() const { return QFileInfo(m_path).isFile(); }

bool IniFile::lookup(const QString &section, const QString &key, QString *value) const
{
    const QStringList lines = readLines(m_path);
    bool inSection = false;
    for (const QString &line : lines) {
        const QString sec = sectionOf(line);
        if (!sec.isNull()) {
            inSection = sameName(sec, section);
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (splitKey(line, &k, &v) && sameName(k, key)) {
            *value = v;
            return true;
        }
    }
    return false;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    QString v;
    return lookup(section, key, &v);
}

QList<std::pair<QString, QString>> IniFile::readSection(const QString &section) const
{
    QList<std::pair<QString, QString>> out;
    bool inSection = false;
    for (const QString &line : readLines(m_path)) {
        const QString sec = sectionOf(line);
        if (!sec.isNull()) {
            inSection = sameName(sec, section);
            continue;
        }
        QString k, v;
        if (!inSection || !splitKey(line, &k, &v) || k.isEmpty())
            continue;
        const bool seen = std::any_of(out.cbegin(), out.cend(), [&](const auto &kv) { return sameName(kv.first, k); });
        if (!seen)
            out.append({k, v});
    }
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return lookup(section, key, &v) ? v : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    QString v;
    int n = def;
    if (lookup(section, key, &v) && parseInt(v, &n))
        return n;
    return def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    QString v;
    int n = 0;
    if (lookup(section, key, &v) && parseInt(v, &n))
        return n != 0;
    return def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &rawValue)
{
    QStringList lines = readLines(m_path);
    const QString value = oneLine(rawValue);
    const QString newLine = key + "=" + value;
    int secStart = -1, lastInSection = -1;
    bool inSection = false, done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        const QString sec = sectionOf(lines[i]);
        if (!sec.isNull()) {
            if (inSection)
                break;
            inSection = sameName(sec, section);
            if (inSection) {
                secStart = i;
                lastInSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].trimmed().isEmpty())
            lastInSection = i;
        QString k, v;
        if (splitKey(lines[i], &k, &v) && sameName(k, key)) {
            // A write that changes nothing is not made: a till whose configuration is
            // read-only starts, and the file keeps its own spelling of the line.
            QString nk, nv;
            if (splitKey(newLine, &nk, &nv) && nv == v)
                return;
            lines[i] = newLine;
            done = true;
        }
    }
    if (!done) {
        if (secStart >= 0) {
            lines.insert(lastInSection + 1, newLine);
        } else {
            lines << ("[" + section + "]") << newLine;
        }
    }
    const QByteArray bytes = cp::toCp1252(lines.join("\r\n") + "\r\n");
    const auto fail = [this](const QFileDevice &f) {
        throw KError(QStringLiteral("Kan ikke skrive til filen %1: %2").arg(m_path, f.errorString()));
    };
    QSaveFile f(m_path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        if (!f.commit())
            fail(f);
        return;
    }
    // A file that may be written in a folder that may not (no room for the new copy): in place.
    if (!QFileInfo::exists(m_path))
        fail(f);
    QFile direct(m_path);
    if (!direct.open(QIODevice::WriteOnly | QIODevice::Truncate) || direct.write(bytes) != bytes.size() || !direct.flush())
        fail(direct);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
