#pragma once
#include <QDateTime>
#include <functional>

// The one place the logic asks for the time, so tests can set it.
namespace Clock {
QDateTime now();
void setSource(std::function<QDateTime()> source); // empty resets to the system clock
}
