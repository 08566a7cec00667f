#include "pointsim.h"

#include <csignal>
#include "codepage.h"
#include "pointfiles.h"
#include "pointjournal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

namespace {

// What the driver does when the scenario says nothing about a command.
const char *kBuiltIn = R"(
[Init.p]
sleep 50
answer 0

[Open.p]
sleep 50
terminal 1
display 1 TERMINALEN ER KLAR
answer 0

[Close.p]
sleep 50
terminal 0
display 1 LUKKET
display 2
display 3
display 4
answer 0

[TRap.p]
display 1 TERMINAL RAPPORT
keepalive 1 50
line TRap.Res          TERMINAL RAPPORT
line TRap.Res Simuleret Point terminal
line TRap.Res Antal transaktioner:       0
line TRap.Res Total:                  0,00
write 43 1
answer 0
display 1 TERMINALEN ER KLAR

[DLLv.p]
line DLLv.Res Point driver simulator 1.0
answer 0

[NuLog.p]
line NuLog.Res          NUVÆRENDE BEHOLDNING
line NuLog.Res Total:                  0,00
answer 0

[LastBon.p]
answer 0

[LaasOp.p]
write 162 0
answer 0

[UrPBS.p]
answer 0

[UrPoint.p]
answer 0

[Sale.p]
display 1 AFVENTER KORT
sleep 300
write 120 4571 XXXX XXXX 1234,1\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20
display 1 VENT (ARBEJDER)
sleep 300
line $result           KØBSKVITTERING
line $result Dankort            XXXX XXXX XXXX 1234
line $result
line $result GODKENDT
display 4 KVITTERING UDSKRIVES
write 43 1
wait 43 \xA5 30000
display 4
answer 0
display 1 TERMINALEN ER KLAR
)";

bool isText(const QString &op)
{
    static const QStringList ops = {"write", "file", "line", "display"};
    return ops.contains(op);
}

} // namespace

QByteArray simText(const QString &s)
{
    QByteArray out;
    QString plain;
    auto flush = [&] {
        out += cp::toCp1252(plain);
        plain.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            plain += c;
            continue;
        }
        const QChar n = s[++i];
        if (n == QLatin1Char('n')) plain += QLatin1Char('\n');
        else if (n == QLatin1Char('r')) plain += QLatin1Char('\r');
        else if (n == QLatin1Char('t')) plain += QLatin1Char('\t');
        else if (n == QLatin1Char('\\')) plain += QLatin1Char('\\');
        else if (n == QLatin1Char('x') && i + 2 < s.size()) {
            bool ok = false;
            const int v = s.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                flush();
                out += char(v);
                i += 2;
            } else {
                plain += QStringLiteral("\\x");
            }
        } else {
            plain += QLatin1Char('\\');
            plain += n;
        }
    }
    flush();
    return out;
}

