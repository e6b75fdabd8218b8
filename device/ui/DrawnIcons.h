#pragma once

#include <QIcon>

// Icons of our own, painted at whatever size and scale they are asked for,
// so they stay sharp on any screen.
enum class EDrawnIcon {
    CoverFile,     // a cover-meter measurement: bars of a rebar mesh in concrete
    CorrosionFile, // a corrosion measurement: a potential map's coloured rings
    Download,      // an arrow down into a tray
    Delete,        // a red cross
    Application,   // the program: the instrument over a bar
    Print,         // a printer with a printed page
    ExportCsv,     // a table going out
    ExportGraphic, // a picture going out
    ExportDxf,     // a construction drawing going out
};

QIcon DrawnIcon(EDrawnIcon which);
