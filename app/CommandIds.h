#pragma once

// Command ids of the main window's menu and toolbar. Their string-table
// entries of the same number hold the status-bar prompt and the tooltip.
namespace Cmd {
constexpr int Print = 103;
constexpr int UpdateDevice = 104;
constexpr int HelpUpdateDevice = 105;
constexpr int Copy = 106;
constexpr int AppSettings = 107;
constexpr int Delete = 2023;
constexpr int DeviceDownload = 2024;
constexpr int SelectAll = 2027;
constexpr int CheckForUpdates = 2065;
constexpr int DeleteAllOnDevice = 2067;
constexpr int ExportCsv = 2075;
constexpr int ExportGraphic = 2076;
constexpr int Paste = 2077;
constexpr int AddProject = 2082;
constexpr int OpenProject = 2084;
constexpr int DeviceAdd = 2086;
constexpr int SaveProject = 2087;
constexpr int SaveProjectAs = 2088;
constexpr int CloseProject = 2089;
constexpr int ProductRegistration = 2091;
constexpr int CustomerFeedback = 2092;
constexpr int ExportDxf = 2099;
constexpr int FirstRecentFile = 57616;
constexpr int LastRecentFile = 57631;
constexpr int AppAbout = 57664;
constexpr int AppExit = 57665;
constexpr int HelpManual = 57670;
} // namespace Cmd
