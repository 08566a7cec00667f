#pragma once
// The clerk and store-row operations the start-up and the main window call.
#include <QString>
class QWidget;
struct AppContext;

// Opens the clerk editor modally; true when a clerk was saved.
// Start-up: (0, 0, "", ""); "&Opret Ekspedient": (0, 1, "", ""); "&Ret Ekspedient": (ID, 1, NUMMER, NAVN).
bool EditClerk(AppContext &ctx, QWidget *parent, int editID, int fromWhere, const QString &nummer,
               const QString &navn);

// Opens the department editor modally; true when the row was saved.
// Start-up: (0, 0) inserts the row; "&Afdeling": (1, 0) edits the existing row.
bool EditDepartment(AppContext &ctx, QWidget *parent, int editID, int fromWhere);

enum class DeleteClerkResult {
    NotDeleted, // declined
    Deleted,
    Failed      // the message was shown; the main window closes, which ends the program
};
// "&Slet Ekspedient": asks "Sletning af ekspedient" and deletes the clerk with that ID.
DeleteClerkResult DeleteClerk(AppContext &ctx, QWidget *parent, int id, const QString &navn);
