#pragma once

// Connects the measurement list's graphics command to the graphics export:
// the list page cannot reach the export itself.
void InstallGraphicExport();
