// kolvani-vim-sim: plays the VIM integration program in a communication folder, so that a
// store can train and the tests can run without a terminal. It takes each command file
// "Fra_POS/FraPOS.TXT" (keeping its exact bytes in the journal), and answers with the status
// and receipt files in "Til_POS" as the till expects them. A scenario file chooses what each
// command is answered with, including the faults a till must survive.
#include "codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <signal.h>

namespace {

const char *kUsage =
    "Usage: kolvani-vim-sim --folder FOLDER [--scenario FILE] [--journal DIR] [--write-config] [--poll-ms N]\n"
    "                       [--while-pid PID]\n"
    "       kolvani-vim-sim --help | --version\n"
    "\n"
    "Plays the VIM integration program in FOLDER (the till's \"VIM Integration\" \"Communicationfolder\").\n"
    "  --write-config  write DDB2VIM_INTG.json (defaults, or the scenario's \"config\") and go on\n"
    "  --journal DIR   keep every command file received as DIR/0001.txt, 0002.txt, ... (exact bytes)\n"
    "  --scenario FILE a JSON object:\n"
    "     \"config\": {member: value}    members of DDB2VIM_INTG.json to set\n"
    "     \"configOmit\": [member]        members to leave out; \"configRaw\": text written as the file\n"
    "     \"answers\": {\"CMD_BETAL\": [play, ...], ...}  used one per command received, in order;\n"
    "        when a list is used up the command gets its normal answer.\n"
    "     A play is a name or an object {\"play\": name, \"delayMs\": n, \"encoding\": \"cp1252\"|\"utf8\"|\n"
    "        \"utf8bom\"|\"utf16le\"|\"utf16be\", \"split\": true (written in two pieces), \"splitMs\": n,\n"
    "        \"garbage\": true, \"none\": true (never answers), \"omit\": [member], \"set\": {member: value},\n"
    "        \"pieces\": n with \"pieceMs\": n (each file written slowly in n pieces), \"echoNegative\": true\n"
    "        (a refund's amounts echoed with a minus), \"padReceipt\": n (receipt numbers echoed with n digits)}.\n"
    "     A delayMs longer than the till's wait is a late answer: a cancel meanwhile is ignored.\n"
    "     Payment plays (CMD_BETAL, CMD_UDBETAL): approve, decline, error, print, printdecline, code,\n"
    "        signature, wait (until CMD_AFBRYD_TRANS), stale (approves an earlier receipt), die (the program\n"
    "        ends without an answer), approvedie (the card is charged, then the program ends without an\n"
    "        answer), approvegarbled (the card is charged, the answer cannot be read).\n"
    "     Every approval the terminal gives is added to DIR/approvals.log as \"receipt amount\" (--journal).\n"
    "     CMD_LOGIN and CMD_AFSLUTDAG_ADMIN: ok, fail.\n"
    "The program ends when FOLDER is removed, or (--while-pid) when the process PID has ended.\n";

struct Sim {
    QString folder;
    QString journal;
    int pollMs = 20;
    int journalCount = 0;
    QJsonObject scenario;
    QMap<QString, QJsonArray> answers;

    QString separator() const
    {
        const QJsonObject c = scenario.value("config").toObject();
        return c.contains("commandlineSplit") ? c.value("commandlineSplit").toString() : QStringLiteral(";");
    }
    QString fromPos() const { return folder + "/Fra_POS/FraPOS.TXT"; }
    QString toPos(const QString &name) const { return folder + "/Til_POS/" + name; }
    pid_t whilePid = 0; // 0: no such bound
    bool alive() const
    {
        return QFileInfo(folder).isDir() && (whilePid <= 0 || ::kill(whilePid, 0) == 0 || errno == EPERM);
    }
    void sleep(int ms) const { QThread::msleep(ms); }

