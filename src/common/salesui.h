#pragma once
// Small helpers the sales and payment windows share.
#include <QString>
#include <functional>

class QWidget;

namespace salesui {
// A plain message box with the application's title.
void VisBesked(QWidget *parent, const QString &text);
// The yes/no question of the message box: true for "&Godkend".
bool Bekraeft(QWidget *parent, const QString &caption, const QString &text);
// Runs fn; a database or program error is shown with its own text. True when fn finished.
bool VisFejl(QWidget *parent, const std::function<void()> &fn);
}
