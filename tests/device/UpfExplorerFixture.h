#pragma once

#include "ConnectionFixture.h"

#include "device/ZvDevice.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The browser against the simulated instrument, connected through the
// device connection as the download command leaves it.
class UpfExplorerOnInstrument : public ConnectionTest
{
protected:
    void ConnectTo(const QString &address, const QStringList &files)
    {
        const QString root = KvTest::NewTempFolder(QStringLiteral("card"));
        for (const QString &file : files) {
            const QString path = QDir(root).filePath(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("Krd6");
        }
        InstrumentSim::Config config;
        config.root = root;
        UseInstrumentAt(address, config);
        ASSERT_TRUE(DeviceConnection.Connect(false));
        Device::CZvDevice *device = DeviceConnection.GetDevice();
        // The download lists in the instrument's text mode and stays in it
        // while the browser shows the listing.
        device->SetUtf8Mode(DeviceConnection.IsNewFirmware());
        ASSERT_TRUE(device->ListDirectory(0, listing));
        sim->ClearLog();
    }

    // The commands a delete run sent, in order.
    QStringList DeleteLog() const
    {
        QStringList names;
        for (const auto &entry : sim->CommandLog()) {
            if (entry.command == QLatin1String("DELF")) {
                names << QStringLiteral("DELF ") + QString::fromUtf8(entry.bytes)
                                                       .section(u'"', 1, 1)
                                                       .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            } else if (entry.command != QLatin1String("DLE")) {
                names << entry.command;
            }
        }
        return names;
    }

    QString listing;
};
