#pragma once

#include "grid/SeriesCellHost.h"

#include <QString>

// The series comment under the bold title "Comment", wrapped into the
// given width; every word is a link that edits the comment.
class CCommentPanel : public ISeriesPanel
{
public:
    QSize Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int width, bool measureOnly) override;

    // The next word of `text` from `position`: a run up to a blank, "." or
    // line feed, each of which comes alone as a word of its own; carriage
    // returns are skipped. Empty at the end.
    static QString NextWord(const QString &text, int &position);
};

// The "Device Info" link, ending at x, whose tooltip names the instrument
// that recorded the series. It shares its line with the comment's title,
// which starts `width` left of x; where the two do not fit side by side the
// comment goes under the link, and measuring answers the height the link
// then takes above it (0 beside the title).
class CDeviceInfoPanel : public ISeriesPanel
{
public:
    QSize Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int width, bool measureOnly) override;
};
