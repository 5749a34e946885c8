#pragma once

// What the forwarding benchmarks share: pseudo-terminal pairs in raw mode,
// the traffic of 64-byte CR lines, a throughput measurement from one far end
// to the other, the bare relay that serves as baseline, the wait for a relay
// to come up, and the program's event loop run until the traffic is through.

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace qv::bench {

using Clock = std::chrono::steady_clock;

struct PtyPair {
    int master = -1, slave = -1;
    QString slavePath;
    PtyPair()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        slavePath = QString::fromLocal8Bit(name);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    ~PtyPair()
    {
        ::close(master);
        ::close(slave);
    }
};

inline void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            std::perror("write");
            return;
        }
    }
}

// Lines of 63 printable characters and a CR.
inline QByteArray TrafficBlock()
{
    QByteArray block;
    for (int line = 0; line < 1024; ++line) {
        for (int i = 0; i < 63; ++i)
            block.append(char('!' + (line + i) % 90));
        block.append('\r');
    }
    return block;
}

struct Figures {
    double mbPerSecond = 0;
    double relayCpuMsPerMb = 0, processCpuMsPerMb = 0;
    double medianUs = 0, p99Us = 0;
};

// CPU time, user and system, of the calling thread or the whole process.
inline double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Writes `bytes` at one far end and reads them at the other while `runUntil`
// keeps the relay going on this thread; fills in the CPU time per megabyte.
inline double MeasureThroughput(int inFar, int outFar, const std::function<void(std::atomic<bool>&)>& runUntil,
                         qint64 bytes, Figures& cpu)
{
    const QByteArray block = TrafficBlock();
    std::atomic<bool> done{false};
    std::atomic<qint64> received{0};
    const double relayCpu0 = CpuMs(RUSAGE_THREAD), processCpu0 = CpuMs(RUSAGE_SELF);
    const auto start = Clock::now();
    Clock::time_point end;
    std::thread writer([&] {
        // Exactly `bytes`: a last block written whole would overshoot, and
        // once the reader has its count the relay stops, leaving this write
        // blocked on full buffers for ever.
        for (qint64 sent = 0; sent < bytes; sent += block.size())
            WriteAll(inFar, block.constData(), size_t(std::min<qint64>(block.size(), bytes - sent)));
    });
    std::thread reader([&] {
        std::vector<char> buffer(65536);
        while (received < bytes) {
            pollfd p{outFar, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(outFar, buffer.data(), buffer.size());
            if (n > 0)
                received += n;
        }
        end = Clock::now();
        done = true;
    });
    runUntil(done);
    const double megabytes = double(bytes) / (1024.0 * 1024.0);
    cpu.relayCpuMsPerMb = (CpuMs(RUSAGE_THREAD) - relayCpu0) / megabytes;
    writer.join();
    reader.join();
    cpu.processCpuMsPerMb = (CpuMs(RUSAGE_SELF) - processCpu0) / megabytes;
    const double seconds = std::chrono::duration<double>(end - start).count();
    return megabytes / seconds;
}

// The bare relay: read one pty, write the other, nothing else.
inline void BareRelay(int from, int to, std::atomic<bool>& done)
{
    std::vector<char> buffer(32767);
    while (!done) {
        pollfd p{from, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n > 0)
            WriteAll(to, buffer.data(), size_t(n));
    }
}

// Waits until a byte written at one far end comes out at the other, then
// drains what the probes sent: the relay is up. `pump` runs the event loop
// of a relay that lives in this thread.
inline bool WaitForRelay(int inFar, int outFar, const std::function<void()>& pump = {})
{
    auto arrives = [&](int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        pollfd p{outFar, POLLIN, 0};
        do {
            if (pump)
                pump();
            if (::poll(&p, 1, pump ? 10 : ms) > 0)
                return true;
        } while (Clock::now() < until);
        return false;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        WriteAll(inFar, "\r", 1);
        if (arrives(200)) {
            char sink[256];
            while (arrives(100) && ::read(outFar, sink, sizeof sink) > 0) {
            }
            return true;
        }
    }
    return false;
}

// The program's event loop: it sleeps until a port or timer needs it. The
// tick looks at `done` as often as the bare relay's poll time-out does.
inline void RunEventLoop(std::atomic<bool>& done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    tick.start(20);
    loop.exec();
}

} // namespace qv::bench
