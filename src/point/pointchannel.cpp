#include "pointchannel.h"
#include "waitloop.h"

#include <QElapsedTimer>

bool PointChannel::clearAnswer()
{
    return m_files.WriteKommPFil(QByteArray(Komm::AnswerLen, Komm::Fill), Komm::AnswerLen, Komm::AnswerCode);
}

bool PointChannel::sendCommand(const QByteArray &name)
{
    if (!clearAnswer())
        return false;
    return m_files.WriteKommPFil(name, Komm::CommandLen, Komm::Command, ' ');
}

bool PointChannel::TerminalLever()
{
    if (m_files.LaesKommPFil(Komm::KeepAlive, 1) != "1")
        return false;
    m_files.WriteKommPFil("0", 1, Komm::KeepAlive);
    return true;
}

PointWaitEnd PointChannel::wait(const PointWait &w, const std::function<bool()> &done)
{
    // The driver's write to KOMM2.P wakes the wait at once; pollMs is only the longest gap.
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    WaitOptions o;
    o.pollMs = w.pollMs;
    o.cancel = w.cancel;
    for (;;) {
        o.timeoutMs = int(qMax<qint64>(0, w.timeoutMs - clock.elapsed()));
        const WaitResult r = waitUntil(
            [&] {
                if (w.keepAlive && TerminalLever()) {
                    clock.restart();
                    if (w.onKeepAlive)
                        w.onKeepAlive();
                    return true; // the time-out starts again
                }
                answered = done();
                return answered;
            },
            o, m_files.watch());
        if (answered)
            return PointWaitEnd::Answered;
        if (r == WaitResult::Cancelled)
            return PointWaitEnd::Cancelled;
        if (r == WaitResult::TimedOut)
            return PointWaitEnd::TimedOut;
    }
}

PointWaitEnd PointChannel::waitPresent(const PointWait &w, int *answer)
{
    return wait(w, [&] {
        const QByteArray f = m_files.LaesKommPFil(Komm::AnswerCode, Komm::AnswerLen);
        if (!PointFiles::answerPresent(f))
            return false;
        *answer = PointFiles::decodeAnswer(f);
        // A failed read is no answer yet (its 0xEE bytes would otherwise count as one).
        return f != QByteArray(20, '\xEE');
    });
}

PointWaitEnd PointChannel::waitDecoded(const PointWait &w, int *answer)
{
    *answer = Answer::None;
    return wait(w, [&] {
        *answer = m_files.SvarAnkommet2();
        return *answer != Answer::None;
    });
}
