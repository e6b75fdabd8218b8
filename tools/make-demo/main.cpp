// kv-make-demo: writes a small demo project and the measurement card of a
// simulated instrument, both from synthetic series.
//
//   kv-make-demo [--out DIR] [--address 127.0.0.N]
//
// DIR/Demo.zvm        the project: a cover series of each measurement mode
//                     and a corrosion map at the root; folders Bridge,
//                     Bridge\Deck (two corrosion parts that merge), Garage
// DIR/card/           the simulator's --root: the same series as instrument
//                     files, in folders named "<name>.DIR"
// With --address, the connection wizard's settings (in the settings store
// of $XDG_CONFIG_HOME) point at that loopback address over Ethernet.

#include "data/CorrosionData.h"
#include "data/CoverCalculator.h"
#include "data/CoverPhysics.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "device/ConnWizardSettings.h"
#include "device/DeviceTypes.h"
#include "streams/StreamTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr std::uint64_t DemoTime = 1700000000; // 2023-11-14

// The mean signal that the series' own evaluation reads as `mm` of cover.
// The cover falls as the signal grows, so halving the range finds it.
float SignalForCover(const CCovermeterData &cover, std::uint16_t flags, double mm)
{
    CCoverCalculator calc(cover.Settings());
    const int family = FamilyOfCode(flags & 0xFFu);
    float weak = FamilyMinSignal(family);
    float strong = FamilyMaxSignal(family);
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (weak + strong);
        const double tenths = calc.ComputeCover(flags, cover.Settings().diameterX, 0, false, mid, true, false, true, 0);
        if (tenths > mm * 10.0) {
            weak = mid;
        } else {
            strong = mid;
        }
    }
    return 0.5f * (weak + strong);
}

// One cover-meter line over a mat of bars 150 mm apart at about 35 mm
// cover, a reading every 10 mm: the signal is strongest over a bar and
// fades between bars, as a standard probe sees it. Every third bar also
// has a snapshot with its diameter, as the user stores them on site.
void AddCoverLine(CCovermeterData &cover, int line, int lengthMm, int shiftMm, int seed, bool readings)
{
    const auto probe = static_cast<std::uint16_t>(CodeOfFamily(FamilyStandard));
    // Positions are the cart's counts; the bars are laid out in millimetres.
    const double mmPerCount = cover.GetPositionScale();
    auto count = [mmPerCount](int mm) { return static_cast<std::int32_t>(std::lround(mm / mmPerCount)); };
    std::vector<std::pair<std::int32_t, TCoverReading>> run;
    std::vector<std::pair<std::int32_t, TSnapshotReading>> snapshots;
    for (int mm = 0; mm <= lengthMm; mm += 10) {
        const int shifted = mm + shiftMm;
        // Distance to the nearest bar, which lie at multiples of 150 mm.
        const int fromBar = std::min(shifted % 150, 150 - shifted % 150);
        const int nearestBar = shifted - shifted % 150 + (shifted % 150 > 75 ? 150 : 0);
        const double barCover = 35.0 + 6.0 * std::sin((nearestBar + seed * 97) / 180.0) + line % 62;
        const double fade = 0.12 + 0.88 * std::exp(-(fromBar * fromBar) / 900.0);
        TCoverReading reading;
        reading.flags = probe;
        reading.signal1 = static_cast<float>(SignalForCover(cover, probe, barCover) * fade);
        reading.signal2 = reading.signal1;
        reading.cover = static_cast<std::uint16_t>(std::lround(barCover * 10.0));
        run.emplace_back(count(mm), reading);
        if (fromBar == 0 && (nearestBar / 150) % 3 == seed % 3) {
            TSnapshotReading snapshot;
            snapshot.diameter = static_cast<std::uint8_t>((nearestBar / 150) % 2 == 0 ? 16 : 12);
            snapshot.cover = reading.cover;
            snapshot.probeCode = probe;
            snapshot.signal1 = reading.signal1;
            snapshot.signal2 = reading.signal2;
            snapshots.emplace_back(count(mm), snapshot);
        }
    }
    if (readings) {
        cover.InsertReadings(line, run);
    }
    cover.InsertSnapshots(line, snapshots);
}

// A cover-meter series of measurement `mode` with lines along X and Y
// (lines 62 and up run along Y). Mode 0 locates bars only: it keeps the
// snapshots and no scanned readings.
std::unique_ptr<TMeasSeries> CoverSeries(const QString &name, int mode, int xLines, int yLines, int seed)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    series->name = name;
    series->timeStamp = DemoTime + static_cast<std::uint64_t>(seed) * 3600;
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(mode);
    cover->SetTimeStamp(series->timeStamp);
    // Cross lines are laid out over a whole field, a few hundred millimetres
    // apart, each line crossing every line of the other axis; the other
    // modes keep the instrument's default spacing of lines side by side.
    const bool cross = mode == 4;
    const int xSpacing = cross ? 500 : cover->Settings().lineHeight;
    const int ySpacing = cross ? 600 : cover->Settings().gridWidth;
    if (cross) {
        cover->Settings().lineHeight = static_cast<std::uint16_t>(xSpacing);
        cover->Settings().gridWidth = static_cast<std::uint16_t>(ySpacing);
    }
    const int xLength = cross ? std::max(yLines - 1, 1) * ySpacing + 300 : 2400;
    const int yLength = cross ? std::max(xLines - 1, 1) * xSpacing + 300 : 1800;
    for (int line = 0; line < xLines; ++line) {
        AddCoverLine(*cover, line, xLength, 20 * line, seed, mode != 0);
    }
    for (int line = 0; line < yLines; ++line) {
        AddCoverLine(*cover, CoverXLineCount + line, yLength, 30 * line + 10, seed + 1, mode != 0);
    }
    return series;
}

