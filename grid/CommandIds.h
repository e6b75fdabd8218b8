#pragma once

#include "resources/StringIds.h"

// Command ids of the main window's menu and toolbar. A command with a
// status-bar prompt and tooltip has the number of that string-table entry,
// so its id is taken from the text's name and the two cannot drift apart.
namespace Cmd {
constexpr int Print = ToNumber(IdsPrintList);
constexpr int UpdateDevice = ToNumber(IdsUpdateApplicationOS);
constexpr int HelpUpdateDevice = 105;
constexpr int Copy = ToNumber(IdsCopySelectedMeasurements);
constexpr int AppSettings = ToNumber(IdsChangeLanguageDateTime);
constexpr int Delete = ToNumber(IdsDeleteSelectedMeasurements);
constexpr int DeviceDownload = ToNumber(IdsDownloadMeasurementDataFrom);
constexpr int SelectAll = ToNumber(IdsSelectAllMeasurements);
constexpr int CheckForUpdates = 2065;
constexpr int DeleteAllOnDevice = ToNumber(IdsDeleteAllMeasurementData);
constexpr int ExportCsv = ToNumber(IdsExportCSV);
constexpr int ExportGraphic = ToNumber(IdsExportGraphic);
constexpr int Paste = ToNumber(IdsPasteMeasurements);
constexpr int AddProject = ToNumber(IdsAddKardometerVadaProject);
constexpr int OpenProject = ToNumber(IdsOpenKardometerVadaProject);
constexpr int DeviceAdd = ToNumber(IdsAddMeasurementDataFrom);
constexpr int SaveProject = ToNumber(IdsSaveProject);
constexpr int SaveProjectAs = ToNumber(IdsSaveProjectUnderNew);
constexpr int CloseProject = ToNumber(IdsCloseProject);
constexpr int ProductRegistration = 2091;
constexpr int CustomerFeedback = 2092;
constexpr int ExportDxf = ToNumber(IdsExportDXF);
constexpr int FirstRecentFile = 57616;
constexpr int LastRecentFile = 57631;
constexpr int AppAbout = ToNumber(IdsDisplayProgramInformationVersion);
constexpr int AppExit = ToNumber(IdsQuitApplicationPromptsSave);
constexpr int HelpManual = ToNumber(IdsHelpKardometerVada);

// The string holding the prompt and the tooltip of command `id`; the table
// has none for the commands given by number above.
constexpr StringId Prompt(int id)
{
    return StringIdFromNumber(static_cast<unsigned>(id));
}
} // namespace Cmd
