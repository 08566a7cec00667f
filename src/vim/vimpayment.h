#pragma once
// The state of the VIM card payments: approved, declined, or not known yet. A payment whose
// outcome is not known is kept in a file of the communication folder, written before its
// command is sent, so that it outlives the till; it is settled from the program's own final
// answer before anything else is sent or archived, and before the receipt takes another
// payment. No widgets.
#include "vimanswers.h"
#include "vimexchange.h"

#include <QList>
#include <QString>
#include <optional>

struct VimPending {
    enum State { Sent, Approved };
    int receipt = 0;
    Money trAmount;            // negative: a refund
    QString word;              // "CMD_BETAL" or "CMD_UDBETAL"
    QString amountSent;        // the amount field of the command line
    State state = Sent;
    QString sentAt;            // ISO date and time
    // When approved: what the sale screen books (the card number masked).
    QString cardName, cardNumber, cardType;
};

// An amount without its sign: refunds are told and compared as positive amounts.
inline Money magnitude(Money m) { return m < Money() ? -m : m; }

enum class VimVerdict { Approved, Declined, Unknown };

struct VimJudgement {
    VimVerdict verdict = VimVerdict::Unknown;
    VimPaymentAnswer answer;
    VimMatch match = VimMatch::Matches;
    int receipt = 0;           // the pending payment the answer settles (0: none)
};

class VimPaymentEngine {
public:
    explicit VimPaymentEngine(const VimExchange &io) : m_io(io) {}

    QString folder() const;    // where the pending payments are kept
    QList<VimPending> pending() const;
    std::optional<VimPending> pendingFor(int receipt) const;
    bool anyUnanswered() const;

    // Recorded before the command goes out; false (with why) when it cannot be kept, and then
    // nothing may be sent.
    bool begin(const VimPending &p, QString *error = nullptr);
    // The final answer text of the program judged against the pending payments: an approval
    // belongs to the payment whose receipt and amount it names; a decline to the one sent.
    VimJudgement judge(const QString &answerText, int sentReceipt) const;
    // Applies a judgement: an approval is kept (until booked), a decline removes the payment,
    // an unknown leaves it as it is.
    bool apply(const VimJudgement &j, QString *error = nullptr);
    // The clerk's own finding from the terminal, for a payment the program never answered.
    bool markApproved(int receipt, const QString &cardName, QString *error = nullptr);
    void forget(int receipt);  // declined, or booked on its receipt

    // The final answer lying in "Til_POS", if the status file holds one: TransStatus.txt's
    // first line is a final keyword, or the answer text is a JSON object.
    static bool isFinalAnswer(const VimResults &r);
    static QString answerText(const VimResults &r);

private:
    QString path(int receipt) const;
    bool write(const VimPending &p, QString *error) const;
    const VimExchange &m_io;
};
