#include "vimexchange.h"

#include "clock.h"
#include "codepage.h"
#include "danish.h"
#include "vimanswers.h"
#include "waitloop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

const QStringList &VimConfig::memberNames()
{
    static const QStringList names = {
        "terminal_id", "firmanavn", "cvr_nummer", "cvr_snr_nummer", "tid_snr_nummer", "password", "ddb_ecrid",
        "ddb_ecridsnr", "from_pos_map", "from_pos_file", "to_pos_map", "to_pos_file_us", "to_pos_file_ms",
        "to_pos_file_status", "nota_arkiv_map", "vim_log_arkiv_map", "color_frame", "color_back", "color_text",
        "top", "left", "delay_msek", "commandlineSplit", "kvitteringFormat"};
    return names;
}

QString decodeVimFile(const QByteArray &bytes) { return cp::decodeBomOrCp1252(bytes); }

namespace {

QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return v.toVariant().toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

bool readAll(const QString &path, QByteArray *out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    return true;
}

} // namespace

VimConfig readVimConfig(const QString &path)
{
    VimConfig c;
    for (const QString &n : VimConfig::memberNames())
        c.values.insert(n, QString());
    c.found = QFileInfo::exists(path);
    if (!c.found)
        return c;
    QByteArray bytes;
    if (!readAll(path, &bytes)) {
        c.error = QStringLiteral("Filen kan ikke læses");
        c.missing = VimConfig::memberNames();
        return c;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(decodeVimFile(bytes).toUtf8(), &pe);
    if (!doc.isObject()) {
        c.error = pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("Ikke et JSON-objekt");
        c.missing = VimConfig::memberNames();
        return c;
    }
    const QJsonObject o = doc.object();
    for (const QString &n : VimConfig::memberNames()) {
        const QJsonValue v = o.value(n);
        if (v.isString() || v.isDouble() || v.isBool())
            c.values[n] = valueText(v);
        else
            c.missing << n;
    }
    return c;
}

QList<QPair<QString, QString>> orderedJsonMembers(const QString &text)
{
    QList<QPair<QString, QString>> out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return out;
    const QJsonObject o = doc.object();
    QStringList seen;
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '"') {
            const int start = i;
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            if (depth != 1)
                continue;
            int j = i + 1;
            while (j < text.size() && text[j].isSpace())
                ++j;
            if (j >= text.size() || text[j] != ':')
                continue;
            const QByteArray token = "[" + text.mid(start, i - start + 1).toUtf8() + "]";
            const QString key = QJsonDocument::fromJson(token).array().at(0).toString();
            if (!seen.contains(key)) {
                seen << key;
                out.append({key, valueText(o.value(key))});
            }
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return out;
}

namespace vimcmd {

QString amount(Money v) { return v.formatPlain(); }

QString line(const QString &word, const QStringList &fields, const QString &separator)
{
    QString s = word;
    for (QString f : fields) {
        f.remove(QLatin1Char('\r'));
        f.remove(QLatin1Char('\n'));
        s += separator + f;
    }
    return s;
}

QString mask() { return QStringLiteral("********"); }

} // namespace vimcmd

void VimExchange::setFolder(const QString &configured)
{
    DDB_Folder = configured;
    if (!DDB_Folder.isEmpty() && !DDB_Folder.endsWith('/'))
        DDB_Folder += '/';
}

bool VimExchange::writeCommand(const QString &line, QString *error) const
{
    const QString path = commandPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written beside it and renamed into place, so the program never reads half a line. No
    // sync to disk: a command lost with the machine is one the program never took.
    const QString tmp = QFileInfo(path).absolutePath() + QStringLiteral("/.FraPOS.tmp");
    QFile f(tmp);
    const QByteArray bytes = cp::toCp1252(line + QStringLiteral("\r\n"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush()) {
        f.close();
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0)
            return true;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmp);
        return false;
    }
    if (error)
        *error = f.errorString();
    f.close();
    QFile::remove(tmp);
    return false;
}

bool VimExchange::resultReady() const { return configured() && QFileInfo::exists(statusPath()); }

VimResults VimExchange::readResults() const
{
    VimResults r;
    QByteArray b;
    if (readAll(statusPath(), &b)) {
        r.hasStatus = true;
        r.status = decodeVimFile(b);
    }
    if (readAll(toPos(DDB_KvitMS), &b)) {
        r.hasMS = true;
        r.ms = decodeVimFile(b);
    }
    if (readAll(toPos(DDB_KvitUS), &b)) {
        r.hasUS = true;
        r.us = decodeVimFile(b);
    }
    return r;
}