    QJsonObject configObject() const
    {
        QJsonObject c{{"terminal_id", "12345678"},      {"firmanavn", "Butik Nord"},
                      {"cvr_nummer", "DK12345678"},     {"cvr_snr_nummer", "1"},
                      {"tid_snr_nummer", "1"},          {"password", "vim.2468"},
                      {"ddb_ecrid", "1"},               {"ddb_ecridsnr", "1"},
                      {"from_pos_map", "Fra_POS"},      {"from_pos_file", "FraPOS.TXT"},
                      {"to_pos_map", "Til_POS"},        {"to_pos_file_us", "KvitteringUS.txt"},
                      {"to_pos_file_ms", "KvitteringMS.txt"}, {"to_pos_file_status", "TransStatus.txt"},
                      {"nota_arkiv_map", "Nota"},       {"vim_log_arkiv_map", "Log"},
                      {"color_frame", "clNavy"},        {"color_back", "clWhite"},
                      {"color_text", "clBlack"},        {"top", "200"},
                      {"left", "300"},                  {"delay_msek", "200"},
                      {"commandlineSplit", ";"},        {"kvitteringFormat", "1"}};
        const QJsonObject over = scenario.value("config").toObject();
        for (auto it = over.begin(); it != over.end(); ++it)
            c.insert(it.key(), it.value());
        for (const QJsonValue &v : scenario.value("configOmit").toArray())
            c.remove(v.toString());
        return c;
    }

    static QStringList configOrder()
    {
        return {"terminal_id", "firmanavn", "cvr_nummer", "cvr_snr_nummer", "tid_snr_nummer", "password",
                "ddb_ecrid", "ddb_ecridsnr", "from_pos_map", "from_pos_file", "to_pos_map", "to_pos_file_us",
                "to_pos_file_ms", "to_pos_file_status", "nota_arkiv_map", "vim_log_arkiv_map", "color_frame",
                "color_back", "color_text", "top", "left", "delay_msek", "commandlineSplit", "kvitteringFormat"};
    }

    // A JSON object with its members in the given order first (the program's own file order),
    // then the others; QJsonDocument alone would sort them.
    static QString orderedJson(const QJsonObject &o, const QStringList &order)
    {
        QStringList keys;
        for (const QString &k : order)
            if (o.contains(k))
                keys << k;
        for (const QString &k : o.keys())
            if (!keys.contains(k))
                keys << k;
        QStringList parts;
        for (const QString &k : keys) {
            QByteArray v = QJsonDocument(QJsonArray{o.value(k)}).toJson(QJsonDocument::Compact);
            v = v.mid(1, v.size() - 2);
            const QByteArray name = QJsonDocument(QJsonArray{k}).toJson(QJsonDocument::Compact);
            parts << "    " + QString::fromUtf8(name.mid(1, name.size() - 2)) + ": " + QString::fromUtf8(v);
        }
        return "{\r\n" + parts.join(",\r\n") + "\r\n}\r\n";
    }

    void writeConfig() const
    {
        QFile f(folder + "/DDB2VIM_INTG.json");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        if (scenario.contains("configRaw"))
            f.write(cp::toCp1252(scenario.value("configRaw").toString()));
        else
            f.write(cp::toCp1252(orderedJson(configObject(), configOrder())));
    }

    static QByteArray encode(const QString &text, const QString &encoding)
    {
        if (encoding == "utf8")
            return text.toUtf8();
        if (encoding == "utf8bom")
            return "\xEF\xBB\xBF" + text.toUtf8();
        if (encoding == "utf16le" || encoding == "utf16be") {
            const bool le = encoding == "utf16le";
            QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (QChar c : text) {
                const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
                b.append(le ? lo : hi);
                b.append(le ? hi : lo);
            }
            return b;
        }
        return cp::toCp1252(text);
    }

    // A result file, written whole through a rename unless the play asks for two pieces.
    void writeFile(const QString &name, const QString &text, const QJsonObject &play) const
    {
        const QByteArray bytes = encode(text, play.value("encoding").toString());
        if (const int pieces = play.value("pieces").toInt(); pieces > 1) {
            QFile f(toPos(name));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
            const int step = qMax<int>(1, (bytes.size() + pieces - 1) / pieces);
            for (int i = 0; i < bytes.size(); i += step) {
                f.write(bytes.mid(i, step));
                f.flush();
                if (i + step < bytes.size())
                    sleep(play.value("pieceMs").toInt(50));
            }
            return;
        }
        if (play.value("split").toBool()) {
            QFile f(toPos(name));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
            f.write(bytes.left(bytes.size() / 2));
            f.flush();
            sleep(play.value("splitMs").toInt(400));
            f.write(bytes.mid(bytes.size() / 2));
            return;
        }
        const QString tmp = toPos("." + name + ".tmp");
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(bytes);
        f.close();
        QFile::remove(toPos(name));
        QFile::rename(tmp, toPos(name));
    }

