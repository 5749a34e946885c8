#pragma once

// A virtual side: a pseudo-terminal pair we create. The port works on the
// master; the slave is published at a path the user chose, as a symbolic
// link, for another program to open as its serial port. The link's folder is
// made when missing; the link goes at close. A file at the path that is not
// a stale link of ours (one into /dev/pts whose terminal is gone) is never
// replaced: the open fails.
//
// We hold the slave open ourselves, so the program may close and reopen it
// while monitoring runs: its close is no hang-up on the master. The line
// settings the program makes on the slave can be read through the master
// (termios requests on a pty master reach its slave).

#include "engine/PortBackend.h"

namespace qv {

class PtyBackend : public PortBackend {
public:
    explicit PtyBackend(QString linkPath) : m_linkPath(std::move(linkPath)) {}
    ~PtyBackend() override;

    int open(const QString& displayName) override;
    void close() override;
    bool farEndSetsLine() const override { return true; }

    // The slave device the link points to ("/dev/pts/7"); empty while closed.
    QString slavePath() const { return m_slavePath; }

private:
    void publish(const QString& displayName);

    QString m_linkPath;
    QString m_slavePath;
    int m_master = -1;
    int m_slave = -1;
    bool m_published = false;
};

} // namespace qv
