#include "pointfiles.h"
#include "codepage.h"
#include "waitloop.h"

#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

PointFiles::PointFiles() = default;
PointFiles::~PointFiles() { close(); }

void PointFiles::setFolder(const QString &folder)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    if (f != m_folder)
        m_watch.reset();
    m_folder = f;
}

FileWatch &PointFiles::watch()
{
    if (!m_watch)
        m_watch = std::make_unique<FileWatch>(QStringList{path(QStringLiteral("KOMM2.P")), path(QStringLiteral("DISP2.P"))});
    return *m_watch;
}

static bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

bool PointFiles::exists(const QString &name) const
{
    return plainName(name) && QFileInfo::exists(path(name));
}

bool PointFiles::open()
{
    close();
    m_komm.setFileName(path(QStringLiteral("KOMM2.P")));
    m_disp.setFileName(path(QStringLiteral("DISP2.P")));
    // No share lock on Linux: the driver works on the same files at the same time.
    m_disp.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly);
    return m_komm.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly);
}

bool PointFiles::reopenKomm()
{
    m_komm.close();
    m_komm.setFileName(path(QStringLiteral("KOMM2.P")));
    return m_komm.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly);
}

void PointFiles::close()
{
    m_komm.close();
    m_disp.close();
}

bool PointFiles::WriteKommPFil(const QByteArray &str, int len, int pos, char fill)
{
    QByteArray b = str;
    if (b.size() < len)
        b.append(QByteArray(len - b.size(), fill));
    if (!m_komm.isOpen() || pos < 0)
        return false;
    // One positioned write: the driver reads the field as it lands, and a wait costs no more calls.
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t n = ::pwrite(m_komm.handle(), b.constData() + done, size_t(b.size() - done), off_t(pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray PointFiles::readAt(QFile &f, int pos, int len, bool *ok)
{
    *ok = false;
    if (!f.isOpen() || len < 0 || pos < 0)
        return {};
    // Bytes past the end of the file read as 0.
    QByteArray b(len, '\0');
    qsizetype got = 0;
    while (got < len) {
        const ssize_t n = ::pread(f.handle(), b.data() + got, size_t(len - got), off_t(pos + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        got += n;
    }
    *ok = true;
    return b;
}

QByteArray PointFiles::LaesKommPFil(int pos, int len)
{
    bool ok;
    QByteArray b = readAt(m_komm, pos, len, &ok);
    return ok ? b : QByteArray(20, '\xEE');
}

QByteArray PointFiles::LaesDispPFil(int pos, int len)
{
    bool ok;
    QByteArray b = readAt(m_disp, pos, len, &ok);
    return ok ? b : QByteArray(20, ' ');
}

bool PointFiles::EraseSingleFile(const QString &name) const
{
    if (!plainName(name))
        return false;
    QFileInfo fi(path(name));
    if (!fi.exists() && !fi.isSymLink())
        return true;
    return QFile::remove(fi.filePath());
}

QStringList PointFiles::displayLines()
{
    const QByteArray all = LaesDispPFil(0, Disp::Size);
    QStringList out;
    for (int i = 0; i < Disp::Lines; ++i) {
        const QByteArray line = trimmed(all.mid(i * Disp::LineLen, Disp::LineLen));
        out << cp::fromCp1252(line);
    }
    return out;
}

QString PointFiles::resultNumber()
{
    const QByteArray b = LaesKommPFil(Komm::ResultNumber, Komm::ResultNumberLen);
    return isResultNumber(b) ? QString::fromLatin1(b) : QString();
}

QByteArray PointFiles::trimmed(const QByteArray &b)
{
    int s = 0, e = int(b.size());
    while (s < e && uchar(b[s]) <= ' ')
        ++s;
    while (e > s && uchar(b[e - 1]) <= ' ')
        --e;
    return b.mid(s, e - s);
}

bool PointFiles::answerPresent(const QByteArray &field)
{
    const QByteArray t = trimmed(field);
    return !t.isEmpty() && t != QByteArray(Komm::AnswerLen, Komm::Fill);
}

int PointFiles::decodeAnswer(const QByteArray &field)
{
    const QByteArray t = trimmed(field);
    int i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        neg = t[i++] == '-';
    if (i >= t.size())
        return Answer::None;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return Answer::None;
        v = v * 10 + (t[i] - '0');
        if (v > Answer::Undeliverable)
            return Answer::None; // out of the integer range: no conversion
    }
    if (neg && v != 0)
        return Answer::None; // every negative value
    if (v <= 65 || v == Answer::Undeliverable)
        return int(v);
    return Answer::None;
}

bool PointFiles::isResultNumber(const QByteArray &b)
{
    if (b.size() != Komm::ResultNumberLen)
        return false;
    for (char c : b)
        if (c < '0' || c > '9')
            return false;
    return true;
}

QString PointFiles::fifteenDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0'));
}