// A half-cell potential grid with an active spot near its middle.
std::unique_ptr<TMeasSeries> CorrosionSeries(const QString &name, int seed)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    series->name = name;
    series->timeStamp = DemoTime + static_cast<std::uint64_t>(seed) * 3600;
    CCorrosionData *store = series->Corrosion();
    store->SetMeasurementMode(5);
    store->SetTimeStamp(series->timeStamp);
    for (int line = 0; line < 12; ++line) {
        for (int position = 0; position < 16; ++position) {
            const double distance = std::hypot(line - 6.0, position - 8.0 - seed);
            auto reading = std::make_unique<TCorrosionReading>();
            reading->potential = static_cast<std::int32_t>(-120 - 330 * std::exp(-distance * distance / 12.0));
            store->AddReading(std::move(reading), position, false, line, 0, true, true);
        }
    }
    return series;
}

template <typename... Series>
void AddFolder(CDeviceDoc &doc, const QString &key, Series... series)
{
    auto folder = std::make_unique<CDeviceData>();
    (folder->AppendSeries(std::move(series)), ...);
    doc.AddFolder(key, folder);
}

// Instrument folders are "<name>.DIR" on the card.
bool MarkFolders(const QString &card)
{
    QStringList folders;
    QDirIterator it(card, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        folders << it.next();
    }
    // Deepest first, so that a parent's new name does not move its children
    // away from their listed paths.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : folders) {
        if (!QDir().rename(folder, folder + QStringLiteral(".DIR"))) {
            return false;
        }
    }
    return true;
}

int Fail(const char *what)
{
    std::fprintf(stderr, "kv-make-demo: %s\n", what);
    return 1;
}

// The project and the card below `out`.
bool WriteDemo(const QString &out)
{
    const QString card = out + QStringLiteral("/card");
    if (!QDir().mkpath(card)) {
        return Fail("cannot make the output folder") == 0;
    }
    StreamIO::InitStreamIO();
    bool ok = true;
    {
        CDeviceDoc doc;
        // The root is what the program shows first: a series of each cover
        // mode (locating, single line, multi-line, area scan, cross lines)
        // and a corrosion map.
        AddFolder(doc, QStringLiteral("\\"), CoverSeries(QStringLiteral("Column"), 0, 2, 2, 0),
                  CoverSeries(QStringLiteral("Beam"), 1, 1, 1, 5), CoverSeries(QStringLiteral("Wall"), 2, 4, 3, 4),
                  CoverSeries(QStringLiteral("Floor"), 3, 5, 5, 6), CoverSeries(QStringLiteral("Slab"), 4, 4, 4, 7),
                  CorrosionSeries(QStringLiteral("Parking"), 2));
        // The area scan is stored open, so the first window shows a graph.
        doc.LookupFolder(QStringLiteral("\\"))->SetExpanded(3, true);
        AddFolder(doc, QStringLiteral("\\Bridge\\"), CoverSeries(QStringLiteral("Pier"), 2, 3, 2, 1));
        // Two neighbouring parts of one deck, on the same grid: they merge.
        AddFolder(doc, QStringLiteral("\\Bridge\\Deck\\"), CorrosionSeries(QStringLiteral("Deck West"), 0),
                  CorrosionSeries(QStringLiteral("Deck East"), 3));
        AddFolder(doc, QStringLiteral("\\Garage\\"), CorrosionSeries(QStringLiteral("Level1"), 1),
                  CoverSeries(QStringLiteral("Ramp"), 4, 2, 2, 3));
        if (!doc.SaveToFile(QDir(out).filePath(QStringLiteral("Demo.zvm")))) {
            ok = Fail("cannot write the project") == 0;
        } else if (!doc.ExportDeviceFiles(card) || !MarkFolders(card)) {
            ok = Fail("cannot write the instrument card") == 0;
        }
        doc.Clear();
    }
    StreamIO::ShutdownStreamIO();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString out;
    QString address;
    const QStringList args = QCoreApplication::arguments();
    bool usage = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == u"--address" && i + 1 < args.size()) {
            address = args[++i];
        } else {
            usage = true;
        }
    }
    // Only a loopback address: the settings must never send a search meant
    // for the demo anywhere else.
    static const QRegularExpression loopback(QStringLiteral("^127(\\.(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])){3}$"));
    if (usage || (out.isEmpty() && address.isEmpty()) || (!address.isEmpty() && !loopback.match(address).hasMatch())) {
        std::fprintf(stderr, "usage: kv-make-demo [--out DIR] [--address 127.0.0.N]\n");
        return 2;
    }
    if (!out.isEmpty() && !WriteDemo(out)) {
        return 1;
    }
    if (address.isEmpty()) {
        return 0;
    }
    Device::CConnWizardSettings settings;
    settings.Load(Device::CConnWizardSettings::Key);
    settings.express = 0;
    settings.interfaceKind = Device::PortEthernet;
    settings.ipAddress = address;
    if (!settings.Save(Device::CConnWizardSettings::Key)) {
        return Fail("cannot write the connection settings");
    }
    return 0;
}
