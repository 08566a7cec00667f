#include "focushighlight.h"
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

namespace {
const char *kOrigPalette = "_kolvaniOrigPaletteSet";
const char *kEnterMoves = "_kolvaniEnterMoves";
const char *kEnterPresses = "_kolvaniEnterPresses";

bool isInput(QObject *o)
{
    return qobject_cast<QLineEdit *>(o) || qobject_cast<QPlainTextEdit *>(o) || qobject_cast<QTextEdit *>(o)
        || qobject_cast<QAbstractSpinBox *>(o) || qobject_cast<QComboBox *>(o)
        || qobject_cast<QAbstractItemView *>(o);
}

FocusHighlighter *filterFor(QWidget *w)
{
    auto *f = w->window()->findChild<FocusHighlighter *>(QString(), Qt::FindDirectChildrenOnly);
    return f;
}
}

void FocusHighlighter::install(QWidget *window)
{
    auto *f = filterFor(window);
    if (!f)
        f = new FocusHighlighter(window);
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets)
        if (isInput(w)) {
            w->removeEventFilter(f);
            w->installEventFilter(f);
        }
}

void FocusHighlighter::enterMovesOn(QWidget *w)
{
    w->setProperty(kEnterMoves, true);
    auto *f = filterFor(w);
    if (!f)
        f = new FocusHighlighter(w->window());
    w->removeEventFilter(f);
    w->installEventFilter(f);
}

void FocusHighlighter::enterPressesButtons(QWidget *window)
{
    auto *f = filterFor(window);
    if (!f)
        f = new FocusHighlighter(window);
    const auto buttons = window->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        b->setProperty(kEnterPresses, true);
        b->removeEventFilter(f);
        b->installEventFilter(f);
    }
}

bool FocusHighlighter::eventFilter(QObject *o, QEvent *e)
{
    // Every event of every watched widget passes here: the cheap test first.
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut)
        return false;
    auto *w = qobject_cast<QWidget *>(o);
    if (!w)
        return false;
    if (w->property(kEnterPresses).toBool()) {
        // Without this a button that is not auto-default ignores Enter, or the dialog's default
        // button takes it: Enter on "Afbryd" would press "Godkend".
        if (type != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(e);
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (w->isEnabled())
            static_cast<QPushButton *>(w)->click();
        return true;
    }
    QWidget *target = w;
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        target = view->viewport();
    switch (e->type()) {
    case QEvent::FocusIn: {
        QPalette p = target->palette();
        p.setColor(QPalette::Base, Qt::yellow);
        if (target != w)
            p.setColor(QPalette::Window, Qt::yellow);
        target->setProperty(kOrigPalette, true);
        target->setPalette(p);
        if (target != w) target->setAutoFillBackground(true);
        break;
    }
    case QEvent::FocusOut:
        if (target->property(kOrigPalette).toBool()) {
            target->setPalette(QPalette());
            target->setProperty(kOrigPalette, false);
        }
        break;
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(e);
        // The keypad's Enter comes with KeypadModifier; scanners and keypads send it.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && w->property(kEnterMoves).toBool()
            && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            for (QWidget *n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
                // A spin box's own line edit is part of it, not the next field.
                if (n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus) && n->window() == w->window()
                    && !w->isAncestorOf(n)) {
                    n->setFocus(Qt::TabFocusReason);
                    break;
                }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
