#pragma once

#include "device/ZvCommands.h"
#include "streams/IpStream.h"
#include "tests/support/TestEnv.h"
#include "tools/instrument-sim/Simulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// The simulated instrument on this binary's own loopback address, with a
// measurement folder the test fills, and a socket stream to it.
class SimLinkTest : public ::testing::Test
{
protected:
    static constexpr const char *Address = "127.0.0.27";
    static QString DevicePath(const QString &name)
    {
        return QStringLiteral("\\SD Card\\0D020100\\measurements\\") + name;
    }

    void SetUp() override
    {
        root = KvTest::NewTempFolder(QStringLiteral("sim"));
        config.root = root;
        sim = std::make_unique<InstrumentSim::Simulator>(config);
        ASSERT_TRUE(sim->Start(QLatin1String(Address), 0)) << sim->ErrorString().toStdString();
    }

    void TearDown() override { sim->Stop(); }

    // Scales the protocol time-outs until the next call or the end of the
    // test.
    void ScaleTimeouts(double factor)
    {
        // Undone first, or the new one would put this one back when it goes.
        timeoutScale.reset();
        timeoutScale.emplace(Device::CZvCommands::ScaleTimeoutsForTesting(factor));
    }

    QString StreamName() const { return QStringLiteral("IP:%1:%2").arg(QLatin1String(Address)).arg(sim->Port()); }

    std::unique_ptr<StreamIO::CIpStream> OpenLink() const
    {
        return std::make_unique<StreamIO::CIpStream>(StreamName(), StreamIO::OpenRead | StreamIO::OpenWrite);
    }

    // A file in the instrument's measurement folder; the simulator reads
    // its tree again.
    void PutFile(const QString &name, const QByteArray &content)
    {
        QFile file(QDir(root).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
        file.close();
        sim->ReloadTree();
    }

    void Configure(const std::function<void(InstrumentSim::Config &)> &change)
    {
        change(config);
        sim->SetConfig(config);
    }

    QString root;
    InstrumentSim::Config config;
    std::unique_ptr<InstrumentSim::Simulator> sim;
    std::optional<CScopedRestore> timeoutScale;
};

// Bytes that do not repeat within a few megabytes.
inline QByteArray PatternBytes(qsizetype size, std::uint32_t seed = 1)
{
    QByteArray out(size, Qt::Uninitialized);
    std::uint32_t x = seed;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = char(x >> 24);
    }
    return out;
}