SimScenario SimScenario::parse(const QString &text)
{
    SimScenario sc;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        const QString t = l.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = t.mid(1, t.size() - 2).trimmed();
            if (section.compare(QLatin1String("driver"), Qt::CaseInsensitive) != 0 && !sc.sections.contains(section))
                sc.sections.insert(section, {});
            continue;
        }
        if (section.isEmpty()) {
            sc.error = QStringLiteral("line %1: outside a section").arg(i + 1);
            return sc;
        }
        if (section.compare(QLatin1String("driver"), Qt::CaseInsensitive) == 0) {
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (eq < 0) {
                sc.error = QStringLiteral("line %1: key = value expected").arg(i + 1);
                return sc;
            }
            sc.driver.insert(t.left(eq).trimmed().toLower(), t.mid(eq + 1).trimmed());
            continue;
        }
        SimStep st;
        st.line = i + 1;
        // The op, then its words; the text of a text op is the rest of the line, untrimmed
        // on the left after one separating blank.
        const QString body = l.trimmed();
        const qsizetype sp = body.indexOf(QLatin1Char(' '));
        st.op = (sp < 0 ? body : body.left(sp)).toLower();
        QString rest = sp < 0 ? QString() : body.mid(sp + 1);
        const int words = st.op == QLatin1String("write") || st.op == QLatin1String("file")
                || st.op == QLatin1String("line") || st.op == QLatin1String("display") ? 1
                : st.op == QLatin1String("slowfile") ? 2 : -1;
        if (words == 2) {
            // slowfile NAME MS TEXT
            const QStringList w = rest.split(QLatin1Char(' '));
            st.args << w.value(0) << w.value(1) << QStringList(w.mid(2)).join(QLatin1Char(' '));
        } else if (words < 0) {
            st.args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else {
            const qsizetype s2 = rest.indexOf(QLatin1Char(' '));
            st.args << (s2 < 0 ? rest : rest.left(s2));
            st.args << (s2 < 0 ? QString() : rest.mid(s2 + 1));
        }
        static const QStringList known = {"answer", "extended", "write", "fill", "file", "line", "unreadable",
                                          "delete", "display", "terminal", "driver", "sleep", "keepalive",
                                          "wait", "exit", "removekomm", "waitnot", "when", "end", "snapshot",
                                          "slowfile", "die"};
        if (st.op == QLatin1String("when")) {
            // when OFFSET TEXT STEP...: the step is parsed as a line of its own
            const QStringList w = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.size() < 3) {
                sc.error = QStringLiteral("line %1: \"when\" needs an offset, a text and a step").arg(i + 1);
                return sc;
            }
            st.args = {w[0], w[1]};
            qsizetype at = rest.indexOf(w[1], rest.indexOf(w[0]) + w[0].size()) + w[1].size();
            const SimScenario one = parse(QStringLiteral("[x]\n") + rest.mid(at).trimmed());
            if (!one.error.isEmpty() || one.sections.value(QStringLiteral("x")).isEmpty()) {
                sc.error = QStringLiteral("line %1: %2").arg(i + 1).arg(one.error);
                return sc;
            }
            st.inner = one.sections.value(QStringLiteral("x"));
            sc.sections[section].append(st);
            continue;
        }
        if (!known.contains(st.op)) {
            sc.error = QStringLiteral("line %1: unknown step \"%2\"").arg(i + 1).arg(st.op);
            return sc;
        }
        if (!isText(st.op) && st.op != QLatin1String("exit") && st.op != QLatin1String("removekomm")
            && st.op != QLatin1String("die")
            && st.op != QLatin1String("end") && st.op != QLatin1String("snapshot") && st.args.isEmpty()) {
            sc.error = QStringLiteral("line %1: \"%2\" needs an argument").arg(i + 1).arg(st.op);
            return sc;
        }
        static const QStringList numeric = {"write", "fill", "wait", "display", "sleep", "keepalive", "terminal", "driver"};
        bool isNum = false;
        const int n = st.args.value(0).toInt(&isNum);
        if (numeric.contains(st.op) && (!isNum || n < 0 || n > 65536)) {
            sc.error = QStringLiteral("line %1: \"%2\" needs a number first").arg(i + 1).arg(st.op);
            return sc;
        }
        sc.sections[section].append(st);
    }
    return sc;
}

SimScenario SimScenario::builtIn() { return parse(QString::fromUtf8(kBuiltIn)); }

const QList<SimStep> *SimScenario::stepsFor(const QString &name, int n, const SimScenario &fallback) const
{
    for (const QString &k : {name + QLatin1Char('#') + QString::number(n), name, QStringLiteral("*")}) {
        const auto it = sections.constFind(k);
        if (it != sections.constEnd())
            return &it.value();
    }
    const auto it = fallback.sections.constFind(name);
    if (it != fallback.sections.constEnd())
        return &it.value();
    return nullptr;
}

PointSimulator::PointSimulator(const QString &folder, const SimScenario &scenario, const QString &journalPath)
    : m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')), m_scn(scenario),
      m_builtIn(SimScenario::builtIn()), m_journal(journalPath)
{
    m_pollMs = qBound(1, m_scn.value(QStringLiteral("poll"), QStringLiteral("5")).toInt(), 1000);
}

