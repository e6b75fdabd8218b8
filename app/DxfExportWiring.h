#pragma once

// Connects the measurement list's DXF command to the DXF export: the list
// page cannot reach the export itself.
void InstallDxfExport();
