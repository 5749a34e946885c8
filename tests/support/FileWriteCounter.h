#pragma once

// Counts how often a file is written, by inotify on its folder: each close
// after writing in place, each rename onto its name (an atomic replace) and
// each creation (a new file linked in whole).

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace qv::test {

class FileWriteCounter {
public:
    explicit FileWriteCounter(const QString& path)
        : m_name(QFile::encodeName(QFileInfo(path).fileName())),
          m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0) << "inotify";
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        EXPECT_GE(inotify_add_watch(m_fd, folder.constData(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
    }
    ~FileWriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWriteCounter(const FileWriteCounter&) = delete;
    FileWriteCounter& operator=(const FileWriteCounter&) = delete;

    // The writes since the counter was made.
    int Count()
    {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return m_count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    QByteArray m_name;
    int m_fd;
    int m_count = 0;
};

} // namespace qv::test
