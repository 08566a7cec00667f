#pragma once
// One command to the Point driver and the bounded wait for its answer, on the UI thread:
// window events keep being handled between reads; a change of KOMM2.P wakes the wait at once,
// and pollMs is only the longest gap between reads.
//
//   PointChannel ch(files);
//   ch.sendCommand("TRap.p");                  // 20 x 0xA5 at 23, then the name at 3
//   PointWait w; w.timeoutMs = 30000; w.keepAlive = true; w.cancel = &cancelFlag;
//   PointWaitEnd end = ch.waitDecoded(w, &answer);
#include "pointfiles.h"

#include <functional>

struct PointWait {
    int timeoutMs = 30000;
    int pollMs = 250;
    const bool *cancel = nullptr;
    // Answer the driver's keep-alive at offset 44 ("1" -> "0"); each one restarts the time-out.
    bool keepAlive = false;
    std::function<void()> onKeepAlive;
};

enum class PointWaitEnd { Answered, TimedOut, Cancelled };

class PointChannel {
public:
    explicit PointChannel(PointFiles &files) : m_files(files) {}

    // Clears the answer field, then writes the command name (the driver's trigger) last.
    bool clearAnswer();
    bool sendCommand(const QByteArray &name);
    // Offset 44 is "1": answer "0" and report true.
    bool TerminalLever();

    // Waits until the answer field holds anything but fill bytes; *answer gets its decoded value.
    PointWaitEnd waitPresent(const PointWait &w, int *answer);
    // Waits until the decoded answer is 0..65 or 2147483647; *answer is the last decoded value.
    PointWaitEnd waitDecoded(const PointWait &w, int *answer);

    PointFiles &files() { return m_files; }

private:
    PointWaitEnd wait(const PointWait &w, const std::function<bool()> &done);
    PointFiles &m_files;
};
