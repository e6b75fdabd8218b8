/*
 * Identifies an instrument that has a boot loader and a radio module, and runs its firmware
 * update, with the differences between the twins taken from m_variant. Identify reads the ID
 * answer into m_ident and then fills or empties the module fields from the "IDBT" answer. The
 * info, contents, identity and hardware-id methods all read m_ident, so they reflect the last
 * Identify. The update goes through UpdateInit (loader entry and erase), UpdateTransfer for flash
 * blocks, and UpdateLeaveMode, which starts the firmware.
 */
#include "drivers/LoaderModuleDevice.h"

#include "drivers/IdentityForms.h"
#include "resources/StringIds.h"

#include "device/IdFields.h"
#include "platform/StringTable.h"
#include "platform/Ansi.h"
#include "streams/Version.h"

namespace Device {

namespace {

using F = TLoaderModuleIdent;

} // namespace

bool CLoaderModuleDevice::Identify(TDeviceIdent &out)
{
    if (!m_stream || !IsStreamOpen() || !m_commands) {
        return false;
    }
    QString answer;
    bool answered = false;
    // A FileException counts as an answer with empty text, so it gets no retry and is judged by
    // ReadIdFields. Only a plain missing answer is retried once, after a 100 ms pause and a purge.
    try {
        answered = m_commands->QueryId(answer, 2000);
    } catch (const FileException &) {
        answered = true;
        answer.clear();
    }
    if (!answered) {
        Clock::Sleep(100);
        try {
            m_stream->PurgeInput();
            if (!m_commands->QueryId(answer, 2000)) {
                return false;
            }
        } catch (const FileException &) {
            return false;
        }
    }
    SIdFields fields;
    const IdAnswerResult result = ReadIdFields(
        answer, IdSpecWithSerial(6, QString::fromUtf16(m_variant.serialPlaceholder)), GetFamilyCode(), fields);
    if (result == IdAnswerResult::MissingFields) {
        return false;
    }
    // The answer's field order (name, hardware revision, serial, signature, version, sixth)
    // differs from the enum's order.
    m_ident[F::Name] = fields.fields[0];
    m_ident[F::HwRevision] = fields.fields[1];
    m_ident[F::Serial] = fields.fields[2];
    m_ident[F::Signature] = fields.fields[3];
    // "-" becomes "0.0.0" so that the version comparison in QueryModule always has a number to
    // compare.
    m_ident[F::AppVersion] = fields.fields[4] == QLatin1String("-") ? QStringLiteral("0.0.0") : fields.fields[4];
    m_ident[F::SixthField] = fields.fields[5];
    // m_ident and out are filled even when the signature is refused, but the module is then not
    // queried.
    out = m_ident.Ident();
    if (result == IdAnswerResult::BadSignature) {
        return false;
    }
    QByteArray module;
    if (QueryModule(module)) {
        ReadModuleAnswer(module);
    } else {
        ClearModule();
    }
    return result == IdAnswerResult::Accepted;
}

bool CLoaderModuleDevice::QueryModule(QByteArray &answer)
{
    const QString since = QString::fromUtf16(m_variant.moduleSince);
    // Example: with moduleSince "2.1.0" and application "2.0.5" nothing is asked, and Identify
    // empties the module fields.
    if (!since.isEmpty() && CVersion(m_ident[F::AppVersion]) < CVersion(since)) {
        return false;
    }
    char buffer[256] = {};
    if (m_variant.checkWords) {
        // The tester's module answers its errors as "ERROR..."; a bare "ERR"
        // is read as a name.
        const int got = m_commands->QueryText("IDBT", buffer, sizeof buffer, 4000, false, false);
        answer = QByteArray(buffer);
        return got >= 0 && !answer.startsWith("ERRO");
    }
    // This form fails only on a zero result; any other result is judged by the buffer's text.
    const int got = QueryText("IDBT", buffer, sizeof buffer, 2000);
    answer = QByteArray(buffer);
    // A query that failed leaves the buffer empty and is read as such.
    return got != 0 && !answer.startsWith("ERR");
}

void CLoaderModuleDevice::ReadModuleAnswer(const QByteArray &answer)
{
    // Empty parts are dropped after FillEmptyFields. Field i of moduleFields takes part i; when
    // the parts run out, only the first field without a part is cleared and the fields after it
    // keep their old text. Example: fields name, firmware, hardware and the answer "X;1.2" set
    // name X and firmware 1.2, and clear hardware.
    const QStringList parts = FillEmptyFields(Ansi::ToUnicode(answer)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (std::size_t i = 0; i < m_variant.moduleFields.size() && m_variant.moduleFields[i] >= 0; ++i) {
        QString &field = m_ident[m_variant.moduleFields[i]];
        if (qsizetype(i) >= parts.size()) {
            field.clear();
            return;
        }
        field = parts[qsizetype(i)];
    }
}

void CLoaderModuleDevice::ClearModule()
{
    for (const int field : m_variant.moduleFields) {
        if (field >= 0) {
            m_ident[field].clear();
        }
    }
}

QString CLoaderModuleDevice::GetInfoText()
{
    m_infoText = FormatTableText(LoadResString(IdsModuleInfo),
                                 {m_ident[F::Name], m_ident[F::Serial], m_ident[F::AppVersion], m_ident[F::HwRevision],
                                  m_ident[F::Signature], m_ident[F::ModuleName], m_ident[F::ModuleSerial],
                                  m_ident[F::ModuleFirmware], m_ident[F::ModuleHardware]});
    return m_infoText;
}

void CLoaderModuleDevice::GetInfoQuery(QString &out)
{
    out = JoinInfoPairs({
        {0, m_ident[F::Name]},
        {1, m_ident[F::AppVersion]},
        {2, m_ident[F::Serial]},
        {3, m_ident[F::Signature]},
        {4, m_ident[F::HwRevision]},
        {5, m_ident[F::ModuleName]},
        {6, m_ident[F::ModuleFirmware]},
        {7, m_ident[F::ModuleSerial]},
        {8, m_ident[F::ModuleHardware]},
        {9, GetInfoKeyName(10)},
        {19, GetInfoKeyName(22)},
    });
}

bool CLoaderModuleDevice::GetContents(CContents &out)
{
    return SingleEntryContents(out, m_ident[F::Signature], m_ident[F::AppVersion]);
}

bool CLoaderModuleDevice::GetIdentity(TDeviceIdent &out)
{
    return StoredOrQueriedIdentity(*this, m_ident.Ident(), out);
}

std::int32_t CLoaderModuleDevice::GetHardwareId()
{
    return SignatureHardwareId(*this, m_ident[F::Signature]);
}

NError_code CLoaderModuleDevice::UpdateInit(const CPackageHeader &package)
{
    // A base failure of any kind is reported as ErrNotReady.
    if (CZvDevice::UpdateInit(package) != ErrOk) {
        return ErrNotReady;
    }
    return EnterLoaderAndErase({1500, 0});
}

NError_code CLoaderModuleDevice::UpdateTransfer(const SBlockDescriptor &block)
{
    if (!m_commands || !m_updateFile || !m_updateFile->IsOpen()) {
        return ErrNotReady;
    }
    ReportMessage(LoadResString(IdsTransfer) + m_statusSuffix);
    // Only blocks whose payload kind has 6 in its high nibble are flashed, for example 0x61;
    // others, such as 0x20, succeed without a transfer.
    if ((block.payloadKind >> 4) != 0x6) {
        return ErrOk;
    }
    return SendFlashBlock(block, m_variant.checkWords);
}

NError_code CLoaderModuleDevice::UpdateLeaveMode(const CPackageHeader &, const SBlockDescriptor &)
{
    // Already running the application: there is no store and no restart.
    if (m_linkState == ModeApplication) {
        return ErrOk;
    }
    if (m_variant.storeBeforeStart) {
        char answer[64] = {};
        // Only a negative result fails; the answer text is not read.
        if (m_commands->QueryText("SWRT 100;0", answer, sizeof answer, 4000, false, false) < 0) {
            return ErrCommunication;
        }
    }
    return StartFirmware(1500);
}

} // namespace Device
