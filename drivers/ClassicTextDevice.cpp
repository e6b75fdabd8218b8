/*
 * Reads a classic instrument's identity: the application's identity query comes first, and failing
 * that the update loader is asked in the way the traits name. The answer's fields go into m_ident
 * by the traits' field order, and the link state records whether the application or the loader
 * answered. Loader-mode drivers keep in m_loaderMode the loader mode their mode frames last
 * selected. GetContents and GetHardwareId identify on demand, while GetInfoText uses only what is
 * stored.
 */
#include "drivers/ClassicTextDevice.h"

#include "device/IdFields.h"
#include "device/ZvCommands.h"
#include "device/UpdateFrames.h"
#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"

#include <utility>

namespace Device {

namespace {

constexpr int IdTimeoutMs = 2000;
// The loader writes its identity text in one go, at most this long.
constexpr int LoaderIdentityBuffer = 66;

} // namespace

CClassicTextDevice::CClassicTextDevice(NTypes type, STraits traits) : CZvDevice(type), m_traits(std::move(traits)) {}

CClassicTextDevice::STraits CClassicTextDevice::SelectingLoader(const QString &serialPlaceholder, LoaderQuery query,
                                                                int enterFrames, int enterPauseMs)
{
    // Fields left out keep their defaults: Standard field order, no pause before the loader
    // command and a 15000 ms erase time-out.
    STraits traits;
    traits.repeatedFill = true;
    traits.serialPlaceholder = serialPlaceholder;
    traits.query = query;
    traits.hasLoader = true;
    traits.loaderCommand = 0xD2;
    traits.loaderPayload = QByteArray(1, '\x01');
    traits.enterFrames = enterFrames;
    traits.enterPauseMs = enterPauseMs;
    return traits;
}

bool CClassicTextDevice::SendModeFrame(const QByteArray &frame, char acknowledge)
{
    return m_commands->SendFrame(reinterpret_cast<const std::uint8_t *>(frame.constData()), std::uint32_t(frame.size()),
                                 std::uint8_t(acknowledge));
}

void CClassicTextDevice::OnApplicationAnswered()
{
    m_linkState = LinkApplication;
    // Only loader-mode drivers change their loader mode here: mode 0 becomes 2, and mode 1 or 2
    // stays as it is.
    if (TracksLoaderMode() && m_loaderMode == 0) {
        m_loaderMode = 2;
    }
}

bool CClassicTextDevice::ReadAnswer(QString answer)
{
    SIdFieldSpec spec;
    spec.repeatedFill = m_traits.repeatedFill;
    spec.collapseSeparators = true;
    spec.signatureField = 3;
    spec.serialField = m_traits.serialPlaceholder.isEmpty() ? -1 : 2;
    spec.serialPlaceholder = m_traits.serialPlaceholder;
    switch (m_traits.order) {
    case FieldOrder::Standard:
        spec.fieldCount = 5;
        spec.requiredMask = 0x1F;
        break;
    case FieldOrder::ApplicationFirst:
        spec.fieldCount = 5;
        // The fifth field, the hardware revision, may be missing; 0x0A sets bits 1 and 3, field 1
        // the application version and field 3 the signature.
        spec.lastOptional = true;
        spec.requiredMask = 0x0A; // application version and signature
        break;
    case FieldOrder::WithBootloader:
        spec.fieldCount = 6;
        spec.lastOptional = true;
        spec.requiredMask = 0x1F;
        break;
    }
    SIdFields read;
    const IdAnswerResult result = ReadIdFields(std::move(answer), spec, GetFamilyCode(), read);
    // A failed answer still leaves the fields it brought.
    auto field = [&](int i, QString &into) {
        // A field the answer did not bring leaves the stored value as it was, possibly from an
        // earlier identification.
        if (i < read.fields.size()) {
            into = read.fields[i];
        }
    };
    field(0, m_ident.name);
    field(2, m_ident.serialNumber);
    field(3, m_ident.signature);
    if (m_traits.order == FieldOrder::ApplicationFirst) {
        field(1, m_ident.appVersion);
        field(4, m_ident.hwRevision);
    } else {
        field(1, m_ident.hwRevision);
        field(4, m_ident.appVersion);
    }
    if (m_traits.order == FieldOrder::WithBootloader) {
        // Cleared first, so an answer without the optional sixth field leaves it empty instead of
        // keeping an older value.
        m_ident.bootloaderVersion.clear();
        field(5, m_ident.bootloaderVersion);
    }
    m_signatureValue = read.signature;
    return result == IdAnswerResult::Accepted;
}

bool CClassicTextDevice::AskIdentity(QString &answer)
{
    if (!m_commands || !IsStreamOpen()) {
        return false;
    }
    // The loader is asked only when the application does not answer and the traits name a loader
    // query.
    if (m_commands->QueryId(answer, IdTimeoutMs)) {
        OnApplicationAnswered();
    } else if (m_traits.query != LoaderQuery::None && QueryUpdateIdentity(answer)) {
        m_linkState = LinkUpdate;
    } else {
        return false;
    }
    return true;
}

bool CClassicTextDevice::Identify(TDeviceIdent &out)
{
    QString answer;
    if (!AskIdentity(answer)) {
        return false;
    }
    // An answer starting with ';' has an empty name field; the fixed name goes in front so field 0
    // is filled.
    if (m_traits.order == FieldOrder::ApplicationFirst && answer.startsWith(QLatin1Char(';'))) {
        answer.prepend(QStringLiteral("New Galvastor 3"));
    }
    const bool accepted = ReadAnswer(std::move(answer));
    // Set even when the answer is rejected, so the caller gets whatever fields were read.
    out = m_ident.Ident();
    return accepted;
}

QString CClassicTextDevice::GetInfoText()
{
    m_infoText = FormatTableText(LoadResString(IdsClassicInfo), {m_ident.name, m_ident.serialNumber, m_ident.appVersion,
                                                                 m_ident.hwRevision, m_ident.signature});
    return m_infoText;
}

bool CClassicTextDevice::GetContents(CContents &out)
{
    // Identifies only when the field this order relies on is still empty; one entry with index 1
    // then carries the application version.
    const QString &known = m_traits.order == FieldOrder::ApplicationFirst ? m_ident.appVersion : m_ident.signature;
    if (known.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return false;
        }
    }
    out.entries.clear();
    AddContentEntry(out, 1, KindApplication, m_ident.appVersion);
    return true;
}

