/*
 * Declares the concrete store the views use for a series: a thin ICoverStore over a
 * CCovermeterData pointer it does not own, with every override delegating to that data. The data
 * must therefore outlive the store and any walk taken from it, because a walk's hold unlocks the
 * data's lock.
 */
#pragma once

#include "views/CoverStore.h"

class CCovermeterData;

// The views' store interface over a series' CCovermeterData (not owned).
class CCovermeterStore : public ICoverStore
{
public:
    // The constructor does not check for null, yet every method dereferences the pointer.
    explicit CCovermeterStore(CCovermeterData *data) : m_data(data) {}

    double PositionScale() const override;
    TCoverViewSettings Settings() const override;
    std::uint64_t Revision() const override;
    int AutoScaleMax() const override;
    int CurrentLine() const override;
    std::int32_t CurrentPosition() const override;
    void LineRange(int line, std::int32_t *first, std::int32_t *last, int *smallest = nullptr,
                   int *largest = nullptr) const override;
    std::int32_t LineOffset(int line) const override;
    float LargestSignal(int selector) const override;
    TCoverLineWalk Walk(int line) const override;
    int FormatDiameter(int diameter, QString *unitText) const override;
    int SnapshotCount(int *largestCover) const override;
    bool BarRecords(std::vector<std::uint8_t> *covers, std::vector<std::uint8_t> *diameters,
                    int maxCount) const override;
    bool SnapshotStatistics(TSnapshotStatistics *out) const override;
    bool CoverStatistics(int selector, int split, TCoverStatistics *out) override;

    void SetSignalGain(double value) override;
    void SetSignalOffset(double value) override;
    void SetSharpening(bool on) override;
    void MarkLinkedReadings(std::int32_t from, std::int32_t to, int line) override;

private:
    CCovermeterData *m_data;
};
