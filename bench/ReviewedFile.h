#pragma once

// What the review benchmarks share: a capture file written as the program
// writes its records, and its lines loaded into the data display by the bulk
// loader, as a review does.

#include "ui/DataDisplay.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qv::bench {

// Widgets draw offscreen unless QT_QPA_PLATFORM says otherwise; call before
// the QApplication is made.
inline void DefaultToOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The file size given as the first argument in megabytes (50 when none), in
// bytes.
inline qint64 FileBytesArgument(int argc, char** argv)
{
    const qint64 megabytes = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 50;
    return megabytes * 1024 * 1024;
}

// Capture records of about bytes in all: CR LF, time stamp, direction, 60
// characters of data (never a blank, so a text with one is found only where
// it is put on purpose), then extraLines as they are. Returns the number of
// generated records.
inline qint64 WriteCaptureFile(const QString& path, qint64 bytes, const QByteArray& extraLines = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray block;
    qint64 lines = 0;
    while (file.size() + block.size() < bytes) {
        block += "\r\n12/12/26 17:42:29.";
        block += QByteArray::number(100 + lines % 900);
        block += lines % 2 ? " DCE: Rx -> " : " DTE: Rx -> ";
        for (int i = 0; i < 60; ++i)
            block += char('!' + (lines + i) % 90);
        block += "<CR>";
        ++lines;
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block + extraLines);
    return lines;
}

// Loads the file at path into display with LoadLines and waits for the end.
inline void LoadIntoDisplay(TDataDisplay& display, const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    QEventLoop loop;
    display.LoadLines(std::move(file), [&loop](bool ok, const QString& error) {
        if (!ok)
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
        loop.quit();
    });
    loop.exec();
}

} // namespace qv::bench
