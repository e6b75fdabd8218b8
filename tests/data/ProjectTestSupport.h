/*
 * Shared helpers for the project file tests: reading and writing whole files, listing a folder
 * recursively, the scripted user, and FactsOf, which reduces a document to comparable values.
 * CScriptedUser's hooks capture this and write into its public logs and queues, so tests fill the
 * queues before a call and read the logs after it. FactsOf on a document walks its folders in key
 * order and each folder's series in index order, so two documents are equal only when keys, sort
 * modes and every series' facts match in the same order.
 */
#pragma once

// The user and the system around a project document, scripted: message
// boxes are recorded by string id, file dialogs answer from a queue, the
// clipboard is a map. Plus files on disk and a stream that fails part way.

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "platform/FileException.h"
#include "platform/UiHooks.h"
#include "streams/FileStream.h"
#include "tests/data/ProjectBytes.h"
#include "tests/data/SeriesSupport.h"
#include "tests/support/FailingFileStream.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <deque>
#include <map>
#include <vector>

namespace ProjectTest {

using SeriesSupport::ToQt;

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT here leaves only this helper; the test that called it keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below a folder, relative to it, sorted.
inline QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    const QDir root(folder);
    // Hidden entries are included and folders are descended into, so leftover temporary files show
    // up.
    for (const QFileInfo &info : root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir()) {
            for (const QString &inner : FilesBelow(info.filePath())) {
                files << info.fileName() + u'/' + inner;
            }
        } else {
            files << info.fileName();
        }
    }
    // Each level is sorted after its subfolders' names are prefixed, so the whole list comes out
    // in full-path order.
    files.sort();
    return files;
}

// Installs the scripted user for one test and restores the previous hooks.
class CScriptedUser
{
public:
    // Hooks are installed in member order; the Scoped members restore the previous hooks when the
    // user is destroyed.
    CScriptedUser() : m_installed(DocumentHooksSlot().Override(Script())), m_boxes(MessageBoxSlot().Override(Boxes()))
    {
    }
    CScriptedUser(const CScriptedUser &) = delete;
    CScriptedUser &operator=(const CScriptedUser &) = delete;

    std::vector<StringId> messages;
    std::vector<QString> texts;
    // Returned only for Yes/No/Cancel boxes; every other box gets IDOK.
    int answer = IDNO; // to 59399
    // One answer is taken per open dialog; an empty queue answers with an empty name.
    std::deque<QString> openAnswers;
    std::vector<QString> openDialogNames;
    // For each open dialog, the number of message boxes shown before it.
    std::vector<std::size_t> openDialogAfterMessages;
    std::deque<QString> saveAnswers;
    std::vector<QString> saveDialogNames;
    std::vector<QString> recentFiles;
    std::map<QString, QByteArray> clipboard;

private:
    // Takes the front answer, or an empty string once the queue is used up.
    static QString Next(std::deque<QString> &queue)
    {
        if (queue.empty()) {
            return {};
        }
        QString next = queue.front();
        queue.pop_front();
        return next;
    }

    MessageBoxHook Boxes()
    {
        return [this](const MessageBoxRequest &box) {
            messages.push_back(box.stringId);
            texts.push_back(box.text);
            // Yes/No boxes therefore get IDOK here, which is why the read-only test installs its
            // own box hook.
            return (box.flags & MB_TYPEMASK) == MB_YESNOCANCEL ? answer : IDOK;
        };
    }

    DocumentHooks Script()
    {
        DocumentHooks hooks;
        hooks.openFileDialog = [this](const QString &name, const QString &, const QString &) {
            openDialogNames.push_back(name);
            // The dialog is modal: whatever the document asked before it
            // was asked first.
            openDialogAfterMessages.push_back(messages.size());
            return Next(openAnswers);
        };
        hooks.saveFileDialog = [this](const QString &name, const QString &, const QString &) {
            saveDialogNames.push_back(name);
            return Next(saveAnswers);
        };
        hooks.addRecentFile = [this](const QString &path) { recentFiles.push_back(path); };
        hooks.setClipboardData = [this](const QString &mime, const QByteArray &bytes) {
            clipboard[mime] = bytes;
            return true;
        };
        hooks.clipboardData = [this](const QString &mime) -> std::optional<QByteArray> {
            const auto it = clipboard.find(mime);
            // A mime type never set gives nullopt rather than empty bytes.
            return it == clipboard.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        };
        return hooks;
    }

