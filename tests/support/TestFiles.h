#pragma once

// Reading and writing whole files in tests, and the fixtures under
// tests/fixtures.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace qv::test {

// The bytes of the file at path; "<missing>" when it cannot be read, so that
// a missing file never passes for an empty one.
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Makes the file at path hold exactly bytes; a failure fails the test.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

// A fixture's path: FixturePath("files/capture", "new.cap").
inline QString FixturePath(const QString& folder, const QString& name)
{
    return QStringLiteral(QV_FIXTURE_DIR "/") + folder + QLatin1Char('/') + name;
}

// A fixture's bytes; one that cannot be read fails the test.
inline QByteArray FixtureBytes(const QString& folder, const QString& name)
{
    QFile file(FixturePath(folder, name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing fixture " << file.fileName().toStdString();
    return file.readAll();
}

} // namespace qv::test
