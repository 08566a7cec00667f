#pragma once
#include <QObject>
class QWidget;

// The field that has the focus turns yellow and returns to its colour when left.
// Installed once per window; covers the window's input widgets.
class FocusHighlighter : public QObject {
    Q_OBJECT
public:
    static void install(QWidget *window);
    // Enter in w moves the focus to the next field.
    static void enterMovesOn(QWidget *w);
    // Either Enter key on a focused push button of the window presses that button. For windows
    // whose buttons are not auto-default (so that Enter in a field presses nothing).
    static void enterPressesButtons(QWidget *window);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    explicit FocusHighlighter(QObject *parent) : QObject(parent) {}
};
