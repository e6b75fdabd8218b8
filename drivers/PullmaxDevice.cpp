/*
 * Drives the type-9 pull-off tester on the classic text driver and checks its stored calibrations
 * after an update with raw three-byte requests. CheckAfterUpdate waits, identifies the instrument,
 * and from application 1.6.0 asks whether calibrations exist, then whether the factory and
 * last-used sets are valid. It has the instrument rewrite each invalid set and gathers the
 * failures into one message box.
 */
#include "drivers/PullmaxDevice.h"

#include "device/Clock.h"
#include "device/DeviceThread.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"
#include "streams/Version.h"

namespace Device {

namespace {

// Third byte of a request after 0xC4 0xC1: the queries are answered 'y' when the set is valid, and
// the rewrites 'g' when done.
enum : std::uint8_t {
    QueryCalibrations = 0xE3,
    QueryFactory = 0xE1,
    QueryLastUsed = 0xE2,
    RewriteFactory = 0xD1,
    RewriteLastUsed = 0xD2,
};

constexpr int RewriteTries = 10;

} // namespace

CPullmaxDevice::CPullmaxDevice()
    : CClassicTextDevice(DevPullmax, SelectingLoader(QStringLiteral("PL00-000-0000"), LoaderQuery::ModeGNoPurge, 5, 50))
{
}

QString CPullmaxDevice::GetTypeName()
{
    return GetDeviceTypeName(DevPullmax);
}

bool CPullmaxDevice::CalibrationExchange(std::uint8_t code, char expected)
{
    if (!m_stream) {
        return false;
    }
    try {
        m_stream->PurgeInput();
        const std::uint8_t request[3] = {0xC4, 0xC1, code};
        if (m_stream->Write(request, sizeof request) != sizeof request) {
            return false;
        }
        // The instrument gets 100 ms to answer before the single one-byte read.
        Clock::Sleep(100);
        char answer = 0;
        if (m_stream->Read(&answer, 1) == 1 && answer == expected) {
            return true;
        }
    } catch (const FileException &) {
    }
    // Failed exchanges pause another 100 ms, so each failed attempt in Rewrite takes at least 200
    // ms.
    Clock::Sleep(100);
    return false;
}

bool CPullmaxDevice::Rewrite(std::uint8_t command)
{
    for (int i = 0; i < RewriteTries; ++i) {
        if (CalibrationExchange(command, 'g')) {
            return true;
        }
    }
    return false;
}

bool CPullmaxDevice::CheckAfterUpdate()
{
    // Gives the instrument 2 s after the update before it is identified; an aborted device thread
    // ends the check with false.
    Clock::Sleep(2000);
    if (IsDeviceThreadAborted(0)) {
        return false;
    }
    TDeviceIdent ident;
    if (!Identify(ident)) {
        ShowMessageBox(LoadResString(IdsCalibrationUnverified), {}, MB_OK | MB_ICONERROR);
        return false;
    }
    // Older applications keep no calibrations to check.
    if (CVersion(ident.appVersion).Value() < CVersion(QStringLiteral("1.6.0")).Value() ||
        !CalibrationExchange(QueryCalibrations, 'y')) {
        return true;
    }
    const bool factoryValid = CalibrationExchange(QueryFactory, 'y');
    const bool lastUsedValid = CalibrationExchange(QueryLastUsed, 'y');
    // Each failed rewrite adds its own text, so one message can name both sets.
    QString errors;
    if (!factoryValid && !Rewrite(RewriteFactory)) {
        errors += LoadResString(IdsFactoryFailed);
    }
    if (!lastUsedValid && !Rewrite(RewriteLastUsed)) {
        errors += LoadResString(IdsLastUsedFailed);
    }
    if (!errors.isEmpty()) {
        ShowMessageBox(LoadResString(IdsErrors) + errors + LoadResString(IdsRetryAdvice), {}, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace Device
