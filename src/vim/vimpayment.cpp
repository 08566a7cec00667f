#include "vimpayment.h"

#include "clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
const QString kFolder = QStringLiteral("Kolvani kortbetalinger");

QString firstLineOf(const QString &t)
{
    QString l = t.section(QLatin1Char('\n'), 0, 0);
    if (l.endsWith(QLatin1Char('\r')))
        l.chop(1);
    return l.trimmed();
}
} // namespace

QString VimPaymentEngine::folder() const { return m_io.DDB_Folder + kFolder; }

QString VimPaymentEngine::path(int receipt) const
{
    return folder() + QStringLiteral("/bon-") + QString::number(receipt) + QStringLiteral(".json");
}

bool VimPaymentEngine::write(const VimPending &p, QString *error) const
{
    if (!m_io.configured()) {
        if (error)
            *error = QStringLiteral("ingen kommunikationsmappe");
        return false;
    }
    QDir().mkpath(folder());
    const QJsonObject o{{"receipt", p.receipt},
                        {"amount", p.trAmount.kroner()},
                        {"command", p.word},
                        {"amountSent", p.amountSent},
                        {"state", p.state == VimPending::Approved ? "approved" : "sent"},
                        {"sentAt", p.sentAt},
                        {"cardName", p.cardName},
                        {"cardNumber", vimcard::maskNumber(p.cardNumber)},
                        {"cardType", p.cardType}};
    QSaveFile f(path(p.receipt));
    f.setDirectWriteFallback(false);
    const QByteArray bytes = QJsonDocument(o).toJson();
    // commit() syncs the file before it replaces the old one.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

QList<VimPending> VimPaymentEngine::pending() const
{
    QList<VimPending> out;
    if (!m_io.configured())
        return out;
    const QDir d(folder());
    for (const QString &n : d.entryList({QStringLiteral("bon-*.json")}, QDir::Files, QDir::Name)) {
        QFile f(d.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        VimPending p;
        p.receipt = o.value("receipt").toInt();
        if (p.receipt <= 0)
            continue;
        p.trAmount = Money::fromKroner(o.value("amount").toDouble()).value_or(Money());
        p.word = o.value("command").toString();
        p.amountSent = o.value("amountSent").toString();
        p.state = o.value("state").toString() == QLatin1String("approved") ? VimPending::Approved : VimPending::Sent;
        p.sentAt = o.value("sentAt").toString();
        p.cardName = o.value("cardName").toString();
        p.cardNumber = o.value("cardNumber").toString();
        p.cardType = o.value("cardType").toString();
        out << p;
    }
    return out;
}

std::optional<VimPending> VimPaymentEngine::pendingFor(int receipt) const
{
    for (const VimPending &p : pending())
        if (p.receipt == receipt)
            return p;
    return std::nullopt;
}

bool VimPaymentEngine::anyUnanswered() const
{
    for (const VimPending &p : pending())
        if (p.state == VimPending::Sent)
            return true;
    return false;
}

bool VimPaymentEngine::begin(const VimPending &in, QString *error)
{
    VimPending p = in;
    p.state = VimPending::Sent;
    p.sentAt = Clock::now().toString(Qt::ISODate);
    return write(p, error);
}

VimJudgement VimPaymentEngine::judge(const QString &text, int sentReceipt) const
{
    VimJudgement j;
    j.answer = parsePaymentAnswer(text);
    const QList<VimPending> all = pending();
    if (sentReceipt <= 0) {
        // After a restart: the one payment still unanswered is the one the answer belongs to.
        int unanswered = 0;
        for (const VimPending &p : all)
            if (p.state == VimPending::Sent) {
                ++unanswered;
                sentReceipt = p.receipt;
            }
        if (unanswered != 1)
            sentReceipt = 0;
    }
    auto find = [&](int receipt) -> const VimPending * {
        for (const VimPending &p : all)
            if (p.receipt == receipt)
                return &p;
        return nullptr;
    };
    switch (j.answer.kind) {
    case VimPaymentAnswer::Empty:
    case VimPaymentAnswer::Unreadable:
        j.receipt = sentReceipt;
        return j; // unknown
    case VimPaymentAnswer::NotApproved:
        // A decline names no receipt: it answers the payment that was sent last.
        j.receipt = sentReceipt;
        j.verdict = find(sentReceipt) ? VimVerdict::Declined : VimVerdict::Unknown;
        return j;
    case VimPaymentAnswer::Approved:
        break;
    }
    if (const VimPending *p = find(sentReceipt)) {
        j.match = matchApproval(j.answer, p->amountSent, p->receipt);
        if (j.match == VimMatch::Matches) {
            j.receipt = p->receipt;
            j.verdict = VimVerdict::Approved;
            return j;
        }
    }
    // A late approval of an earlier payment still in doubt.
    for (const VimPending &p : all)
        if (p.state == VimPending::Sent && matchApproval(j.answer, p.amountSent, p.receipt) == VimMatch::Matches) {
            j.match = VimMatch::Matches;
            j.receipt = p.receipt;
            j.verdict = VimVerdict::Approved;
            return j;
        }
    if (j.match == VimMatch::Matches)
        j.match = VimMatch::OtherPayment;
    j.receipt = sentReceipt;
    return j; // an approval the till cannot place: the card may have been charged
}

bool VimPaymentEngine::apply(const VimJudgement &j, QString *error)
{
    if (j.verdict == VimVerdict::Declined) {
        forget(j.receipt);
        return true;
    }
    if (j.verdict != VimVerdict::Approved)
        return true;
    std::optional<VimPending> p = pendingFor(j.receipt);
    if (!p)
        return false;
    p->state = VimPending::Approved;
    p->cardName = j.answer.KORTNAVN;
    p->cardNumber = vimcard::maskNumber(j.answer.KORTNUMMER);
    p->cardType = j.answer.BETTYPE;
    return write(*p, error);
}

bool VimPaymentEngine::markApproved(int receipt, const QString &cardName, QString *error)
{
    std::optional<VimPending> p = pendingFor(receipt);
    if (!p)
        return false;
    p->state = VimPending::Approved;
    p->cardName = cardName;
    return write(*p, error);
}

void VimPaymentEngine::forget(int receipt)
{
    if (m_io.configured())
        QFile::remove(path(receipt));
}

bool VimPaymentEngine::isFinalAnswer(const VimResults &r)
{
    if (!r.hasStatus)
        return false;
    static const QStringList finals = {"TRANSAKTION_AFVIST", "TRANSAKTION_FEJL", "TRANSAKTION_OK",
                                       QStringLiteral("TRANSAKTION_GENNEMFØRT")};
    const QString first = firstLineOf(r.status);
    if (finals.contains(first))
        return true;
    if (first == QLatin1String("TRANSAKTION_BAXIPRINT") || first == QLatin1String("TRANSAKTION_INPUT"))
        return false;
    return VimJson(answerText(r)).has(QStringLiteral("TRANSAKTION"));
}

QString VimPaymentEngine::answerText(const VimResults &r) { return r.hasMS ? r.ms : r.status; }