bool PointSimulator::prepare(QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot make the folder %1").arg(m_folder);
        return false;
    }
    const bool keep = m_scn.value(QStringLiteral("keep"), QStringLiteral("0")) == QLatin1String("1");
    const QString komm = m_folder + QStringLiteral("KOMM2.P");
    const QString disp = m_folder + QStringLiteral("DISP2.P");
    if (m_scn.value(QStringLiteral("komm"), QStringLiteral("1")) == QLatin1String("0")) {
        QFile::remove(komm);
    } else if (!keep || !QFileInfo::exists(komm)) {
        QByteArray img(Komm::Size, Komm::Fill);
        img[Komm::DriverState] = m_scn.value(QStringLiteral("running"), QStringLiteral("1")) == QLatin1String("0") ? '0' : '1';
        img[1] = ' ';
        img[Komm::TerminalState] = m_scn.value(QStringLiteral("terminal"), QStringLiteral("0")) == QLatin1String("1") ? '1' : '0';
        img.replace(Komm::Command, Komm::CommandLen, QByteArray(Komm::CommandLen, ' '));
        img[Komm::PaymentFlag] = '0';
        QFile f(komm);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(img) != img.size()) {
            *error = QStringLiteral("cannot write %1").arg(komm);
            return false;
        }
    }
    if (!keep || !QFileInfo::exists(disp)) {
        QByteArray d(Disp::Size, ' ');
        for (int i = 1; i <= Disp::Lines; ++i) {
            const QByteArray t = simText(m_scn.value(QStringLiteral("display%1").arg(i), i == 1 ? QStringLiteral("LUKKET") : QString()));
            d.replace((i - 1) * Disp::LineLen, qMin<qsizetype>(t.size(), Disp::LineLen), t.left(Disp::LineLen));
        }
        QFile f(disp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(d) != d.size()) {
            *error = QStringLiteral("cannot write %1").arg(disp);
            return false;
        }
    }
    if (QFileInfo::exists(komm)) {
        m_komm.setFileName(komm);
        if (!m_komm.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            *error = QStringLiteral("cannot open %1").arg(komm);
            return false;
        }
    }
    if (m_scn.sections.contains(QStringLiteral("start")))
        playSteps(m_scn.sections[QStringLiteral("start")], QString());
    return true;
}

QByteArray PointSimulator::readKomm()
{
    if (!m_komm.isOpen() || !m_komm.seek(0))
        return {};
    return m_komm.readAll();
}

bool PointSimulator::writeKomm(int pos, const QByteArray &b)
{
    return m_komm.isOpen() && m_komm.seek(pos) && m_komm.write(b) == b.size();
}

bool PointSimulator::writeDisp(int line, const QByteArray &text)
{
    if (line < 1 || line > Disp::Lines)
        return false;
    QFile f(m_folder + QStringLiteral("DISP2.P"));
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray t = text.left(Disp::LineLen);
    t.append(QByteArray(Disp::LineLen - t.size(), ' '));
    return f.seek((line - 1) * Disp::LineLen) && f.write(t) == t.size();
}

void PointSimulator::journal(const QString &kind, const QString &name, const QByteArray &image)
{
    if (m_journal.isEmpty())
        return;
    QFile f(m_journal);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(PointJournal::record(kind, name, image));
}

QString PointSimulator::fileName(const QString &arg)
{
    QString name = arg;
    if (arg == QLatin1String("$result")) {
        // The file the till expects for this payment: "Sale." and the digits at offset 453.
        const QByteArray n = readKomm().mid(Komm::ResultNumber, Komm::ResultNumberLen);
        name = QStringLiteral("Sale.") + QString::fromLatin1(n);
    }
    return m_folder + QFileInfo(name).fileName();
}

void PointSimulator::fail(const SimStep &s, const QString &why)
{
    std::fprintf(stderr, "kolvani-point-sim: line %d (%s): %s\n", s.line, qPrintable(s.op), qPrintable(why));
}

bool PointSimulator::waitFor(int pos, const QByteArray &want, int timeoutMs, bool equal)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (m_stop && *m_stop)
            return false;
        const QByteArray now = readKomm().mid(pos, want.size());
        if ((now == want) == equal)
            return true;
        QThread::msleep(m_pollMs);
    }
    return false;
}

