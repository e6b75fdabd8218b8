#pragma once

#include "grid/SeriesCellHost.h"
#include "platform/draw/DcTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class IStatTextSource;
class TMeasSeries;

// The statistics boxes of a series cell: the statistics of the series
// (corrosion, snapshot, or covers in the Normal or DBV form, with the mode
// link) or, with `spacing`, the rebar spacing statistics. With the
// cross-line view current the cover boxes show the X and Y lines side by
// side.
class CStatisticsPanel : public ISeriesPanel
{
public:
    enum class Kind { Statistics, Spacing };
    using SourceFactory = std::function<std::unique_ptr<IStatTextSource>(const TMeasSeries &)>;

    explicit CStatisticsPanel(Kind kind);
    ~CStatisticsPanel() override;
    // Replaces the statistics builder (tests).
    void SetSourceFactory(SourceFactory factory) { m_factory = std::move(factory); }

    QSize Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int width, bool measureOnly) override;

    // How often the texts were computed afresh.
    int Computations() const { return m_computations; }

private:
    struct Column
    {
        QString unit;
        std::array<QString, 7> values;
        COLORREF color5 = 0;
        COLORREF color10 = 0;
    };
    // What the texts were computed from: the same again keeps them.
    struct Source
    {
        const TMeasSeries *series = nullptr;
        std::uint64_t revision = 0;
        int unit = -1;
        int statMode = -1;
        bool snapshot = false;
        int columns = 0;
        std::array<int, 2> selectors{};
        COLORREF defaultColor = 0;
        friend bool operator==(const Source &, const Source &) = default;
    };
    void Fill(const TMeasSeries &series, const Source &source, bool corrosion);

    Kind m_kind;
    SourceFactory m_factory;
    Source m_source;
    bool m_valid = false;
    std::array<Column, 2> m_table;
    int m_computations = 0;
};