    // Writes an answer: the receipt files first, the status file last (its appearance is the signal).
    void answer(const QJsonObject &play, const QString &status, const QString &ms = {}, const QString &us = {}) const
    {
        if (!us.isEmpty())
            writeFile("KvitteringUS.txt", us, play);
        if (!ms.isEmpty())
            writeFile("KvitteringMS.txt", ms, play);
        if (play.value("garbage").toBool()) {
            QFile f(toPos("TransStatus.txt"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(QByteArray("\x01\x02 ##garbage## {\"CMD\":\x80\x81"));
            return;
        }
        writeFile("TransStatus.txt", status, play);
    }

    static QString json(QJsonObject o, const QJsonObject &play)
    {
        for (const QJsonValue &v : play.value("omit").toArray())
            o.remove(v.toString());
        const QJsonObject set = play.value("set").toObject();
        for (auto it = set.begin(); it != set.end(); ++it)
            o.insert(it.key(), it.value());
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).replace("\n", "\r\n");
    }

    void journalBytes(const QByteArray &bytes)
    {
        if (journal.isEmpty())
            return;
        QDir().mkpath(journal);
        QFile f(journal + QString("/%1.txt").arg(++journalCount, 4, 10, QChar('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    // The next command file, taken away from the till's folder; empty when there is none.
    QStringList takeCommand()
    {
        QFile f(fromPos());
        if (!f.exists() || !f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        f.close();
        QFile::remove(fromPos());
        journalBytes(bytes);
        QString line = cp::fromCp1252(bytes);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QString sep = separator();
        QStringList fields = sep.isEmpty() ? QStringList{line} : line.split(sep);
        if (fields.isEmpty())
            fields << QString();
        return fields;
    }

    QStringList awaitCommand(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (alive() && t.elapsed() < timeoutMs) {
            const QStringList c = takeCommand();
            if (!c.isEmpty())
                return c;
            sleep(pollMs);
        }
        return {};
    }

    // The till deletes or archives the status file once it has acted on it.
    void awaitGone(int timeoutMs) const
    {
        QElapsedTimer t;
        t.start();
        while (alive() && QFileInfo::exists(toPos("TransStatus.txt")) && t.elapsed() < timeoutMs)
            sleep(pollMs);
    }

    QJsonObject nextPlay(const QString &word)
    {
        QJsonArray &list = answers[word];
        if (list.isEmpty())
            return {};
        const QJsonValue v = list.first();
        list.removeFirst();
        return v.isString() ? QJsonObject{{"play", v.toString()}} : v.toObject();
    }

    // Before the final answer: the play's delay, or no answer at all.
    bool beforeFinal(const QJsonObject &play)
    {
        if (play.value("none").toBool())
            return false;
        const int delay = play.value("delayMs").toInt();
        QElapsedTimer t;
        t.start();
        while (alive() && t.elapsed() < delay) {
            takeCommand(); // a busy program takes, and ignores, what comes meanwhile
            sleep(pollMs);
        }
        return alive();
    }

    static QString receipt(const QString &kind, const QString &amount, const QString &receiptNo)
    {
        return QStringList{"Butik Nord", "Terminal 12345678", "", kind, QString("Bon nr. %1").arg(receiptNo),
                           QString("DKK %1").arg(amount), "Dankort", "4571 XXXX XXXX 1234", "==CUT=="}
                   .join("\r\n")
               + "\r\n";
    }

    void finalAnswer(const QJsonObject &play, const QString &kind, const QString &amount, const QString &receiptNo,
                     bool withReceipt)
    {
        if (!beforeFinal(play))
            return;
        QJsonObject o;
        QString status;
        if (kind == "approve" || kind == "stale") {
            QString id = kind == "stale" ? QString::number(receiptNo.toInt() - 1) : receiptNo;
            if (kind == "approve")
                approved(receiptNo, amount);
            if (const int pad = play.value("padReceipt").toInt(); pad > 0)
                id = id.rightJustified(pad, '0');
            const QString echoed = play.value("echoNegative").toBool() ? "-" + amount : amount;
            o = {{"TRANSAKTION", "OK"},    {"STATUS", "00"},         {"STATUSKODE", "000"},
                 {"STATUSTXTDK", "Godkendt"}, {"STATUSTXTEN", "Approved"}, {"BELOB_MODTAGET", echoed},
                 {"BELOB_SENDT", echoed},  {"ECRTRANSIDMEM", id},    {"ECRTRANSIDVIM", id},
                 {"BETTYPE", "DANKORT"},   {"KORTNAVN", "Dankort"},  {"KORTNUMMER", "4571XXXXXXXX1234"}};
            status = "TRANSAKTION_OK";
        } else if (kind == "error") {
            o = {{"TRANSAKTION", "FEJL"}, {"STATUS", "99"}, {"STATUSKODE", "E17"},
                 {"STATUSTXTDK", "Kommunikationsfejl"}, {"STATUSTXTEN", "Communication error"}};
            status = "TRANSAKTION_FEJL";
        } else {
            const bool cancelled = kind == "cancelled";
            o = {{"TRANSAKTION", "AFVIST"}, {"STATUS", cancelled ? "12" : "05"}, {"STATUSKODE", cancelled ? "112" : "105"},
                 {"STATUSTXTDK", cancelled ? "Afbrudt af ekspedient" : "Afvist"},
                 {"STATUSTXTEN", cancelled ? "Cancelled by clerk" : "Declined"}};
            status = "TRANSAKTION_AFVIST";
        }
        const QString us = !withReceipt ? QString()
                           : o.value("TRANSAKTION").toString() == "OK" ? receipt("KØB", amount, receiptNo)
                                                                       : receipt("AFVIST", amount, receiptNo);
        answer(play, status + "\r\n", json(o, play), us);
    }

    // What the terminal charged, kept apart from the answers the till may or may not read.
    void approved(const QString &receiptNo, const QString &amount) const
    {
        if (journal.isEmpty())
            return;
        QDir().mkpath(journal);
        QFile f(journal + "/approvals.log");
        if (f.open(QIODevice::Append))
            f.write((receiptNo + " " + amount + "\n").toLatin1());
    }

    void payment(const QStringList &cmd)
    {
        const QJsonObject play = nextPlay(cmd[0]);
        const QString name = play.value("play").toString("approve");
        const QString amount = cmd.value(1), receiptNo = cmd.value(2);
        const QJsonObject plain;
        if (name == "print" || name == "printdecline") {
            answer(plain, "TRANSAKTION_BAXIPRINT\r\n", {}, receipt("KØB", amount, receiptNo));
            awaitGone(60000);
            if (name == "print")
                finalAnswer(play, "approve", amount, receiptNo, false);
            else
                finalAnswer(play, "decline", amount, receiptNo, true);
        } else if (name == "code" || name == "signature") {
            const QString us = name == "code" ? QString("Angiv godkendelseskoden\r\n")
                                              : receipt("KØB", amount, receiptNo) + "Kundens signatur:\r\n\r\n";
            answer(plain, "TRANSAKTION_INPUT\r\n", {}, us);
            const QStringList reply = awaitCommand(600000);
            const QString w = reply.value(0);
            const bool ok = w == "CMD_OFFLINE_KODE" || w == "CMD_SIGNATUR_OK";
            finalAnswer(play, ok ? "approve" : (w == "CMD_AFBRYD_TRANS" ? "cancelled" : "decline"), amount,
                        receiptNo, true);
        } else if (name == "die" || name == "approvedie") {
            if (!beforeFinal(play))
                return;
            if (name == "approvedie")
                approved(receiptNo, amount);
            std::fflush(stdout);
            std::_Exit(3);
        } else if (name == "approvegarbled") {
            if (!beforeFinal(play))
                return;
            approved(receiptNo, amount);
            answer(QJsonObject{{"garbage", true}}, {});
        } else if (name == "wait") {
            for (;;) {
                const QStringList c = awaitCommand(600000);
                if (c.isEmpty() || c[0] == "CMD_AFBRYD_TRANS")
                    break;
            }
            finalAnswer(play, "cancelled", amount, receiptNo, true);
        } else {
            finalAnswer(play, name, amount, receiptNo, name != "error");
        }
    }

    void simple(const QString &word, QJsonObject o, const QString &us = {})
    {
        const QJsonObject play = nextPlay(word);
        if (!beforeFinal(play))
            return;
        const QString name = play.value("play").toString("ok");
        if (word == "CMD_LOGIN" && name == "fail") {
            o = {{"CMD", "CMD_LOGIN"}, {"OUTPUT", "Login fejlede"}, {"ERROR", "Terminalen svarer ikke"}};
        } else if (word == "CMD_AFSLUTDAG_ADMIN" && name == "fail") {
            o.insert("ERROR", "Ingen forbindelse til indløser");
        }
        answer(play, json(o, play), {}, us);
    }

    void handle(const QStringList &cmd)
    {
        const QString w = cmd[0];
        if (w == "CMD_BETAL" || w == "CMD_UDBETAL") {
            payment(cmd);
        } else if (w == "CMD_LOGIN") {
            const QJsonObject c = configObject();
            simple(w, {{"CMD", "CMD_LOGIN"}, {"OUTPUT", "Terminal logget ind"},
                       {"TERMINAL_SOFTWARE_VER", "P400 2.1.7"}, {"DDB2VIM_VERSION", "3.2#15"},
                       {"BUTIK", c.value("firmanavn")}, {"BUTIK_CVRNR", c.value("cvr_nummer")},
                       {"ECR_ID", c.value("ddb_ecrid")}, {"TERMINALNR_REGISTRERET", c.value("terminal_id")},
                       {"TERMINALNR_DRIFT", c.value("terminal_id")}});
        } else if (w == "CMD_LOGOUT") {
            simple(w, {{"CMD", "CMD_LOGOUT"}, {"OUTPUT", "Terminal logget ud"}});
        } else if (w == "CMD_AFSLUTDAG_ADMIN") {
            simple(w, {{"CMD", w}, {"ERROR", ""}}, "AFSTEMNING\r\nTerminal 12345678\r\nTotal DKK 0,00\r\n==CUT==\r\n");
        } else if (w == "CMD_XREPORT" || w == "CMD_ZREPORT" || w == "CMD_SIDSTE_KVITTERING" || w == "CMD_SEND_OFFLINE") {
            simple(w, {{"CMD", w}}, QString(w).mid(4) + "\r\nTerminal 12345678\r\n==CUT==\r\n");
        }
        // CMD_FORMPOS, CMD_MINIMIZE and a cancel outside a payment get no answer.
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Sim sim;
    bool writeConfig = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version" || a == "-v") {
            std::fputs("kolvani-vim-sim " KOLVANI_VERSION "\n", stdout);
            return 0;
        } else if (a == "--folder" && i + 1 < args.size()) {
            sim.folder = args[++i];
        } else if (a == "--scenario" && i + 1 < args.size()) {
            QFile f(args[++i]);
            QJsonParseError pe;
            const QJsonDocument d = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &pe) : QJsonDocument();
            if (!d.isObject()) {
                std::fprintf(stderr, "kolvani-vim-sim: the scenario %s is no JSON object\n", qPrintable(f.fileName()));
                return 2;
            }
            sim.scenario = d.object();
        } else if (a == "--journal" && i + 1 < args.size()) {
            sim.journal = args[++i];
        } else if (a == "--poll-ms" && i + 1 < args.size()) {
            sim.pollMs = qMax(1, args[++i].toInt());
        } else if (a == "--while-pid" && i + 1 < args.size()) {
            sim.whilePid = pid_t(args[++i].toLongLong());
        } else if (a == "--write-config") {
            writeConfig = true;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (sim.folder.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    while (sim.folder.size() > 1 && sim.folder.endsWith('/'))
        sim.folder.chop(1);
    if (!QDir().mkpath(sim.folder + "/Fra_POS") || !QDir().mkpath(sim.folder + "/Til_POS")) {
        std::fprintf(stderr, "kolvani-vim-sim: cannot use the folder %s\n", qPrintable(sim.folder));
        return 1;
    }
    const QJsonObject answers = sim.scenario.value("answers").toObject();
    for (auto it = answers.begin(); it != answers.end(); ++it)
        sim.answers.insert(it.key(), it.value().toArray());
    if (writeConfig)
        sim.writeConfig();
    std::fprintf(stdout, "kolvani-vim-sim: ready in %s\n", qPrintable(sim.folder));
    std::fflush(stdout);
    while (sim.alive()) {
        const QStringList cmd = sim.takeCommand();
        if (!cmd.isEmpty())
            sim.handle(cmd);
        else
            sim.sleep(sim.pollMs);
    }
    return 0;
}
