/*
 * Builds the type-8 instrument on the classic text driver; on destruction it writes "C0C0i" to any
 * attached stream and swallows stream errors, since an exception escaping a destructor would end
 * the program.
 */
#include "drivers/PhenolixDevice.h"

#include "platform/FileException.h"
#include "streams/IoStream.h"

namespace Device {

CPhenolixDevice::CPhenolixDevice()
    : CClassicTextDevice(DevPhenolix, SelectingLoader(QStringLiteral("PH00-000-0000"), LoaderQuery::ModeG, 50, 5))
{
}

CPhenolixDevice::~CPhenolixDevice()
{
    if (m_stream) {
        try {
            m_stream->Write("C0C0i", 5);
        } catch (const FileException &) {
            // The instrument is going away anyway.
        }
    }
}

QString CPhenolixDevice::GetTypeName()
{
    return GetDeviceTypeName(DevPhenolix);
}

} // namespace Device
