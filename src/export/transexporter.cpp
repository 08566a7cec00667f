#include "transexporter.h"

#include "TDMOffline.h"
#include "clock.h"
#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// A file written in large blocks; every failure throws with the system's own text.
class OutFile {
public:
    explicit OutFile(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw KError(QStringLiteral("Kan ikke oprette filen %1: %2").arg(path, m_file.errorString()));
        m_buf.reserve(kBlock + 1024);
    }
    ~OutFile() { m_file.close(); }
    void line(const QString &text)
    {
        m_buf += ExportFormat::LineBytes(text);
        spill();
    }
    // Lines are appended here directly, then spill() writes a full block.
    QByteArray &buffer() { return m_buf; }
    void spill()
    {
        if (m_buf.size() >= kBlock)
            flush();
    }
    // Everything reaches the disk before the file counts as written.
    void finish()
    {
        flush();
        if (::fsync(m_file.handle()) != 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            fail(m_file.errorString());
    }

private:
    static constexpr int kBlock = 256 * 1024;
    void flush()
    {
        const char *p = m_buf.constData();
        qint64 left = m_buf.size();
        while (left > 0) {
            const qint64 n = m_file.write(p, left);
            if (n <= 0)
                fail(m_file.errorString());
            p += n;
            left -= n;
        }
        m_buf.clear();
    }
    [[noreturn]] void fail(const QString &why)
    {
        throw KError(QStringLiteral("Fejl ved skrivning til %1: %2").arg(m_file.fileName(), why));
    }
    QFile m_file;
    QByteArray m_buf;
};

void bindDates(db::Query &q, const ExportSelection &sel)
{
    if (sel.usesDates()) {
        q.setParam(QStringLiteral("PFRA"), sel.from());
        q.setParam(QStringLiteral("PTIL"), sel.to());
    }
}

bool renameOver(const QString &from, const QString &to, QString *why)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

TransExporter::Result TransExporter::run(const ExportSelection &sel, const QString &folder, const QString &ekspNr,
                                         const QString &ekspNavn)
{
    Result res;
    if (folder.trimmed().isEmpty()) {
        res.outcome = Outcome::Failed;
        res.message = NoFolderMessage();
        return res;
    }
    QString txtPart, ccPart;
    QSet<qint64> receipts; // of the rows written: their control codes go to the CleanCash file
    bool renamed = false;
    auto failed = [&](const QString &own) {
        m_dm.QExportTrans.close();
        m_dm.QExportTrans.setRawRows(false);
        m_dm.QExportCleanCash.close();
        m_dm.QAfd.close();
        m_dm.trDefault.rollbackQuietly();
        QString prefix;
        // Nothing half written stays behind under a name the main system reads.
        QStringList leftovers;
        for (const QString &p : {txtPart, ccPart})
            if (!p.isEmpty() && QFileInfo::exists(p) && !QFile::remove(p))
                leftovers << p;
        if (renamed) {
            for (const QString &p : {res.txtPath, res.ccPath})
                if (QFileInfo::exists(p) && !QFile::remove(p))
                    leftovers << p;
        }
        if (!leftovers.isEmpty())
            prefix = QStringLiteral("Filen ligger muligvis stadig på drevet, slet den manuelt: ") + leftovers.join(", ");
        res.outcome = Outcome::Failed;
        res.message = QStringLiteral("Fejl i udlæsning. ") + prefix + QStringLiteral("\r\n") + own;
    };
    try {
        m_dm.trDefault.startIfInactive();
        m_dm.SetExportCondition(sel.condition());

        bindDates(m_dm.QExportCount, sel);
        m_dm.QExportCount.open();
        res.total = m_dm.QExportCount.eof() ? 0 : m_dm.QExportCount.field(0).asInteger();
        m_dm.QExportCount.close();
        if (res.total < 1) {
            m_dm.trDefault.commitIfActive();
            res.outcome = Outcome::NoRows;
            res.message = NoRowsMessage();
            return res;
        }

        const QString stamp = ExportFormat::Stamp(Clock::now());
        res.txtPath = folder + QLatin1Char('/') + stamp + QStringLiteral(".txt");
        res.ccPath = folder + QLatin1Char('/') + stamp + QStringLiteral(".cc");
        txtPart = res.txtPath + PartSuffix();
        ccPart = res.ccPath + PartSuffix();

        {
            OutFile txt(txtPart);
            txt.line(ExportFormat::TransHeader());

            ExportContext who{ekspNr, ekspNavn, {}, {}};
            m_dm.QAfd.open();
            if (!m_dm.QAfd.eof()) {
                who.afd = m_dm.QAfd.field(QStringLiteral("AFDELINGSNUMMER")).asString();
                who.maskine = m_dm.QAfd.field(QStringLiteral("KASSENUMMER")).asString();
            }
            m_dm.QAfd.close();

            // Rows are read straight from the fetched message: a large export is mostly this loop.
            db::Query &q = m_dm.QExportTrans;
            bindDates(q, sel);
            q.setRawRows(true);
            q.open();
            const QStringList names = q.fieldNames();
            auto col = [&](const char *n) { return int(names.indexOf(QLatin1String(n))); };
            const int cId = col("ID"), cDato = col("DATO"), cArt = col("ART"), cBonnr = col("BONNR"),
                      cEksp = col("EKSPEDIENT"), cDeb = col("DEBITORNUMMER"), cEkstra = col("EKSTRABONTEKST"),
                      cVnr = col("VARENUMMER"), cKost = col("KOSTPRIS"), cSalg = col("SALGSPRIS"),
                      cAntal = col("ANTAL"), cMoms = col("MOMS"), cBetvej = col("BETVEJ"), cVtekst = col("VARETEKST"),
                      cPrintet = col("BONPRINTET"), cMomsbon = col("MOMSBON"), cOverfort = col("OVERFORT");
            char numbers[6][24];
            auto number = [&](int slot, int c) -> QAnyStringView {
                if (q.rawIsNull(c))
                    return {};
                const int n = std::snprintf(numbers[slot], sizeof numbers[slot], "%lld",
                                            static_cast<long long>(q.rawInt(c)));
                return QLatin1StringView(numbers[slot], n);
            };
            auto text = [&](int c) -> QAnyStringView {
                const QByteArrayView b = q.rawText(c);
                return QUtf8StringView(b.data(), b.size());
            };
            // Field 23 of a payment depends on the next row, so each line is finished one row late.
            bool pending = false;
            int prevArt = 0;
            auto finishLine = [&](int nextArt) {
                ExportFormat::AppendTransEnd(txt.buffer(), prevArt, nextArt);
                ++res.written;
                if (progress)
                    progress(res.written, res.total);
                txt.spill();
            };
            for (; !q.eof(); q.next()) {
                ExportLineView v;
                v.id = number(0, cId);
                v.art = int(q.rawInt(cArt));
                v.artText = number(1, cArt);
                v.bonnr = number(2, cBonnr);
                v.ekspedient = text(cEksp);
                v.debitornummer = text(cDeb);
                v.ekstrabontekst = text(cEkstra);
                v.varenummer = text(cVnr);
                v.kostpris = ExportFormat::AmountOf(q.rawDouble(cKost));
                v.salgspris = ExportFormat::AmountOf(q.rawDouble(cSalg));
                v.antal = q.rawDouble(cAntal);
                v.moms = ExportFormat::AmountOf(q.rawDouble(cMoms));
                v.betvej = text(cBetvej);
                v.varetekst = text(cVtekst);
                v.bonprintet = number(3, cPrintet);
                v.momsbon = number(4, cMomsbon);
                v.overfort = number(5, cOverfort);
                if (!q.rawDateTime(cDato, &v.date, &v.time))
                    v.date = QDate();
                if (pending)
                    finishLine(v.art);
                ExportFormat::AppendTransFields(txt.buffer(), v, who);
                prevArt = v.art;
                pending = true;
                // A null BONNR matches no control code (rawInt reads it as 0).
                if (!q.rawIsNull(cBonnr))
                    receipts.insert(q.rawInt(cBonnr));
            }
            if (pending)
                finishLine(-1);
            q.setRawRows(false);
            q.close();
            txt.finish();
        }
        if (afterStep)
            afterStep("txt");

        {
            OutFile cc(ccPart);
            cc.line(ExportFormat::CleanCashHeader());
            db::Query &q = m_dm.QExportCleanCash;
            for (q.open(); !q.eof(); q.next()) {
                if (!receipts.contains(q.field(3).asInt64()))
                    continue;
                ExportCleanCashRow r{q.field(0).asString(), q.field(1).asDateTime(), q.field(2).asString(),
                                     q.field(3).asString(), q.field(4).asString()};
                if (cleanCashProgress)
                    cleanCashProgress(r.id);
                ExportFormat::AppendCleanCashLine(cc.buffer(), r);
                cc.spill();
            }
            q.close();
            cc.finish();
        }
        if (afterStep)
            afterStep("cc");

        // What the selection holds before the mark, to learn afterwards whether a commit whose
        // answer was lost took effect (no one else writes BONTRANS while the export runs).
        const auto markState = [&] {
            db::Query q(m_dm.Database1, &m_dm.trDefault,
                        QStringLiteral("Select Count(ID), Sum(Overfort) from Bontrans\n") + sel.condition());
            m_dm.trDefault.startIfInactive();
            bindDates(q, sel);
            q.open();
            const auto st = std::make_pair(q.field(0).asInt64(), q.field(1).asInt64());
            q.close();
            return st;
        };
        const auto unmarked = markState();

        // Counted as exported in the same transaction, committed only once both files are whole.
        bindDates(m_dm.CmdExportMark, sel);
        m_dm.CmdExportMark.exec();
        if (afterStep)
            afterStep("mark");

        QString why;
        if (!renameOver(ccPart, res.ccPath, &why))
            throw KError(QStringLiteral("Kan ikke omdøbe %1: %2").arg(ccPart, why));
        renamed = true;
        if (!renameOver(txtPart, res.txtPath, &why))
            throw KError(QStringLiteral("Kan ikke omdøbe %1: %2").arg(txtPart, why));
        try {
            m_dm.trDefault.commit();
        } catch (const db::DbError &e) {
            if (!e.commitUncertain())
                throw;
            // The files go only when the rows are known not to be marked: a marked row whose
            // file was deleted would never reach the main system.
            m_dm.trDefault.rollbackQuietly();
            if (afterStep)
                afterStep("uncertain");
            bool marked = false;
            try {
                marked = markState() != unmarked;
                m_dm.trDefault.commitIfActive();
            } catch (const std::exception &) {
                m_dm.trDefault.rollbackQuietly();
                res.outcome = Outcome::Failed;
                res.message = QStringLiteral("Fejl i udlæsning. Det vides ikke, om posterne blev markeret som "
                                             "eksporteret; filerne er bevaret: ")
                              + res.txtPath + QStringLiteral(", ") + res.ccPath + QStringLiteral("\r\n")
                              + e.message();
                return res;
            }
            if (!marked)
                throw;
        }
        res.outcome = Outcome::Exported;
        res.message = DoneMessage();
        return res;
    } catch (const KError &e) {
        failed(e.message());
    } catch (const std::exception &e) {
        failed(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failed(QStringLiteral("Ukendt fejl"));
    }
    return res;
}
