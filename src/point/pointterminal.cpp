#include "pointterminal.h"
#include "appcontext.h"
#include "pointlog.h"
#include "waitloop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
const QString kPoint = QStringLiteral("POINT");
constexpr int kPollMs = 100; // longest gap between reads of KOMM2.P; its change wakes a wait at once
constexpr int kDefaultVenteTid = 45;
}

using C = PointAdminCommand::Counter;
using S = PointAdminCommand::Success;

const PointAdminCommand &PointAdminCommand::TerminalRapport()
{
    static const PointAdminCommand c{"TRap.p", "TRap.Res", "Terminal Rapport (1)", C::Continues, 250, S::ShowResultTaken, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::DllVersion()
{
    static const PointAdminCommand c{"DLLv.p", "DLLv.Res", "nuv. beholdning (1)", C::StartsAtOne, 250, S::ShowResultTaken, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::NuvBeholdning()
{
    static const PointAdminCommand c{"NuLog.p", "NuLog.Res", "nuv. beholdning (1)", C::StartsAtOne, 250, S::ShowResult, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::SidsteBon()
{
    static const PointAdminCommand c{"LastBon.p", "LastBon.Res", "Forrige log (1)", C::Continues, 300, S::ReceiptFetch, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::LaasOp()
{
    static const PointAdminCommand c{"LaasOp.p", "LaasOp.Res", "Forrige log (1)", C::Continues, 300, S::ReceiptFetch, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::UrPBS()
{
    static const PointAdminCommand c{"UrPBS.p", {}, "Sæt ur via PBS (1)", C::None, 250, S::Nothing,
                                     QStringLiteral("Afventer terminal. Kan godt tage lidt tid....")};
    return c;
}
const PointAdminCommand &PointAdminCommand::UrPoint()
{
    static const PointAdminCommand c{"UrPoint.p", {}, "Sæt ur via Point (1)", C::None, 250, S::Nothing,
                                     QStringLiteral("Afventer terminal. Kan godt tage lidt tid...")};
    return c;
}

QString PointFolderSetting(AppContext &ctx)
{
    // The driver's folder on this machine; a demo runs it inside the configuration folder.
    QString def = ctx.ConfigFolder;
    if (!def.isEmpty() && !def.endsWith(QLatin1Char('/')))
        def += QLatin1Char('/');
    def += QStringLiteral("Point2/");
    QString m = ctx.KolvaniOffLineIni.readString(kPoint, QStringLiteral("Mappe"), def).trimmed();
    if (m.isEmpty())
        m = def;
    else if (QDir::isRelativePath(m) && !ctx.ConfigFolder.isEmpty())
        m = QDir(ctx.ConfigFolder).filePath(m); // like the other paths of the configuration
    if (!m.endsWith(QLatin1Char('/')))
        m += QLatin1Char('/');
    return m;
}

int PointVenteTidSetting(AppContext &ctx)
{
    const int v = ctx.KolvaniOffLineIni.readInteger(kPoint, QStringLiteral("VenteTid"), kDefaultVenteTid);
    return v > 0 && v <= 3600 ? v : kDefaultVenteTid;
}

int PointStilleGraenseSetting(AppContext &ctx)
{
    const int v = ctx.KolvaniOffLineIni.readInteger(kPoint, QStringLiteral("Driver stille sek"), 180);
    return v > 0 && v <= 3600 ? v : 180;
}

// ---------------------------------------------------------------- what the clerk is shown

void PointTerminal::message(const QString &text)
{
    if (view)
        view->message(text);
}

void PointTerminal::showWait(const QString &text)
{
    if (view)
        view->showWait(text);
}

void PointTerminal::hideWait()
{
    if (view)
        view->hideWait();
}

QStringList PointTerminal::explanation()
{
    return PointLog::explanationLines(LastAnswer, m_files.LaesKommPFil(Komm::Extended, Komm::ExtendedLen));
}

void PointTerminal::VisFejlForklaring()
{
    if (view)
        view->explain(explanation());
}

// ---------------------------------------------------------------- the outstanding payment

PointPending PointTerminal::pendingPayment()
{
    if (!m_files.isOpen())
        return {};
    PointPending live = PointEngine::Pending(m_files);
    if (!live.locked) {
        m_pending.reset();
        return live;
    }
    return m_pending && m_pending->bonNr == live.bonNr ? *m_pending : live;
}

void PointTerminal::notePending()
{
    if (!m_files.isOpen())
        return;
    const PointPending p = PointEngine::Pending(m_files);
    if (p.locked && !m_pending)
        m_pending = p;
}

void PointTerminal::BetalingBogfoert()
{
    m_pending.reset();
    if (m_files.isOpen())
        m_files.WriteKommPFil("0", 1, Komm::PaymentFlag);
}

QString PointTerminal::lockedResultFile()
{
    // After a restart the name held in memory is gone; the driver's offset 453 still has it.
    const QString n = m_files.resultNumber();
    return n.isEmpty() ? ResultatFilNavn : QStringLiteral("Sale.") + n;
}

bool PointTerminal::printLeftFiles()
{
    const QString sale = lockedResultFile();
    const bool haveSale = m_files.exists(sale);
    const bool haveRes2 = m_files.exists(QStringLiteral("Sale.Res2"));
    if (!haveSale && !haveRes2)
        return false;
    bool ok = true;
    if (haveRes2)
        ok = appendAndPrint(QStringLiteral("Sale.Res2"));
    if (haveSale)
        ok = appendAndPrint(sale) && ok;
    // An unreadable file keeps the terminal marked locked, so nothing the driver left is lost.
    if (ok)
        m_files.WriteKommPFil("0", 1, Komm::PaymentFlag);
    return true;
}

// ---------------------------------------------------------------- opening and closing

PointTerminal::Settings PointTerminal::ReadSettings(AppContext &ctx)
{
    return {PointFolderSetting(ctx), PointVenteTidSetting(ctx)};
}

void PointTerminal::SetFolders()
{
    if (!settings)
        return;
    const Settings s = settings();
    Mappe = s.folder;
    LogMappe = Mappe + QStringLiteral("LOg/");
    LogBonMappe = LogMappe + QStringLiteral("Offline bonner/");
    m_files.setFolder(Mappe);
    VenteTid = s.venteTid;
}

bool PointTerminal::PointAabenFUnc()
{
    showWait(QStringLiteral("Kontrollere forbindelse til Terminal. Vent..."));
    SetFolders();
    KommMangler = false;
    DriverSlukket = false; // a driver found off before says nothing about this check
    bool result = false;
    if (!m_files.kommExists() || !m_files.open()) {
        KommMangler = true;
    } else {
        ViaFellesFil = true;
        if (m_files.LaesKommPFil(Komm::DriverState, 1) == "0")
            DriverSlukket = true;
        else
            result = m_files.LaesKommPFil(Komm::TerminalState, 1) == "1";
    }
    hideWait();
    return result;
}

bool PointTerminal::sendAndWaitPresent(const QByteArray &command, int pauseMs, const QElapsedTimer &started,
                                       const QString &timeOutText, int *answer)
{
    if (!m_channel.sendCommand(command)) {
        hideWait();
        message(QStringLiteral("Kunne ikke aflevere markeringsfil til terminalen (") + QString::fromLatin1(command)
                + QStringLiteral(") "));
        return false;
    }
    // The pause before the first look ends early when the driver writes.
    pumpFor(pauseMs, m_files.watch());
    PointWait w;
    w.pollMs = kPollMs;
    w.timeoutMs = qMax<qint64>(0, timeoutMs() - started.elapsed());
    *answer = Answer::None;
    // Only a number is an answer: anything else in the field keeps the wait going, within its bound.
    if (m_channel.waitDecoded(w, answer) != PointWaitEnd::Answered) {
        hideWait();
        message(timeOutText);
        return false;
    }
    LastAnswer = *answer;
    return true;
}

bool PointTerminal::Init()
{
    showWait(QStringLiteral("Klargør Terminal. Vent..."));
    if (PointAaben) {
        hideWait();
        message(QStringLiteral("Point terminal allerede åbnet!"));
        return true;
    }
    QElapsedTimer started;
    started.start();
    int answer = Answer::None;
    if (!sendAndWaitPresent("Init.p", 500, started, QStringLiteral("Time out ved åbning af Point Terminal !"), &answer))
        return false;
    pumpFor(600);
    hideWait();
    if (answer != 0)
        VisFejlForklaring(); // the driver refused: the clerk is told why
    return answer == 0;
}

bool PointTerminal::OpenConnection()
{
    showWait(QStringLiteral("Åbner Terminal. Vent..."));
    QElapsedTimer started;
    started.start();
    int answer = Answer::None;
    if (!sendAndWaitPresent("Open.p", 1000, started, QStringLiteral("Åbning af Point terminal fik Time Out !"), &answer))
        return false;
    if (started.elapsed() < 600) // the 600 ms pause runs from before the poll
        pumpFor(int(600 - started.elapsed()));
    hideWait();
    if (answer != 0)
        VisFejlForklaring();
    return answer == 0;
}

bool PointTerminal::CloseConnection()
{
    showWait(QStringLiteral("Lukker Terminal. Vent..."));
    if (m_files.LaesKommPFil(Komm::TerminalState, 1) == "0") {
        hideWait();
        return true;
    }
    if (!m_channel.sendCommand("Close.p")) {
        hideWait();
        message(QStringLiteral("Kunne ikke aflevere markeringsfil til terminalen (Close.p) "));
        return false;
    }
    PointWait w;
    w.pollMs = kPollMs;
    w.timeoutMs = timeoutMs();
    int answer = Answer::None;
    const PointWaitEnd end = m_channel.waitPresent(w, &answer);
    hideWait();
    if (end != PointWaitEnd::Answered)
        return false;
    LastAnswer = answer;
    if (answer != 0) {
        // The driver refused: the terminal is still open, and the clerk is told why.
        VisFejlForklaring();
        return false;
    }
    return true;
}

void PointTerminal::OpenTerminal()
{
    if (PointAaben) {
        message(QStringLiteral("Point terminal allerede åbnet"));
        return;
    }
    PointAaben = PointAabenFUnc();
    if (PointAaben)
        return;
    if (DriverSlukket) {
        message(QStringLiteral("Driveren er ikke startet op!"));
        return;
    }
    if (KommMangler) {
        message(QStringLiteral("Point driverens fil KOMM2.P findes ikke i mappen ") + Mappe
                + QStringLiteral(" . Point terminalen kan ikke åbnes."));
        return;
    }
    notePending(); // Init clears the answer a payment left
    if (Init())
        PointAaben = OpenConnection();
}

void PointTerminal::CloseTerminal()
{
    if (!PointAaben) {
        message(QStringLiteral("Point terminal allerede Lukket"));
        return;
    }
    if (CloseConnection())
        PointAaben = false;
}

// ---------------------------------------------------------------- the administrative commands

bool PointTerminal::UdfoerKommando(const PointAdminCommand &cmd)
{
    const bool clock = cmd.resultFile.isEmpty();
    bool success = false;
    LastAnswered = false;
    const bool prepared = m_channel.clearAnswer() && (clock || m_files.EraseSingleFile(cmd.resultFile));
    if (!prepared) {
        message(QStringLiteral("Kunne ikke aflevere markeringsfil til terminalen (") + cmd.tag + QStringLiteral(") "));
    } else {
        m_files.WriteKommPFil(cmd.command, Komm::CommandLen, Komm::Command, ' ');
        cancel = false;
        if (cmd.counter == C::StartsAtOne)
            WaitCounter = 1;
        auto waitText = [&] {
            return clock ? cmd.waitText
                         : QStringLiteral("Afventer terminal. Kan godt tage lidt tid. (%1)").arg(WaitCounter);
        };
        showWait(waitText());
        PointWait w;
        w.pollMs = kPollMs;
        w.timeoutMs = timeoutMs();
        w.cancel = &cancel;
        w.keepAlive = !clock;
        w.onKeepAlive = [&] {
            ++WaitCounter;
            showWait(waitText());
        };
        LastAnswer = Answer::None;
        const PointWaitEnd end = m_channel.waitDecoded(w, &LastAnswer);
        LastAnswered = end == PointWaitEnd::Answered;
        pumpFor(cmd.pauseMs);
        hideWait();
        const bool laasOp = cmd.command == "LaasOp.p";
        if (end == PointWaitEnd::Cancelled) {
            showWait(QStringLiteral("Rutinen er afbrudt. Vent venligst..."));
            pumpFor(600);
            hideWait();
        } else if (end == PointWaitEnd::TimedOut || !(LastAnswer == 0 || (laasOp && LastAnswer == 1))) {
            VisFejlForklaring();
        } else {
            success = true;
            switch (cmd.success) {
            case S::ShowResultTaken:
                m_files.WriteKommPFil("1", 1, Komm::ResultTaken);
                showResult(cmd.resultFile);
                break;
            case S::ShowResult: showResult(cmd.resultFile); break;
            case S::ReceiptFetch: receiptFetch(cmd); break;
            case S::Nothing: break;
            }
        }
        if (cmd.command == "TRap.p" || cmd.command == "LastBon.p" || laasOp) {
            m_files.WriteKommPFil("0", 1, Komm::ReceiptReady);
            m_files.WriteKommPFil("0", 1, Komm::KeepAlive);
        }
    }
    m_channel.clearAnswer();
    if (!clock)
        m_files.EraseSingleFile(cmd.resultFile);
    return success;
}

bool PointTerminal::runFunction(const PointAdminCommand &cmd)
{
    // The clock functions explain a driver's refusal once more after the exchange, as the
    // driver's own tools do; a time-out is explained once.
    const bool ok = UdfoerKommando(cmd);
    if (!ok && cmd.resultFile.isEmpty() && LastAnswered)
        VisFejlForklaring();
    // Only an unlock the driver carried out clears the mark.
    if (ok && cmd.command == PointAdminCommand::LaasOp().command)
        BetalingBogfoert();
    return ok;
}

void PointTerminal::showResult(const QString &file)
{
    if (!LaesResultatFil(Mappe + file))
        message(QStringLiteral("Kunne ikke læse resultatfilen ") + Mappe + file);
    if (view)
        view->printable();
}

void PointTerminal::deleteCleanupSetC()
{
    for (const QString &f : {ResultatFilNavn, QStringLiteral("Sale.Res2"), QStringLiteral("Sale.Ok"),
                             QStringLiteral("Sale.Error"), QStringLiteral("Display1.Res"), QStringLiteral("Display2.Res"),
                             QStringLiteral("epsSale.IK"), QStringLiteral("Sale.CSletAlt"), QStringLiteral("Sale.ESletAlt"),
                             QStringLiteral("Sale.OnGoing")})
        m_files.EraseSingleFile(f);
}

void PointTerminal::receiptFetch(const PointAdminCommand &cmd)
{
    if (!m_files.exists(cmd.resultFile)) {
        message(QStringLiteral("Der er ingen bonner til stede i terminalen !"));
        deleteCleanupSetC();
        return;
    }
    m_files.WriteKommPFil("1", 1, Komm::ResultTaken);
    showResult(cmd.resultFile);
    if (m_files.exists(QStringLiteral("Sale.OnGoing"))) {
        deleteCleanupSetC();
        printShown();
    }
}

// ---------------------------------------------------------------- the log and its printing

void PointTerminal::setLog(const QStringList &lines)
{
    m_log = lines;
    if (view)
        view->logChanged();
}

void PointTerminal::clearLog() { setLog({}); }

bool PointTerminal::LaesResultatFil(const QString &path)
{
    QStringList lines;
    if (!PointLog::readResultFile(path, &lines))
        return false;
    setLog(m_log + lines);
    return true;
}

void PointTerminal::printShown()
{
    const QString text = logText();
    if (!text.isEmpty() && printLog)
        printLog(text + QLatin1Char('\n')); // an empty last line is printed too
    m_files.WriteKommPFil("1", 1, Komm::ResultTaken);
}

bool PointTerminal::appendAndPrint(const QString &file)
{
    // Each file the driver left is printed once, across a restart and the handler window alike.
    const QFileInfo fi(Mappe + file);
    const QString key = file + QLatin1Char('|') + QString::number(fi.size()) + QLatin1Char('|')
                        + QString::number(fi.lastModified().toMSecsSinceEpoch());
    if (m_printedFiles.contains(key))
        return true;
    clearLog();
    if (!LaesResultatFil(Mappe + file)) {
        message(QStringLiteral("Kunne ikke læse resultatfilen ") + Mappe + file);
        return false;
    }
    if (view)
        view->printable();
    printShown();
    m_printedFiles.insert(key);
    return true;
}

void PointTerminal::SkrivDKLog(qint64 bonNr, const QStringList &lines)
{
    const PointLogOutcome r = PointLog::writeDKLog(LogMappe, bonNr, lines);
    if (r.folderFailed)
        message(QStringLiteral("Kunne ikke lave mappen til log filer (") + LogMappe + QStringLiteral(") "));
    if (r.writeFailed)
        message(QStringLiteral("Kunne ikke skrive til DK Log fil "));
}

void PointTerminal::SkrivPointBonFil(qint64 bonNr, const QStringList &lines)
{
    const PointLogOutcome r = PointLog::writeBonFile(LogBonMappe, bonNr, lines);
    if (r.folderFailed)
        message(QStringLiteral("Kunne ikke lave mappen til bon log filer (") + LogBonMappe + QStringLiteral(") "));
    if (r.writeFailed)
        message(QStringLiteral("Kunne ikke skrive til Point Bon fil."));
}
