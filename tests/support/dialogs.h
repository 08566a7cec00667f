#pragma once
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <QElapsedTimer>
#include <functional>

// Answers modal dialogs from a timer. Arm before the action that opens the dialog.
// The handler runs once on the next modal widget that appears; when the test has failed
// by then, the dialog is rejected so that exec() returns.
class ModalHandler {
public:
    using Fn = std::function<void(QWidget *)>;
    void arm(Fn fn, int timeoutMs = 10000);
    // Handlers for several dialogs in a row.
    void armSequence(QList<Fn> fns, int timeoutMs = 10000);
    bool done() const { return m_pending.isEmpty(); }
    QStringList seenTexts; // text of each message box handled
    ~ModalHandler();
private:
    void poll();
    QList<Fn> m_pending;
    QPointer<QWidget> m_last; // cleared when it is destroyed: a new dialog may reuse its address
    int m_lastShows = 0; // a reused dialog shown again counts as a new dialog
    class QTimer *m_timer = nullptr;
    int m_left = 0;
};

// Text of a message box (or the label text of a dialog).
QString dialogText(QWidget *w);
// Clicks the button whose text (without "&") is `text`; false when none.
bool clickButton(QWidget *w, const QString &text);

// Closes the modal windows a test leaves open, so that a fault ends as a failure within a bound
// instead of a nested exec() waiting for ever: a window `known` does not take, once it has been
// open `graceMs`, and any window still open `deadlineMs` after the guard was made (without
// `known`, every window is taken). Each window closed fails the test with its text.
class ModalGuard {
public:
    using Known = std::function<bool(QWidget *)>;
    explicit ModalGuard(int deadlineMs, Known known = {}, int graceMs = 2000);
    ~ModalGuard();
    QStringList closed; // "name \"title\": text" of each window closed
private:
    void poll();
    Known m_known;
    int m_deadlineMs, m_graceMs;
    QElapsedTimer m_made, m_openFor;
    QPointer<QWidget> m_current;
    class QTimer *m_timer = nullptr;
};
