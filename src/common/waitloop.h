#pragma once
#include <QStringList>
#include <functional>

// Waits on the UI thread while window events keep being handled.
struct WaitOptions {
    int pollMs = 100;
    int timeoutMs = -1;           // -1: no time-out
    const bool *cancel = nullptr; // set to true elsewhere to stop waiting
    // Files whose change (written, created, removed, renamed) ends a pause at once; pollMs then
    // stays only the longest gap between looks. A watched file may not exist yet: its folder
    // is watched for it.
    QStringList watch;
};
enum class WaitResult { Done, TimedOut, Cancelled };

// A watch kept across many waits on the same files: a change between two of them is not lost
// (the next look or pause sees it), and no wait pays for making a watch of its own.
class FileWatch {
public:
    explicit FileWatch(const QStringList &files);
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;
    class Impl;
    Impl &impl() { return *m_impl; }

private:
    Impl *m_impl;
};

WaitResult waitUntil(const std::function<bool()> &done, const WaitOptions &opt = {});
// The same, woken by the changes of a kept watch (opt.watch is not looked at).
WaitResult waitUntil(const std::function<bool()> &done, const WaitOptions &opt, FileWatch &watch);
// Handles window events for ms milliseconds.
void pumpFor(int ms);
// Handles window events for at most ms milliseconds, returning early when one of the files
// changes (see WaitOptions::watch).
void pumpFor(int ms, const QStringList &watch);
void pumpFor(int ms, FileWatch &watch);