    HookSlot<DocumentHooks>::Scoped m_installed;
    HookSlot<MessageBoxHook>::Scoped m_boxes;
};

using KvTest::CFailingFileStream;

// Per-series facts that a save and a reopen must keep.
struct TSeriesFacts
{
    QString name, source, comment;
    int kind = 0, statMode = 0, view = 0, zoomX = 0, zoomY = 0, mode = 0, type = 0, unit = 0;
    bool expanded = false;
    std::uint64_t time = 0;
    std::int16_t lines = 0;
    double length = 0.0;
    int count = 0;
    std::vector<double> statistics;

    // Compares every field including statistics; operator<< prints only a few of them to identify
    // a series in gtest output.
    friend bool operator==(const TSeriesFacts &, const TSeriesFacts &) = default;
    friend std::ostream &operator<<(std::ostream &os, const TSeriesFacts &f)
    {
        return os << f.name.toStdString() << " kind " << f.kind << " lines " << f.lines << " count " << f.count;
    }
};

inline TSeriesFacts FactsOf(TMeasSeries &s)
{
    TSeriesFacts f;
    f.name = s.name;
    f.source = s.sourceText;
    f.comment = s.GetFileComment();
    f.kind = s.kind;
    f.statMode = s.statMode;
    f.view = s.currentView;
    f.zoomX = s.zoomX;
    f.zoomY = s.zoomY;
    f.mode = s.GetMeasurementMode();
    f.type = s.GetPredominantReadingType();
    f.unit = s.GetUnit();
    f.expanded = s.expanded;
    f.time = s.timeStamp;
    // Fills the line count and total length.
    s.GetLineStats(&f.lines, &f.length);
    s.CountReadings(&f.count, nullptr, 0, true);
    // The statistics are packed in a fixed order so the defaulted equality compares them element
    // by element.
    if (CCorrosionData *store = s.Corrosion()) {
        std::vector<std::uint32_t> histogram(CCorrosionData::HistogramClasses);
        std::uint32_t largest = 0, below = 0, above = 0;
        TCorrosionSummary summary;
        store->ComputeStatistics(histogram.data(), &largest, 1000, &below, &above, 10, &summary,
                                 CCorrosionData::AllLines);
        f.statistics = {summary.median,          summary.mean,          summary.deviation, double(summary.smallest),
                        double(summary.largest), double(summary.count), double(below),     double(above)};
    }
    if (CCovermeterData *store = s.Cover()) {
        int count = 0;
        double mean = 0, median = 0, deviation = 0, smallest = 0, largest = 0;
        store->ComputeLineStatistics(count, mean, median, deviation, smallest, largest, 0);
        f.statistics = {double(count), mean, median, deviation, smallest, largest};
    }
    return f;
}

// Folder key -> (sort mode, facts of its series in order).
using TDocFacts = std::map<QString, std::pair<int, std::vector<TSeriesFacts>>>;

inline TDocFacts FactsOf(const CDeviceDoc &doc)
{
    TDocFacts facts;
    for (const auto &[key, folder] : doc.GetFolders()) {
        // Creates the entry on first use, so a folder without series still appears with its sort
        // mode.
        auto &entry = facts[key];
        entry.first = folder->GetSortMode();
        // Each folder must report the same path as its key in the map.
        EXPECT_EQ(folder->GetPath(), key);
        for (int i = 0; i < folder->GetSeriesCount(); ++i) {
            entry.second.push_back(FactsOf(*folder->GetSeries(i)));
        }
    }
    return facts;
}

} // namespace ProjectTest