bool PointSimulator::playSteps(const QList<SimStep> &steps, const QString &command)
{
    m_endSection = false;
    for (const SimStep &s : steps) {
        if (m_exit || m_endSection || (m_stop && *m_stop))
            return false;
        if (!step(s, command))
            return false;
    }
    return true;
}

static QByteArray padded(const QByteArray &b, int len, char fill = ' ')
{
    return b.size() >= len ? b : b + QByteArray(len - b.size(), fill);
}

bool PointSimulator::step(const SimStep &s, const QString &command)
{
    const QString a0 = s.args.value(0);
    const QString a1 = s.args.value(1);
    const QString a2 = s.args.value(2);
    if (s.op == QLatin1String("answer")) {
        writeKomm(Komm::AnswerCode, padded(simText(a0), Komm::AnswerLen));
    } else if (s.op == QLatin1String("extended")) {
        writeKomm(Komm::Extended, padded(simText(a0), Komm::ExtendedLen));
    } else if (s.op == QLatin1String("write")) {
        writeKomm(a0.toInt(), expand(simText(a1)));
    } else if (s.op == QLatin1String("fill")) {
        bool ok = false;
        const int byte = a2.isEmpty() ? 0xA5 : a2.toInt(&ok, 16);
        writeKomm(a0.toInt(), QByteArray(qBound(0, a1.toInt(), 4096), char(byte)));
    } else if (s.op == QLatin1String("file") || s.op == QLatin1String("line")) {
        QFile f(fileName(a0));
        const bool append = s.op == QLatin1String("line");
        if (!f.open(append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
            fail(s, QStringLiteral("cannot write %1").arg(f.fileName()));
            return true;
        }
        f.write(expand(simText(a1)) + (append ? QByteArray("\r\n") : QByteArray()));
    } else if (s.op == QLatin1String("slowfile")) {
        // A driver that appends to its file line by line, MS between the lines.
        QFile f(fileName(a0));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            fail(s, QStringLiteral("cannot write %1").arg(f.fileName()));
            return true;
        }
        const QList<QByteArray> lines = expand(simText(a2)).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            f.write(lines[i] + (i + 1 < lines.size() ? QByteArray("\n") : QByteArray()));
            f.flush();
            if (i + 1 < lines.size())
                QThread::msleep(qMax(0, a1.toInt()));
        }
    } else if (s.op == QLatin1String("die")) {
        // The driver process ends at once, its files as they stand.
        ::raise(SIGKILL);
    } else if (s.op == QLatin1String("unreadable")) {
        // A folder in the file's place: it exists and cannot be read as a file, even by root.
        const QString p = fileName(a0);
        QFile::remove(p);
        QDir().mkpath(p);
    } else if (s.op == QLatin1String("delete")) {
        const QString p = fileName(a0);
        if (QFileInfo(p).isDir())
            QDir(p).removeRecursively();
        else
            QFile::remove(p);
    } else if (s.op == QLatin1String("display")) {
        writeDisp(a0.toInt(), expand(simText(a1)));
    } else if (s.op == QLatin1String("terminal")) {
        writeKomm(Komm::TerminalState, a0 == QLatin1String("1") ? "1" : "0");
    } else if (s.op == QLatin1String("driver")) {
        writeKomm(Komm::DriverState, a0 == QLatin1String("0") ? "0" : "1");
    } else if (s.op == QLatin1String("sleep")) {
        QElapsedTimer t;
        t.start();
        const int ms = a0.toInt();
        while (t.elapsed() < ms && !(m_stop && *m_stop))
            QThread::msleep(qMax<qint64>(1, qMin<qint64>(m_pollMs, ms - t.elapsed())));
    } else if (s.op == QLatin1String("keepalive")) {
        const int n = a0.toInt();
        const int gap = a1.isEmpty() ? 100 : a1.toInt();
        for (int i = 0; i < n; ++i) {
            writeKomm(Komm::KeepAlive, "1");
            if (!waitFor(Komm::KeepAlive, "1", 10000, false)) {
                fail(s, QStringLiteral("the till did not answer the keep-alive"));
                return !(m_stop && *m_stop);
            }
            journal(QStringLiteral("KEEPALIVE-ACK"), command, readKomm());
            QThread::msleep(gap);
        }
    } else if (s.op == QLatin1String("wait")) {
        // wait OFFSET TEXT [MS]: the text is one word here (\x20 for a blank)
        if (!waitFor(a0.toInt(), simText(a1), a2.isEmpty() ? 30000 : a2.toInt(), true))
            fail(s, QStringLiteral("gave up waiting"));
    } else if (s.op == QLatin1String("waitnot")) {
        // waitnot OFFSET TEXT [MS]: until the bytes at OFFSET are no longer TEXT (an answer came)
        if (!waitFor(a0.toInt(), simText(a1), a2.isEmpty() ? 30000 : a2.toInt(), false))
            fail(s, QStringLiteral("gave up waiting"));
    } else if (s.op == QLatin1String("when")) {
        const QByteArray want = simText(a1);
        if (readKomm().mid(a0.toInt(), want.size()) == want)
            for (const SimStep &in : s.inner)
                if (!step(in, command))
                    return false;
    } else if (s.op == QLatin1String("end")) {
        m_endSection = true;
        return false;
    } else if (s.op == QLatin1String("snapshot")) {
        journal(QStringLiteral("SNAPSHOT"), a0.isEmpty() ? command : a0, readKomm());
    } else if (s.op == QLatin1String("exit")) {
        m_exit = true;
        return false;
    } else if (s.op == QLatin1String("removekomm")) {
        m_komm.close();
        QFile::remove(m_folder + QStringLiteral("KOMM2.P"));
    }
    return true;
}

