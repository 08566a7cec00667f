#include "inifile.h"
#include "codepage.h"
#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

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

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = readLines(m_path);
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
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        throw KError(QStringLiteral("Kan ikke skrive til filen %1: %2").arg(m_path, f.errorString()));
    f.write(cp::toCp1252(lines.join("\r\n") + "\r\n"));
    if (!f.commit())
        throw KError(QStringLiteral("Kan ikke skrive til filen %1: %2").arg(m_path, f.errorString()));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
