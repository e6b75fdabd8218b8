#pragma once

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCtrl.h"
#include "platform/AppMessages.h"

#include <QWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace KvTest {

// A cover-meter series of `lines` lines with a bar every 30 positions.
inline std::unique_ptr<TMeasSeries> CoverSeries(const QString &name, int lines = 2)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(2);
    TCoverReading reading;
    reading.barState = BarStatePeak;
    for (int line = 0; line < lines; ++line) {
        for (int p = 0; p < 20; ++p) {
            reading.cover = static_cast<std::uint16_t>(200 + (p * 13) % 200);
            cover->InsertReading(line, p * 30, reading);
        }
    }
    series->name = name;
    return series;
}

// A corrosion series of one line whose readings measure `lengthMm`
// (readings x grid spacing X of 100 mm).
inline std::unique_ptr<TMeasSeries> CorrosionSeries(const QString &name, int lengthMm = 1000)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    CCorrosionData *store = series->Corrosion();
    TCorrosionParams params;
    store->GetSettings(&params);
    params.gridSpacingX = 100.0;
    store->SetSettings(params);
    for (int p = 0; p < lengthMm / 100; ++p) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -200 - p;
        store->AddReading(std::move(reading), p, false, 0, 0, true, true);
    }
    series->name = name;
    return series;
}

// A document whose current folder "\Site\" holds the given series.
inline void FillDocument(CDeviceDoc &doc, std::vector<std::unique_ptr<TMeasSeries>> series)
{
    auto folder = std::make_unique<CDeviceData>();
    for (auto &s : series) {
        folder->AppendSeries(std::move(s));
    }
    CDeviceData *raw = folder.get();
    const QString path = QStringLiteral("\\Site\\");
    doc.AddFolder(path, folder);
    doc.SetCurrentFolder(raw, path, true);
}

// The names in the summary rows, top to bottom.
inline QStringList Names(const GridCtrl &grid)
{
    QStringList names;
    for (int r = 1; r < grid.GetRowCount(); r += 2) {
        names << grid.GetItemText(r, 1);
    }
    return names;
}

// Records the application messages it receives (id, wParam); a widget, so
// that it can also stand in for a page of the sheet.
class MessageSpy : public QWidget
{
public:
    struct Message
    {
        unsigned id;
        WParam wParam;
    };
    std::vector<Message> messages;
    std::function<void(unsigned)> onMessage;

    int Count(unsigned id) const
    {
        int n = 0;
        for (const Message &m : messages) {
            n += m.id == id ? 1 : 0;
        }
        return n;
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != AppMessageEvent::EventType()) {
            return QWidget::event(event);
        }
        auto *message = static_cast<AppMessageEvent *>(event);
        messages.push_back({message->id(), message->wParam()});
        if (onMessage) {
            onMessage(message->id());
        }
        return true;
    }
};

} // namespace KvTest