QByteArray PointSimulator::expand(const QByteArray &text)
{
    // $amount, $bonnr, $type: the payment request as the till wrote it.
    if (!text.contains('$'))
        return text;
    const QByteArray img = readKomm();
    QByteArray t = text;
    const qint64 ore = PointFiles::trimmed(img.mid(Komm::Amount, Komm::AmountLen)).toLongLong();
    const bool refund = PointFiles::trimmed(img.mid(Komm::TransType, Komm::TransTypeLen)) == "FLX_TRANS_REFUND";
    QByteArray kr = QByteArray::number(ore / 100);
    for (int i = int(kr.size()) - 3; i > 0; i -= 3)
        kr.insert(i, '.');
    const QByteArray amount = (refund ? "-" : "") + kr + ',' + QByteArray::number(ore % 100).rightJustified(2, '0');
    t.replace("$amount", amount);
    t.replace("$bonnr", PointFiles::trimmed(img.mid(Komm::ReceiptNo, Komm::ReceiptNoLen)));
    t.replace("$type", refund ? QByteArray("RETUR") : cp::toCp1252(QStringLiteral("KØB")));
    return t;
}

int PointSimulator::run(const volatile bool *stop)
{
    m_stop = stop;
    while (!m_exit && !(stop && *stop)) {
        QThread::msleep(m_pollMs);
        if (!m_komm.isOpen()) {
            // Not created (or removed): a driver that gets a folder made later picks it up.
            const QString komm = m_folder + QStringLiteral("KOMM2.P");
            if (!QFileInfo::exists(komm))
                continue;
            m_komm.setFileName(komm);
            if (!m_komm.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
                continue;
        }
        const QByteArray img = readKomm();
        const QByteArray cmd = PointFiles::trimmed(img.mid(Komm::Command, Komm::CommandLen));
        if (cmd.isEmpty())
            continue;
        const QString name = cp::fromCp1252(cmd);
        journal(QStringLiteral("REQUEST"), name, img);
        // Taken: the field is blanked so that the till's clean-up is not read as a new request.
        writeKomm(Komm::Command, QByteArray(Komm::CommandLen, ' '));
        const int n = ++m_count[name];
        const QList<SimStep> *steps = m_scn.stepsFor(name, n, m_builtIn);
        if (!steps) {
            // An unknown command: the driver's "not a valid command" error.
            writeKomm(Komm::AnswerCode, padded("2", Komm::AnswerLen));
            continue;
        }
        playSteps(*steps, name);
    }
    return 0;
}
