#pragma once

#include "grid/CommentPanel.h"
#include "grid/SettingsPanel.h"
#include "grid/StatisticsPanel.h"

class CGridCellSeries;

// The boxes a series cell shows beside and below its view.
struct CSeriesPanels
{
    CStatisticsPanel statistics{CStatisticsPanel::Kind::Statistics};
    CStatisticsPanel spacing{CStatisticsPanel::Kind::Spacing};
    CSettingsPanel settings;
    CCommentPanel comment;
    CDeviceInfoPanel deviceInfo;

    void Attach(CGridCellSeries &cell);
};
