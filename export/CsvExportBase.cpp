/*
 * Writes the header shared by every series export: a version line, then instrument and file data
 * as label TAB value rows, then the mode and unit. The version text comes through a replaceable
 * hook slot whose default reads the build's constants. Each instrument value passes through
 * OutsideText and then FormulaSafe before it lands in a cell.
 */
#include "export/CsvExportBase.h"

#include "data/DeviceData.h"
#include "data/TextEscape.h"
#include "data/UnitHelpers.h"
#include "export/CsvFields.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/BuildVersion.h"

#include <ctime>

using namespace CsvFields;

namespace {

void BuiltVersion(QString &name, QString &version)
{
    name = QString::fromLatin1(BuildVersion::ProductName);
    version = QString::fromLatin1(BuildVersion::VersionText);
}

void AppendRow(QString &out, StringId labelId, const QString &value)
{
    out += LoadResString(labelId);
    out += u'\t';
    out += value;
    out += u"\r\n";
}

// Local date and time fields; a stamp the C library cannot convert gives
// 0.0.0 and -1:-1:-1.
void AppendDateTime(QString &out, std::uint64_t stamp)
{
    std::tm local{};
    const std::time_t t = static_cast<std::time_t>(stamp);
    // Stamps above INT64_MAX, or stamps localtime_r rejects, write zeros and -1 instead.
    const bool converted = stamp <= static_cast<std::uint64_t>(INT64_MAX) && ::localtime_r(&t, &local) != nullptr;
    std::string row;
    // tm counts years from 1900 and months from 0, hence the offsets.
    AppendInt(row, converted ? local.tm_year + 1900 : 0);
    row += '.';
    AppendInt(row, converted ? local.tm_mon + 1 : 0);
    row += '.';
    AppendInt(row, converted ? local.tm_mday : 0);
    row += '\t';
    AppendInt(row, converted ? local.tm_hour : -1);
    row += ':';
    AppendInt(row, converted ? local.tm_min : -1);
    row += ':';
    AppendInt(row, converted ? local.tm_sec : -1);
    AppendAscii(out, row);
}

QString Outside(const QString &text)
{
    return FormulaSafe(OutsideText(text));
}

} // namespace

CCsvExportBase::CCsvExportBase(TMeasSeries *series, bool detailed, bool raw)
    : m_series(series), m_detailed(detailed), m_raw(raw)
{
}

CCsvExportBase::~CCsvExportBase() = default;

HookSlot<CCsvExportBase::TVersionSource> &CCsvExportBase::VersionSourceSlot()
{
    // A function-local static, built on first use with the build's name and version as its
    // default.
    static HookSlot<TVersionSource> slot(BuiltVersion);
    return slot;
}

void CCsvExportBase::SetVersionSource(TVersionSource source)
{
    VersionSourceSlot().Set(std::move(source));
}

void CCsvExportBase::WriteHeader(QString &out, const CDeviceData &folder, int index)
{
    // Loaded once: a language chosen later changes the next start's header.
    static const QString deviceInformation = LoadResString(IdsDeviceInformation);
    static const QString fileData = LoadResString(IdsFileData);

    QString name;
    QString version;
    VersionSourceSlot().Call(name, version);
    // Commas in the version become dots, so "1,2,3" is written as "1.2.3".
    version.replace(u',', u'.');
    out += name;
    out += u" Version\t";
    out += version;
    out += u"\r\n\r\n";

    out += deviceInformation;
    out += u"\r\n";
    AppendRow(out, IdsProductName, Outside(folder.GetProductName(index)));
    AppendRow(out, IdsSerialNumber, Outside(folder.GetSerialNumber(index)));
    AppendRow(out, IdsSoftwareVersion, Outside(folder.GetSoftwareVersion(index)));
    AppendRow(out, IdsOSVersion, Outside(folder.GetOsVersion(index)));
    AppendRow(out, IdsHardwareRevision, Outside(folder.GetHardwareRevision(index)));
    AppendRow(out, IdsProbeType, Outside(folder.GetProbeType(index)));
    AppendRow(out, IdsProbeSerialNumber, Outside(folder.GetProbeSerialNumber(index)));
    out += u"\r\n";

    out += fileData;
    out += u"\r\n";
    // Path and name are joined before FormulaSafe, so it sees the whole cell.
    AppendRow(out, IdsFileName, FormulaSafe(OutsideText(folder.GetPath()) + OutsideText(folder.GetFileName(index))));
    out += LoadResString(IdsDateTime);
    out += u'\t';
    AppendDateTime(out, folder.GetTime(index));
    out += u"\r\n";
    // A lone CR is left by the escaping; it would still break the row.
    AppendRow(out, IdsComment, FormulaSafe(OutsideText(EscapeText(folder.GetComment(index), true))));
    // Without a series, the mode is -1 and the unit is 4.
    const int mode = m_series != nullptr ? m_series->GetMeasurementMode() : -1;
    AppendRow(out, IdsMeasurementMode, CDeviceData::GetModeText(mode));
    AppendRow(out, IdsUnit, GetUnitText(m_series != nullptr ? m_series->GetUnit() : 4));
}
