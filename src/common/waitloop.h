#pragma once
#include <functional>

// Waits on the UI thread while window events keep being handled.
struct WaitOptions {
    int pollMs = 100;
    int timeoutMs = -1;           // -1: no time-out
    const bool *cancel = nullptr; // set to true elsewhere to stop waiting
};
enum class WaitResult { Done, TimedOut, Cancelled };

WaitResult waitUntil(const std::function<bool()> &done, const WaitOptions &opt = {});
// Handles window events for ms milliseconds.
void pumpFor(int ms);
