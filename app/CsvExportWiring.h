#pragma once

// Connects the measurement list's CSV command to the CSV
// export: the list page cannot reach the export itself.
void InstallCsvExport();
