#pragma once

#include "DriverLink.h"

#include <QList>

// A classic driver over the pty, built by the factory after the classic
// drivers were registered.
class ClassicLink : public DriverLink
{
protected:
    void SetUp() override
    {
        Device::RegisterClassicDrivers();
        DriverLink::SetUp();
    }

    // The peer's log as text, for comparing whole exchanges.
    QList<QByteArray> Sent() const { return peer.Log(); }
};
