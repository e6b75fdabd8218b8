#pragma once

#include <QImage>

// The pictures of the export option tiles and previews, drawn here rather
// than loaded, so they scale with nothing but their own code.
namespace ExportPictures {

// Tiles, 32 x 32.
QImage OneFile();       // one sheet with table lines
QImage SeparateFiles(); // three sheets fanned out
QImage Clipboard();
QImage AllRows();      // a list with every row marked
QImage SelectedRows(); // a list with two rows marked

// Previews.
QImage DocumentHeader();   // 40 x 12
QImage SummaryRow();       // 40 x 8
QImage DetailRow();        // 40 x 16
QImage ContinuationMark(); // 40 x 8, three dots
QImage CsvFile();          // 24 x 28, a sheet marked "CSV"
QImage ClipboardSymbol();  // 24 x 28

} // namespace ExportPictures