namespace {
// The archive keeps no full card number: the file is copied with its card numbers masked.
bool archiveMasked(const QString &src, const QString &dst)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QByteArray out;
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (utf16) {
        const bool le = bytes.startsWith("\xFF\xFE");
        const QString masked = vimcard::maskInText(decodeVimFile(bytes));
        out = bytes.left(2);
        for (QChar c : masked) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            out.append(le ? lo : hi);
            out.append(le ? hi : lo);
        }
    } else {
        out = vimcard::maskInText(bytes);
    }
    if (out == bytes) // nothing to mask: moved as it is
        return QFile::rename(src, dst) || (QFile::copy(src, dst) && QFile::remove(src));
    QFile f(dst);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(out) != out.size() || !f.flush())
        return false;
    f.close();
    return QFile::remove(src);
}

bool isNumberName(const QString &name, int digits, int *value)
{
    bool ok = false;
    *value = name.toInt(&ok);
    return ok && name.size() == digits;
}
} // namespace

int VimExchange::pruneArchive(int days) const
{
    if (!configured() || days <= 0)
        return 0;
    const QDate oldest = Clock::now().date().addDays(-days);
    const QString root = DDB_Folder + DDB_ToPOSFolder;
    int removed = 0;
    auto subdirs = [](const QString &p) { return QDir(p).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); };
    for (const QString &y : subdirs(root)) {
        int yy = 0, mm = 0, dd = 0;
        if (!isNumberName(y, 4, &yy))
            continue;
        const QString yp = root + '/' + y;
        for (const QString &m : subdirs(yp)) {
            if (!isNumberName(m, 2, &mm))
                continue;
            const QString mp = yp + '/' + m;
            for (const QString &d : subdirs(mp)) {
                const QDate date = isNumberName(d, 2, &dd) ? QDate(yy, mm, dd) : QDate();
                if (date.isValid() && date < oldest && QDir(mp + '/' + d).removeRecursively())
                    ++removed;
            }
            QDir().rmdir(mp); // only when empty
        }
        QDir().rmdir(yp);
    }
    return removed;
}

QStringList VimExchange::archive(const QString &tag) const
{
    QStringList done;
    if (!configured())
        return done;
    const QDateTime now = Clock::now();
    const QString day = DDB_Folder + DDB_ToPOSFolder + '/' + now.toString(QStringLiteral("yyyy")) + '/' +
                        now.toString(QStringLiteral("MM")) + '/' + now.toString(QStringLiteral("dd"));
    QDir().mkpath(day);
    const QString prefix = tag.trimmed().isEmpty() ? QString() : tag.trimmed() + '-';
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    for (const QString &name : {DDB_KvitUS, DDB_KvitMS, DDB_TransStatus}) {
        const QString src = toPos(name);
        if (!QFileInfo::exists(src))
            continue;
        const QFileInfo fi(name);
        const QString base = day + '/' + prefix + fi.completeBaseName() + '-' + stamp;
        const QString ext = fi.suffix().isEmpty() ? QString() : '.' + fi.suffix();
        QString dst = base + ext;
        if (QFileInfo::exists(dst)) {
            // Many answers in one second: go on from the last number taken, not from 2.
            int n = std::max(2, m_nextSuffix.value(base, 2));
            while (QFileInfo::exists(dst = base + '-' + QString::number(n) + ext))
                ++n;
            if (m_nextSuffix.size() > 16)
                m_nextSuffix.clear();
            m_nextSuffix.insert(base, n + 1);
        }
        if (archiveMasked(src, dst))
            done << dst;
        // A result file left behind would be taken as the answer to the next command.
        if (QFileInfo::exists(src))
            QFile::remove(src);
    }
    return done;
}

bool VimExchange::deleteResults(int boundMs) const
{
    QElapsedTimer t;
    t.start();
    for (const QString &name : {DDB_TransStatus, DDB_KvitMS, DDB_KvitUS}) {
        const QString p = toPos(name);
        while (QFileInfo::exists(p) && !QFile::remove(p)) {
            if (t.elapsed() >= boundMs)
                return false;
            pumpFor(100);
        }
    }
    return true;
}
