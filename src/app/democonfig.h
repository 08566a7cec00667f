#pragma once
#include <QString>

// A ready-to-run configuration folder: the configuration file, an embedded database with one
// demo clerk and the store row, and the screen printer chosen, so a new user lands on the clerk list.
namespace DemoConfig {
void Create(const QString &folder); // throws KError
}