bool CClassicTextDevice::GetIdentity(TDeviceIdent &out)
{
    if (!m_commands) {
        return false;
    }
    // The commands' own identity query comes first; the text answer is parsed only when it fails.
    if (m_commands->QueryIdentity(out)) {
        OnApplicationAnswered();
        return true;
    }
    return Identify(out);
}

std::int32_t CClassicTextDevice::GetHardwareId()
{
    TDeviceIdent scratch;
    if (!m_commands || !Identify(scratch)) {
        return 0;
    }
    std::uint32_t value = 0;
    // The signature read as 32-bit hexadecimal; a signature that does not parse gives 0, as does a
    // failed identification.
    return ReadHex32(m_ident.signature, value) ? std::int32_t(value) : 0;
}

bool CClassicTextDevice::QueryUpdateIdentity(QString &out)
{
    if (!m_stream || !m_commands || m_traits.query == LoaderQuery::None) {
        return false;
    }
    try {
        bool switched = false;
        // Only from loader mode 0 is mode 2 selected and left again afterwards; in mode 1 or 2 the
        // loader is asked as it is.
        if (m_traits.query == LoaderQuery::LoaderMode) {
            if (m_loaderMode == 0) {
                if (!SendModeFrame(ModeFrame('C', 0x02, 0x02), 'G')) {
                    return false;
                }
                m_loaderMode = 2;
                switched = true;
            }
        } else {
            if (m_traits.query == LoaderQuery::ModeG) {
                m_stream->Flush();
                m_stream->PurgeInput();
            }
            if (!SendModeFrame(ModeFrame('C', 0x01, 0x02), 'G')) {
                return false;
            }
        }
        if (!SendModeFrame(ModeFrame('I'), 0)) {
            return false;
        }
        // The loader ends its text with a line end: reading up to it answers
        // at once, where a read of the whole buffer would wait out the
        // time-out on a serial port.
        QByteArray text;
        // An error, or a text of three bytes or fewer, counts as no loader answer.
        if (m_commands->ReadUntilLineEnd(text, LoaderIdentityBuffer) <= 3) {
            return false;
        }
        out = Ansi::ToUnicode(text);
        if (switched) {
            if (!SendModeFrame(ModeFrame('C', 0x02, 0x00), 'G')) {
                return false;
            }
            m_loaderMode = 0;
        }
        return true;
    } catch (const FileException &) {
        return false;
    }
}

bool CClassicTextDevice::SwitchToMode2()
{
    return SwitchLoaderMode(2);
}

bool CClassicTextDevice::SwitchLoaderMode(std::uint8_t mode)
{
    // Works only in the update link state, and only for mode 1 or 2.
    if (!m_commands || m_linkState != LinkUpdate || (mode != 1 && mode != 2)) {
        return false;
    }
    // The loader leaves one mode before it takes the other.
    const std::uint8_t other = mode == 1 ? 2 : 1;
    // Example: asking for mode 2 while in mode 1 sends the leave frame for 1, then the select
    // frame for 2; from mode 0 or mode 2 only the select frame goes out.
    if (m_loaderMode == other) {
        if (!SendModeFrame(ModeFrame('C', other, 0x00), 'G')) {
            return false;
        }
        m_loaderMode = 0;
    }
    if (!SendModeFrame(ModeFrame('C', mode, 0x02), 'G')) {
        return false;
    }
    m_loaderMode = mode;
    return true;
}

} // namespace Device
