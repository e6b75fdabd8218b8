#pragma once

#include <QString>

namespace Device {

class CZvDevice;

// How the device worker and the drivers' update steps report back. All four
// operations are called on the worker thread; receivers marshal to their own.
class CCallback
{
public:
    virtual ~CCallback() = default;

    // A search identified an instrument; the receiver takes the driver, which
    // is attached to its open stream. Null: the search has ended.
    virtual void OnDeviceFound(CZvDevice *device) = 0;
    // A status text for display; the receiver copies it.
    virtual void OnMessage(const QString &text) = 0;
    // An update job ended: code 0 and an empty text on success, otherwise an
    // NError_code and its message.
    virtual void OnFinished(const QString &text, int code) = 0;
    // percent 0..100; stage 1 main progress, 2 finer progress inside a
    // transfer; durationMs over which the receiver may advance the display by
    // itself, 0 for none.
    virtual void OnProgress(int percent, int stage, int durationMs) = 0;

    // Set while every update step should end with OnProgress(100, 1, 0) and
    // the update job reports no per-block progress of its own.
    bool m_stepProgress = false;
};

} // namespace Device
