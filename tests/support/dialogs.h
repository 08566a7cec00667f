#pragma once
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>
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
