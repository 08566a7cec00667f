#pragma once
#include <functional>

// SIGTERM and SIGINT end the till the way "&Afslut" does. The signals are blocked in every
// thread and taken by one waiting thread: delivered to a database engine thread they would
// end it and leave the engine unable to close the database.
// Call blockTerminationSignals() first thing in main(), before any thread starts.
void blockTerminationSignals();
// Starts taking the signals. A signal runs the target set by setTerminationTarget on the
// user-interface thread, in whatever event loop runs there (a modal dialog's too); with no
// target the process ends at once. A till that has not ended a few seconds after the signal
// (a user-interface thread that no longer runs, as after its display went away) is ended
// by the waiting thread.
void installTerminationHandler();
// What a signal runs; empty: end the process.
void setTerminationTarget(std::function<void()> target);
