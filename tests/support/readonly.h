#pragma once
#include <QFileDevice>
#include <QList>
#include <QString>

// Makes files and folders read-only for as long as it lives. Root may write anything, so
// under root the paths are also marked immutable; where the file system refuses that, the
// calling thread gives up the capabilities that override file modes instead, which holds for
// this thread's own file writes (not for a database engine that needs its lock folder).
class ReadOnlyPaths {
public:
    explicit ReadOnlyPaths(const QStringList &paths);
    ~ReadOnlyPaths();
    ReadOnlyPaths(const ReadOnlyPaths &) = delete;
    ReadOnlyPaths &operator=(const ReadOnlyPaths &) = delete;
    // False when only this thread's capabilities make the paths read-only.
    bool forEveryone() const { return !m_capsDropped; }

private:
    QList<std::pair<QString, QFileDevice::Permissions>> m_saved;
    QStringList m_immutable;
    bool m_capsDropped = false;
};
