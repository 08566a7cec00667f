#include "vimsession.h"

#include "appcontext.h"
#include "codepage.h"
#include "errors.h"
#include "receiptstore.h"
#include "waitloop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QTimer>

namespace {
const QString kSection = QStringLiteral("VIM Integration");
const QString kOld = QStringLiteral("Old_Offline");
const QString kNotConnected = QStringLiteral("Terminal er ikke tilsluttet.");
const QString kTimeout = QStringLiteral("Timeout - Rutinen afbrudt.");

// A result file's text as the memo holds it: lines joined by "\n", no closing line break.
QString memoText(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

QString firstLine(const QString &memo) { return memo.section(QLatin1Char('\n'), 0, 0); }

const QStringList kFinals = {"TRANSAKTION_AFVIST", "TRANSAKTION_FEJL", "TRANSAKTION_OK",
                             QStringLiteral("TRANSAKTION_GENNEMFØRT")};
} // namespace

VimSession::VimSession(AppContext &ctx, ReceiptStore *store, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_store(store)
{
    readFolder();
    if (io.configured() && QFileInfo::exists(io.configPath())) {
        config = readVimConfig(io.configPath());
        DDB_commandlineSplit = config.value(QStringLiteral("commandlineSplit"));
        DDB_password = config.value(QStringLiteral("password"));
        if (!config.error.isEmpty())
            QTimer::singleShot(0, this, [this] {
                message(QStringLiteral("Filen DDB2VIM_INTG.json kunne ikke læses (") + config.error
                        + QStringLiteral("). Dens værdier læses som tomme."));
            });
        else if (!config.missing.isEmpty())
            QTimer::singleShot(0, this, [this] {
                message(QStringLiteral("Filen DDB2VIM_INTG.json mangler: ") + config.missing.join(QStringLiteral(", "))
                        + QStringLiteral(". De læses som tomme."));
            });
    }
    io.pruneArchive(m_ctx.KolvaniOffLineIni.readInteger(kSection, QStringLiteral("Archive days"), 90));
    m_cancelTimer = new QTimer(this);
    m_cancelTimer->setSingleShot(true);
    connect(m_cancelTimer, &QTimer::timeout, this, [this] {
        if (view.cancelAllowed)
            view.cancelAllowed(true);
    });
    m_lateWatch = new QFileSystemWatcher(this);
    connect(m_lateWatch, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Between exchanges only: inside one the running wait reads the files itself.
        if (m_mayClose && resultReady() && settleLateAnswer())
            watchForLate();
    });
    watchForLate();
}

VimSession::~VimSession() = default;

void VimSession::setText(VimText t, const QString &s)
{
    QString &held = m_text[int(t)];
    held = s;
    // The memos give their text back with plain spaces; what is printed and filed is that.
    if (t == VimText::WithCodes || t == VimText::WithoutCodes)
        held.replace(QChar::Nbsp, QLatin1Char(' '));
    if (view.text)
        view.text(t, held);
}

void VimSession::clearTexts()
{
    for (VimText t : {VimText::Result, VimText::Status, VimText::Command, VimText::WithCodes, VimText::WithoutCodes})
        setText(t, QString());
}

void VimSession::setBusy(bool busy)
{
    m_mayClose = !busy;
    if (view.busy)
        view.busy(busy);
}

void VimSession::setResultRed(bool red)
{
    if (view.resultRed)
        view.resultRed(red);
}

void VimSession::message(const QString &text)
{
    if (view.message)
        view.message(text);
}

void VimSession::info(const QStringList &lines)
{
    if (view.info)
        view.info(QStringLiteral("Terminals information"), QStringLiteral("TERMINALS INFORMATION"), lines, 14);
}

void VimSession::readFolder()
{
    io.setFolder(m_ctx.KolvaniOffLineIni.readString(kSection, QStringLiteral("Communicationfolder")));
}

int VimSession::answerTimeoutMs() const
{
    const int v = m_ctx.KolvaniOffLineIni.readInteger(kSection, QStringLiteral("Answer timeout ms"), 300000);
    return v > 0 ? v : 300000;
}

bool VimSession::alwaysPrint() const
{
    return m_ctx.KolvaniOffLineIni.readBool(kSection, QStringLiteral("Always print reciept"), true);
}

void VimSession::watchForLate()
{
    const QString dir = io.DDB_Folder + io.DDB_ToPOSFolder;
    const bool wanted = io.configured() && (!m_lateWord.isEmpty() || engine.anyUnanswered());
    const bool watching = m_lateWatch->directories().contains(dir);
    if (wanted && !watching && QFileInfo(dir).isDir())
        m_lateWatch->addPath(dir);
    else if (!wanted && !m_lateWatch->directories().isEmpty())
        m_lateWatch->removePaths(m_lateWatch->directories());
}

QString VimSession::unknownText(int receipt, const QString &why)
{
    return QStringLiteral("Kortbetalingen på bon %1 er UAFKLARET: ").arg(receipt) + why
           + QStringLiteral("\r\nKortet KAN være trukket, selv om betalingen ikke står på bonen.\r\n"
                            "Kontroller terminalens kvittering, før kunden betaler på anden måde.\r\n"
                            "Vælg Kort igen: terminalens svar hentes da, før kortet kan trækkes igen.");
}

QString VimSession::unansweredText(const VimPending &p)
{
    return unknownText(p.receipt, QStringLiteral("VIM-programmet har ikke svaret på betalingen af %1 kr.")
                                      .arg(magnitude(p.trAmount).format()))
           + QStringLiteral("\r\n\r\nHent terminalens sidste kvittering, og vælg:\r\n"
                            " - Vent på svar: svaret fra VIM-programmet hentes\r\n"
                            " - Godkendt på terminalen: betalingen bogføres på bon %1\r\n"
                            " - Ikke gennemført: terminalen har ikke trukket kortet")
                 .arg(p.receipt);
}

bool VimSession::alreadyBooked(const VimPending &p, const QVector<BonLinie> &lines)
{
    for (const BonLinie &l : lines)
        if ((l.Art == 16 || l.Art == 20) && l.Betvej.startsWith(QStringLiteral("Kort : "))
            && magnitude(l.Salgspris) == magnitude(p.trAmount) && l.Varenummer == p.cardNumber.left(30))
            return true;
    return false;
}

QStringList VimSession::startUpLines(const VimPending &p, bool receiptOpen)
{
    const QString belob = magnitude(p.trAmount).format();
    const bool approved = p.state == VimPending::Approved;
    if (!receiptOpen)
        return {(approved ? QStringLiteral("Terminalen GODKENDTE %1 kr. på bon %2, men bonen blev afsluttet uden "
                                           "kortbetalingen. Kunden skal have beløbet tilbage.")
                          : QStringLiteral("En kortbetaling på %1 kr. på bon %2 blev aldrig afklaret, og bonen er "
                                           "afsluttet. Kontroller terminalens kvitteringer."))
                    .arg(belob)
                    .arg(p.receipt)};
    if (approved)
        return {QStringLiteral("Terminalen GODKENDTE %1 kr. på bon %2, men betalingen kom ikke på bonen.").arg(belob).arg(p.receipt),
                QStringLiteral("Genoptag bonen og vælg Kort: betalingen bogføres da, uden at kortet trækkes igen.")};
    return {QStringLiteral("Ved sidste kørsel blev en kortbetaling på %1 kr. på bon %2 ikke afsluttet.").arg(belob).arg(p.receipt),
            QStringLiteral("Kortet KAN være trukket, selv om betalingen ikke står på bonen."),
            QStringLiteral("Kontroller terminalens sidste kvittering, før kunden betaler igen. Vælg Kort igen på"),
            QStringLiteral("bonen: terminalens svar hentes da, før kortet kan trækkes igen.")};
}

bool VimSession::settleLateAnswer()
{
    if (!resultReady())
        return false;
    const bool payments = !engine.pending().isEmpty();
    if (!payments && m_lateWord.isEmpty())
        return false;
    VimResults r = io.readResults();
    // A status file still being written is read again for a while.
    QElapsedTimer t;
    t.start();
    while (!VimJson(VimPaymentEngine::answerText(r)).isObject() && t.elapsed() < timing.rereadMs) {
        pumpFor(qMin(100, timing.pollMs), {io.statusPath()});
        r = io.readResults();
    }
    const QString text = VimPaymentEngine::answerText(r);
    if (payments && VimPaymentEngine::isFinalAnswer(r)) {
        const VimJudgement j = engine.judge(text, m_sentReceipt);
        engine.apply(j);
        const std::optional<VimPending> p = engine.pendingFor(j.receipt);
        const QString word = p ? p->word : QStringLiteral("CMD_BETAL");
        m_ctx.WriteDumpFil(QStringLiteral("VIM sent svar på bon %1: %2")
                               .arg(j.receipt)
                               .arg(j.verdict == VimVerdict::Approved   ? QStringLiteral("godkendt")
                                    : j.verdict == VimVerdict::Declined ? QStringLiteral("afvist")
                                                                        : QStringLiteral("ukendt")));
        io.archive(word);
        watchForLate();
        return true;
    }
    if (!m_lateWord.isEmpty()) {
        const VimJson j(text);
        if (j.isObject() && j.get(QStringLiteral("CMD")).toUpper() == m_lateWord) {
            // A report the program finished after the wait gave up: its totals are already
            // reset, so it is printed now.
            readResults();
            setText(VimText::Status, m_lateWord + QStringLiteral(": svaret kom efter tidsgrænsen og udskrives nu"));
            printReceipt();
            io.archive(m_lateWord);
            m_lateWord.clear();
            watchForLate();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- file exchange

bool VimSession::sendCommand(const QString &line, const QString &shown)
{
    if (QFileInfo::exists(io.commandPath())) {
        // The program has not taken the last command yet (a cancel, say): a position is
        // dropped, anything else waits a while for it to be taken.
        if (line.startsWith(QLatin1String("CMD_FORMPOS")))
            return false;
        WaitOptions o;
        o.pollMs = timing.pollMs;
        o.timeoutMs = timing.commandTakeMs;
        o.watch = {io.commandPath()};
        if (waitUntil([this] { return !QFileInfo::exists(io.commandPath()); }, o) != WaitResult::Done)
            m_ctx.WriteDumpFil(QStringLiteral("VIM kommando ikke hentet af programmet, erstattes"));
    }
    const QString visible = shown.isEmpty() ? line : shown;
    setText(VimText::Command, visible);
    m_ctx.WriteDumpFil(QStringLiteral("VIM kommando: ") + visible);
    QString err;
    if (!io.writeCommand(line, &err)) {
        setText(VimText::Status, QStringLiteral("Kunne ikke skrive kommandofilen ") + io.commandPath() + QStringLiteral(": ") + err);
        return false;
    }
    return true;
}

void VimSession::readResults()
{
    const VimResults r = io.readResults();
    if (r.hasStatus) {
        const QString t = memoText(r.status);
        setText(VimText::WithCodes, t);
        QString shown = r.status;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("  -  "));
        shown.replace(QLatin1Char('\n'), QStringLiteral("  -  "));
        shown.replace(QLatin1Char('\r'), QStringLiteral("  -  "));
        setText(VimText::Result, shown);
        DDB_LastTransStatusFirstLine = firstLine(t);
    }
    if (r.hasMS)
        setText(VimText::WithCodes, memoText(r.ms));
    if (r.hasUS)
        setText(VimText::WithoutCodes, memoText(r.us));
}

void VimSession::rereadUntilJson()
{
    QElapsedTimer t;
    t.start();
    while (!VimJson(text(VimText::WithCodes)).isObject() && t.elapsed() < timing.rereadMs) {
        pumpFor(qMin(100, timing.pollMs), {io.statusPath(), io.toPos(io.DDB_KvitMS)});
        readResults();
    }
}

void VimSession::archiveResults(const QString &tag, bool clear)
{
    if (tag == kOld)
        settleLateAnswer();
    io.archive(tag);
    DDB_LastTransStatusFirstLine.clear();
    if (clear) {
        clearTexts();
        setResultRed(false);
    }
}

bool VimSession::waitForStatus(int timeoutMs, bool *timedOut)
{
    WaitOptions o;
    o.pollMs = timing.pollMs;
    o.timeoutMs = timeoutMs;
    o.watch = {io.statusPath()};
    m_cancelled.invalidate();
    const WaitResult r = waitUntil([this] { return resultReady() || cancelExpired(); }, o);
    *timedOut = r == WaitResult::TimedOut || !resultReady();
    if (*timedOut)
        setText(VimText::Status, kTimeout);
    return !*timedOut;
}

void VimSession::sendFormPos(const QString &left, const QString &top, bool onlyWhenMoved)
{
    if (!io.configured())
        return;
    const QString line = vimcmd::line(QStringLiteral("CMD_FORMPOS"), {left, top}, DDB_commandlineSplit);
    if (onlyWhenMoved && line == m_lastFormPos)
        return;
    m_lastFormPos = line;
    sendCommand(line);
    try {
        m_ctx.KolvaniOffLineIni.writeString(kSection, QStringLiteral("Left position"), left);
        m_ctx.KolvaniOffLineIni.writeString(kSection, QStringLiteral("Top position"), top);
    } catch (const KError &) {
    }
}

bool VimSession::formPosMoved(const QString &left, const QString &top) const
{
    return io.configured()
           && vimcmd::line(QStringLiteral("CMD_FORMPOS"), {left, top}, DDB_commandlineSplit) != m_lastFormPos;
}

// ---------------------------------------------------------------- printing and filing

void VimSession::printReceipt()
{
    const QString left = text(VimText::WithoutCodes);
    if (!alwaysPrint() || left.isEmpty() || !view.print)
        return;
    try {
        view.print(left, text(VimText::WithCodes));
    } catch (const KError &e) {
        message(QStringLiteral("Unable to print receipt. \r\n") + e.message());
    } catch (const std::exception &e) {
        message(QStringLiteral("Unable to print receipt. \r\n") + QString::fromLocal8Bit(e.what()));
    }
}

void VimSession::saveReceiptFile()
{
    const QString dir = io.DDB_Folder + QStringLiteral("Offline bonner");
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        message(QStringLiteral("Kunne ikke lave mappen til bon log filer (") + dir + QStringLiteral(") "));
    const int bonnr = m_store ? m_store->state.AktuelBonNr : trReceiptNumber;
    QFile f(dir + QStringLiteral("/P") + QString::number(bonnr) + QStringLiteral(".Bon"));
    QString out;
    for (const QString &l : text(VimText::WithoutCodes).split(QLatin1Char('\n')))
        out += vimcard::maskInText(l) + QStringLiteral("\r\n");
    const QByteArray bytes = cp::toCp1252(out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        message(QStringLiteral("Kunne ikke skrive til Point Bon fil."));
}

void VimSession::printAndFile()
{
    printReceipt();
    saveReceiptFile();
}

QString VimSession::FindPaymentMethod(const QString &name, const QString &number, const QString &type) const
{
    return ::FindPaymentMethod(KortNavne, name, number, type);
}

// ---------------------------------------------------------------- log-in and log-out

void VimSession::open()
{
    if (DDB_TerminalConnected) {
        setText(VimText::Status, QStringLiteral("Terminal er allerede tilslulttet."));
        if (!(view.shown && view.shown()))
            message(text(VimText::Status));
        return;
    }
    setBusy(true);
    if (view.place)
        view.place();
    pumpFor(timing.openPauseMs);
    archiveResults(kOld, true);
    DDB_TerminalConnected = login();
    setBusy(false);
}

bool VimSession::login()
{
    setText(VimText::Status, QStringLiteral("Åbner Terminal. Vent..."));
    const bool shown = view.shown && view.shown();
    if (!io.configured() || !QFileInfo::exists(io.configPath())) {
        setText(VimText::Status, QStringLiteral("Integration findes ikke på '") + io.DDB_Folder + QStringLiteral("' "));
        if (!shown)
            message(text(VimText::Status));
        return false;
    }
    if (DDB_TerminalConnected) {
        pumpFor(500);
        return true;
    }
    archiveResults(kOld, true);
    bool ok = false;
    if (sendCommand(QStringLiteral("CMD_LOGIN"))) {
        bool timedOut = false;
        waitForStatus(timing.loginTimeoutMs, &timedOut);
        readResults();
        if (!timedOut) {
            rereadUntilJson();
            const QString answer = text(VimText::WithCodes);
            const VimLoginAnswer a = parseLoginAnswer(answer);
            if (a.isObject) {
                DDB_FromOpen = a.info;
                setText(VimText::Status, a.CMD + QStringLiteral(": ") + a.OUTPUT);
                if (!a.valid) {
                    const QString err = VimJson(answer).get(QStringLiteral("ERROR"));
                    setText(VimText::Status, QStringLiteral("Terminalen blev ikke logget ind. ") + text(VimText::Status)
                                                 + (err.isEmpty() ? QString() : QStringLiteral(" - ") + err));
                }
            } else {
                setText(VimText::Status, QStringLiteral("Terminalen blev ikke logget ind. Ukendt svar fra VIM-programmet."));
            }
            ok = a.valid;
        }
    }
    // Opened from the main window the window is not on screen: a failure must still be seen.
    if (!ok && !(view.shown && view.shown()))
        message(text(VimText::Status));
    archiveResults(QStringLiteral("CMD_LOGIN"), false);
    if (DDB_FromStartUp)
        archiveResults(kOld, true);
    return ok;
}

void VimSession::close()
{
    if (!DDB_TerminalConnected) {
        setText(VimText::Status, QStringLiteral("Terminalen er allerede lukket."));
        return;
    }
    setBusy(true);
    archiveResults(kOld, true);
    logout();
    DDB_TerminalConnected = false;
    setBusy(false);
}

void VimSession::logout()
{
    archiveResults(kOld, true);
    if (sendCommand(QStringLiteral("CMD_LOGOUT"))) {
        bool timedOut = false;
        if (waitForStatus(answerTimeoutMs(), &timedOut)) {
            readResults();
            rereadUntilJson();
            const VimJson j(text(VimText::WithCodes));
            if (j.isObject())
                setText(VimText::Status, j.get(QStringLiteral("CMD")) + QStringLiteral(": ") + j.get(QStringLiteral("OUTPUT")));
        }
    }
    archiveResults(QStringLiteral("CMD_LOGOUT"), false);
}

// ---------------------------------------------------------------- administration

void VimSession::adminCommand(const QString &word, const QString &successText)
{
    if (!DDB_TerminalConnected) {
        setText(VimText::Status, kNotConnected);
        return;
    }
    setBusy(true);
    archiveResults(kOld, true);
    if (!sendCommand(word)) {
        setBusy(false);
        return;
    }
    if (view.cancelAllowed)
        view.cancelAllowed(false);
    bool timedOut = false;
    if (!waitForStatus(answerTimeoutMs(), &timedOut)) {
        setText(VimText::Result, QStringLiteral("Intet svar på ") + word);
        // Its answer may still come; it is printed when it does.
        m_lateWord = word;
        watchForLate();
        archiveResults(word, false);
        setBusy(false);
        return;
    }
    readResults();
    rereadUntilJson();
    const QString memo = text(VimText::WithCodes);
    QString answer;
    if (memo.isEmpty()) {
        answer = QStringLiteral("Ingen resultat");
    } else {
        const VimJson j(memo);
        QStringList v;
        QString err;
        const bool reconcile = word == QLatin1String("CMD_AFSLUTDAG_ADMIN");
        if (j.read(reconcile ? QStringList{"CMD", "ERROR"} : QStringList{"CMD"}, &v, &err)) {
            answer = v[0];
            setText(VimText::Result, answer);
            if (reconcile && !v[1].trimmed().isEmpty())
                info({" ", "Fejl ved afstemning", " ", "FEJL: " + v[1], " ", QStringLiteral("Tryk på en tast for at fortsætte. ")});
        } else {
            answer = QStringLiteral("Error");
        }
    }
    if (answer.toUpper() == word) {
        setText(VimText::Status, successText);
        printReceipt();
    } else {
        setText(VimText::Status, answer);
    }
    archiveResults(word, false);
    setBusy(false);
}

void VimSession::minimize()
{
    if (!DDB_TerminalConnected) {
        setText(VimText::Status, kNotConnected);
        return;
    }
    sendCommand(QStringLiteral("CMD_MINIMIZE"));
    setText(VimText::Status, QStringLiteral("Informationsvindue minimeret"));
}

void VimSession::cancel()
{
    // A program that has stopped answering must not keep the clerk waiting the whole bound.
    m_cancelled.start();
    sendCommand(QStringLiteral("CMD_AFBRYD_TRANS"));
    setText(VimText::Status, QStringLiteral("Ekspedient afbrydelse..."));
}

void VimSession::toggleOfflineMode() { DDB_SystemInOfflineMode = !DDB_SystemInOfflineMode; }

void VimSession::showSettings()
{
    archiveResults(kOld, true);
    QFile f(io.configPath());
    if (!io.configured() || !f.open(QIODevice::ReadOnly)) {
        setText(VimText::Status, QStringLiteral("Integration findes ikke på '") + io.DDB_Folder + QStringLiteral("' "));
        return;
    }
    const QString content = decodeVimFile(f.readAll());
    const QString secret = VimJson(content).get(QStringLiteral("password"));
    QString shown = content;
    if (!secret.isEmpty()) {
        static const QRegularExpression re(QStringLiteral("(\"password\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\s]+)"));
        shown.replace(re, QStringLiteral("\\1\"") + vimcmd::mask() + QStringLiteral("\""));
    }
    setText(VimText::WithCodes, memoText(shown));
    QStringList lines;
    auto add = [&lines](const QString &name, const QString &value) {
        lines << name.leftJustified(20, QLatin1Char('.')) + QStringLiteral(": ") + value;
    };
    const auto members = orderedJsonMembers(content);
    if (members.isEmpty())
        setText(VimText::Status, QStringLiteral("Filen DDB2VIM_INTG.json er ikke et JSON-objekt"));
    for (const auto &[name, value] : members)
        add(name, name == QLatin1String("password") && !value.isEmpty() ? vimcmd::mask() : value);
    const QStringList labels = {"Terminalversion", "DDB Version", "DDB major version", "DDB minor version", "Butiksnavn",
                                "TerminalvtCVRersion", "ECR ID", "Terminalnr. i reg.", "Terminalnr. i brug"};
    const QStringList terminal = DDB_FromOpen.asList();
    for (int i = 0; i < labels.size(); ++i)
        add(labels[i], terminal[i]);
    setText(VimText::WithoutCodes, lines.join('\n'));
}

// ---------------------------------------------------------------- payments

void VimSession::clearPaymentResults()
{
    DDB_PaymentDoneOK = false;
    DDB_CardnameUsed.clear();
    DDB_CardNumber.clear();
    DB_PaymentmethodToUse.clear();
}

VimSession::Allowed VimSession::allowed() const
{
    // Administration and payments are never offered together; without a folder only the
    // settings are.
    Allowed a;
    const bool folder = io.configured();
    a.admin = DDB_PaymentMethod == 0 && folder;
    a.payment = DDB_PaymentMethod == 1 && folder && trAmount > Money();
    a.refund = DDB_PaymentMethod == 1 && folder && trAmount < Money();
    a.other = folder;
    a.settings = a.admin || !folder;
    return a;
}

QString VimSession::caption() const
{
    QString c = QStringLiteral("Verifone VIM Integration");
    c += DDB_TerminalConnected ? QStringLiteral(" - Terminal forbundet") : QStringLiteral(" - Terminal ikke forbundet");
    if (DDB_SystemInOfflineMode)
        c += QStringLiteral(" OFFLINE");
    return c + QStringLiteral(" - DDB Version: ") + DDB_FromOpen.DDBVersion + QStringLiteral(" (Terminalversion: ")
           + DDB_FromOpen.TerminalSoftwareversion + QStringLiteral(")");
}

void VimSession::beginShowing()
{
    m_cancelTimer->stop();
    clearPaymentResults();
    DDB_CardUsed.clear();
    DDB_LastTransStatusFirstLine.clear();
    DDB_FromStartUp = false;
}

std::optional<VimSession::Variant> VimSession::autoVariant(bool onlineAllowed, bool refundAllowed) const
{
    if (!onlineAllowed)
        return refundAllowed ? std::optional(Variant::Refund) : std::nullopt;
    return DDB_SystemInOfflineMode ? Variant::Offline : Variant::Online;
}

bool VimSession::answerInput()
{
    const QString left = text(VimText::WithoutCodes);
    const QString first = firstLine(left);
    if (first.trimmed().compare(QLatin1String("Angiv godkendelseskoden"), Qt::CaseInsensitive) == 0) {
        setText(VimText::Status, QStringLiteral("Indtast autorisationskode"));
        archiveResults(QStringLiteral("CMD_OFFLINE_KODE"), false);
        const std::optional<QString> entered = view.askAuthCode ? view.askAuthCode() : std::nullopt;
        if (entered) {
            archiveResults(QStringLiteral("CMD_OFFLINE_KODE"), true);
            QString code = entered->trimmed();
            if (code.isEmpty())
                code = QStringLiteral("000000");
            sendCommand(vimcmd::line(QStringLiteral("CMD_OFFLINE_KODE"), {code}, DDB_commandlineSplit));
        } else {
            cancel();
        }
        return true;
    }
    if (!left.isEmpty() && left.contains(QLatin1String("signatur"), Qt::CaseInsensitive)) {
        printAndFile();
        const int answer = view.askSignature ? view.askSignature() : 0;
        const QString word = answer == 1 ? QStringLiteral("CMD_SIGNATUR_OK") : QStringLiteral("CMD_SIGNATUR_AFVIS");
        archiveResults(word, false);
        sendCommand(word);
        return true;
    }
    setText(VimText::Status, QStringLiteral("Some other input.  ") + first);
    return false;
}

// A payment of this receipt that the terminal approved but the till never booked is booked
// now, and the card is not charged again.
bool VimSession::bookKeptApproval(const QString &receipt)
{
    const std::optional<VimPending> p = engine.pendingFor(trReceiptNumber);
    if (!p || p->state != VimPending::Approved || p->trAmount != trAmount)
        return false;
    DDB_PaymentDoneOK = true;
    DDB_CardUsed = p->cardType;
    DDB_CardnameUsed = p->cardName;
    DDB_CardNumber = p->cardNumber;
    DB_PaymentmethodToUse = FindPaymentMethod(p->cardName, p->cardNumber, p->cardType);
    setText(VimText::Status, QStringLiteral("Terminalen har godkendt betalingen på bon ") + receipt
                                 + QStringLiteral("; den bogføres nu uden ny kortbetaling."));
    return true;
}

// An unanswered payment, or one of this receipt, whose answer may still come and would be
// taken for a new one.
bool VimSession::refuseWhileInDoubt()
{
    for (const VimPending &p : engine.pending())
        if (p.state == VimPending::Sent || p.receipt == trReceiptNumber) {
            clearPaymentResults();
            message(p.state == VimPending::Approved
                        ? QStringLiteral("Terminalen har godkendt %1 kr. på bon %2, som endnu ikke er bogført.\r\n"
                                         "Vælg Kort på bonen for at bogføre netop det beløb; kortet trækkes ikke igen.")
                              .arg(magnitude(p.trAmount).format())
                              .arg(p.receipt)
                        : unknownText(p.receipt, QStringLiteral("terminalen har ikke givet sit svar på den.")));
            setText(VimText::Status, QStringLiteral("Kortbetaling på bon %1 er uafklaret").arg(p.receipt));
            return true;
        }
    return false;
}

void VimSession::pay(Variant variant, const QString &amountText)
{
    const QString entered = amountText.trimmed();
    if (entered.isEmpty()) {
        setText(VimText::Status, QStringLiteral("Intet beløb angivet"));
        DDB_PaymentDoneOK = false;
        return;
    }
    if (!Money::parse(entered)) {
        setText(VimText::Status, QStringLiteral("Ugyldigt beløb angivet (") + entered + QStringLiteral(")"));
        DDB_PaymentDoneOK = false;
        return;
    }
    if (!DDB_TerminalConnected) {
        setText(VimText::Status, QStringLiteral("Terminalen er ikke tilsluttet."));
        DDB_PaymentDoneOK = false;
        return;
    }
    setBusy(true);
    archiveResults(kOld, true); // a late final answer is settled first

    const bool refund = variant == Variant::Refund;
    const QString word = refund ? QStringLiteral("CMD_UDBETAL") : QStringLiteral("CMD_BETAL");
    const QString receipt = QString::number(trReceiptNumber);
    if (bookKeptApproval(receipt) || refuseWhileInDoubt()) {
        setBusy(false);
        return;
    }

    // Only amounts take the decimal comma; the password and separator go as configured.
    const QString amountSent = refund ? vimcmd::amount(-trAmount) : QString(entered).replace('.', ',');
    QStringList fields = {amountSent, receipt};
    if (variant == Variant::Offline)
        fields << QStringLiteral("OFFLINE");
    QString shown;
    if (refund) {
        shown = vimcmd::line(word, fields + QStringList{DDB_password.isEmpty() ? QString() : vimcmd::mask()},
                             DDB_commandlineSplit);
        fields << DDB_password;
    }
    VimPending pend;
    pend.receipt = trReceiptNumber;
    pend.trAmount = trAmount;
    pend.word = word;
    pend.amountSent = amountSent;
    QString err;
    if (!engine.begin(pend, &err)) {
        message(QStringLiteral("Kortbetalingen kan ikke registreres i ") + engine.folder() + QStringLiteral(": ") + err
                + QStringLiteral("\r\nBetalingen er ikke sendt til terminalen."));
        setBusy(false);
        return;
    }
    if (!sendCommand(vimcmd::line(word, fields, DDB_commandlineSplit), shown)) {
        engine.forget(trReceiptNumber); // nothing reached the program
        setBusy(false);
        return;
    }
    m_sentReceipt = trReceiptNumber;
    m_cancelTimer->start(timing.cancelEnableMs);
    DDB_PaymentDoneOK = false;
    DDB_CardUsed.clear();
    bool printSeen = false;

    QElapsedTimer waited;
    waited.start();
    QString unknown; // why the outcome is not known
    m_cancelled.invalidate();
    const QStringList watch = {io.statusPath()};
    for (;;) {
        if (!resultReady()) {
            if (cancelExpired()) {
                unknown = QStringLiteral("VIM-programmet svarede ikke efter afbrydelsen.");
                break;
            }
            if (waited.elapsed() >= answerTimeoutMs()) {
                unknown = QStringLiteral("intet svar fra VIM-programmet inden for %1 sekunder.").arg(answerTimeoutMs() / 1000);
                break;
            }
            // The pause is the longest gap between looks: the status file ends it.
            pumpFor(timing.pollMs, watch);
            continue;
        }
        readResults();
        const QString first = DDB_LastTransStatusFirstLine.trimmed();
        if (first == QLatin1String("TRANSAKTION_BAXIPRINT")) {
            if (!text(VimText::WithoutCodes).isEmpty())
                printAndFile();
            if (!io.deleteResults(5000)) {
                // The same print request would be read and printed again and again.
                unknown = QStringLiteral("svarfilerne i ") + io.DDB_Folder + io.DDB_ToPOSFolder
                          + QStringLiteral(" kan ikke slettes.");
                break;
            }
            DDB_LastTransStatusFirstLine = QStringLiteral("Baxi printed");
            printSeen = true;
            waited.restart();
        } else if (first == QLatin1String("TRANSAKTION_INPUT")) {
            if (answerInput())
                waited.restart();
            else if (waited.elapsed() >= answerTimeoutMs()) {
                unknown = QStringLiteral("VIM-programmet venter stadig på input.");
                break;
            } else
                pumpFor(timing.pollMs, watch);
        } else if (kFinals.contains(first)) {
            break;
        } else if (waited.elapsed() >= answerTimeoutMs()) {
            unknown = QStringLiteral("VIM-programmets svar kan ikke læses.");
            break;
        } else {
            pumpFor(timing.pollMs, watch);
        }
    }
    m_cancelTimer->stop();

    if (!unknown.isEmpty()) {
        // The program is told to give up; its answer, when it comes, settles the payment.
        sendCommand(QStringLiteral("CMD_AFBRYD_TRANS"));
        clearPaymentResults();
        setText(VimText::Status, cancelExpired() || waited.elapsed() >= answerTimeoutMs() ? kTimeout : unknown);
        setResultRed(true);
        message(unknownText(trReceiptNumber, unknown));
        if (resultReady() && !VimPaymentEngine::isFinalAnswer(io.readResults()))
            archiveResults(word, false); // a request that will not be answered now
        watchForLate();
        setBusy(false);
        return;
    }

    if (variant != Variant::Offline)
        readResults();
    const bool declinedAfterPrint = DDB_LastTransStatusFirstLine.trimmed() == QLatin1String("TRANSAKTION_AFVIST") && printSeen;
    if (declinedAfterPrint) {
        setText(VimText::WithoutCodes, QString());
        QElapsedTimer t;
        t.start();
        for (;;) {
            readResults();
            if (!text(VimText::WithoutCodes).isEmpty() || t.elapsed() >= timing.receiptWaitMs)
                break;
            pumpFor(timing.pollMs, {io.toPos(io.DDB_KvitUS)});
        }
        if (!text(VimText::WithoutCodes).isEmpty())
            printAndFile();
        clearPaymentResults();
        engine.forget(trReceiptNumber);
        message(QStringLiteral("Transaktion afvist eller afbrudt"));
        setResultRed(true);
    } else {
        rereadUntilJson();
        judgeAnswer(amountSent, receipt, variant == Variant::Online);
    }
    if (!text(VimText::WithoutCodes).isEmpty() && !printSeen) {
        printAndFile();
        if (!DDB_PaymentDoneOK)
            for (int n = 4; n >= 1; --n) {
                setResultRed(true);
                setText(VimText::Result, QStringLiteral("Tjek den udskrevne bon - fortsætter om %1 sekunder").arg(n));
                pumpFor(timing.countdownStepMs);
            }
    }
    archiveResults(word, false);
    watchForLate();
    setBusy(false);
}

// The final answer of the payment just sent: approved and kept until booked, declined, or
// left in doubt with the clerk told why.
void VimSession::judgeAnswer(const QString &amountSent, const QString &receipt, bool online)
{
    const VimJudgement j = engine.judge(text(VimText::WithCodes), trReceiptNumber);
    const VimPaymentAnswer &a = j.answer;
    QString why;
    if (a.kind == VimPaymentAnswer::Empty) {
        DDB_PaymentDoneOK = false;
        why = QStringLiteral("VIM-programmets svar er tomt.");
    } else if (a.kind == VimPaymentAnswer::Unreadable) {
        clearPaymentResults();
        message(QStringLiteral("UKENDT FEJL. ") + a.error);
        why = QStringLiteral("VIM-programmets svar kan ikke læses (") + a.error + ')';
    } else {
        setText(VimText::Result, QStringLiteral("Transaktion: ") + a.TRANSAKTION);
        setText(VimText::Status, QStringLiteral("Statuskode: ") + a.STATUS + '(' + a.STATUSTXTDK + ')');
        if (a.kind == VimPaymentAnswer::NotApproved) {
            clearPaymentResults();
            engine.apply(j);
            info({" ", "Transaktion afvist eller afbrudt", " ",
                  a.TRANSAKTION + " -  Status: " + a.STATUSKODE + " - " + a.STATUSTXTDK + " (" + a.STATUSTXTEN + ")", " ",
                  QStringLiteral("Tryk på en tast for at fortsætte. ")});
            if (!online)
                setResultRed(true);
        } else {
            setText(VimText::Status, QStringLiteral("Statuskode: ") + a.STATUS + "  (" + a.BETTYPE + " - " + a.KORTNAVN + ")");
            QString keepErr;
            if (j.verdict == VimVerdict::Approved && j.receipt == trReceiptNumber && engine.apply(j, &keepErr)) {
                DDB_PaymentDoneOK = true;
                DDB_CardUsed = a.BETTYPE;
                DDB_CardnameUsed = a.KORTNAVN;
                DDB_CardNumber = vimcard::maskNumber(a.KORTNUMMER);
                DB_PaymentmethodToUse = FindPaymentMethod(a.KORTNAVN, a.KORTNUMMER, a.BETTYPE);
                setText(VimText::Status, QStringLiteral("Statuskode: ") + a.STATUS + " (" + a.STATUSTXTDK + ") - ("
                                             + a.BETTYPE + " - " + a.KORTNAVN + ")" + " Kolvani Betalingsvej: "
                                             + DB_PaymentmethodToUse);
            } else if (j.verdict == VimVerdict::Approved && j.receipt == trReceiptNumber) {
                // Approved, but the approval could not be kept until it is booked.
                clearPaymentResults();
                why = QStringLiteral("godkendelsen kunne ikke gemmes (") + keepErr + ')';
            } else {
                clearPaymentResults();
                if (j.verdict == VimVerdict::Approved)
                    engine.apply(j); // the late approval of an earlier receipt, kept for it
                const bool own = j.match == VimMatch::OtherPayment;
                message(QStringLiteral("FEJL. Beløb afsendt: ") + (own ? amountSent : a.BELOB_MODTAGET)
                        + QStringLiteral(" beløb modtaget: ") + a.BELOB_SENDT + QStringLiteral("\r\n")
                        + QStringLiteral("Kvitteringsnummer afsendt: ") + (own ? receipt : a.ECRTRANSIDMEM)
                        + QStringLiteral(" kvitteringsnummer modtaget: ") + a.ECRTRANSIDVIM + QStringLiteral("\r\nTryk OK"));
                why = QStringLiteral("terminalen godkendte en betaling, som ikke svarer til den sendte.");
            }
        }
    }
    if (!why.isEmpty() && engine.pendingFor(trReceiptNumber)) {
        setText(VimText::Status, QStringLiteral("Kortbetaling på bon %1 er uafklaret").arg(trReceiptNumber));
        message(unknownText(trReceiptNumber, why));
    }
}
