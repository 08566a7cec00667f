#pragma once
// The options a maintainer asks of the till without starting it. They are answered before any
// window exists, so they work without a display.
#include <QStringList>
#include <optional>

namespace CommandLine {

QString HelpText(const QString &programName);
QString VersionText(const QString &programName);
// The text to print for --help/-h or --version/-v anywhere on the command line; nothing when
// the till is to start (every other argument is the till's own: the first is the folder).
std::optional<QString> InfoRequested(const QStringList &argumentsWithoutProgram, const QString &programName);

}
