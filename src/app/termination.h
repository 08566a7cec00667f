#pragma once
#include <functional>

// SIGTERM and SIGINT end the till the way "&Afslut" does. The signals are blocked in every
// thread and taken by one waiting thread: delivered to a database engine thread they would
// end it and leave the engine unable to close the database.
// Call blockTerminationSignals() first thing in main(), before any thread starts.
void blockTerminationSignals();
void installTerminationHandler(std::function<void()> onTerminate);
