#pragma once

#include <QString>

#include <functional>
#include <memory>

class CDeviceData;
class CDeviceDoc;

// What saving the merged series needs of the folder tree: make the
// project's merged-data folder exist and give its path (empty when it could
// not be made), and select it once the series is in it.
struct TMergeSaveHooks
{
    std::function<QString()> ensureFolder;
    std::function<void()> selectFolder;
    // Puts the series stream into the folder; empty: read it into the
    // folder through the project document. Tests replace it.
    std::function<bool(CDeviceDoc &project, const QByteArray &stream, CDeviceData *folder)> insert;
};

// The state of a corrosion merge besides the project: the source document
// with the copy of the series being merged, and two buffers holding the
// merged result and the result before the last step (undo and redo switch
// between them). Every copy travels as an in-memory project stream.
class CCorrMergeSession
{
public:
    static constexpr const char *MergedSuffix = "_merged";

    CCorrMergeSession();
    ~CCorrMergeSession();
    CCorrMergeSession(const CCorrMergeSession &) = delete;
    CCorrMergeSession &operator=(const CCorrMergeSession &) = delete;

    // One merge step for series `index` of the project's current folder:
    // copies it into the source document (and, in the first step, into the
    // merged buffer, named with the suffix), keeps the current result in the
    // other buffer, then asks `settings` (merged buffer, source, first step)
    // to place and build. True when the step was built; a refused step
    // drops the source copy, in the first step the whole merge.
    using TSettingsRun = std::function<bool(CDeviceDoc &merged, CDeviceDoc &source, bool firstStep)>;
    bool RunStep(CDeviceDoc &project, int index, const TSettingsRun &settings);

    // Undo or redo from the series shown, by its merge-buffer marker; false
    // when nothing changed (the first step cannot be undone).
    bool Switch(int marker);

    // Puts the merged series, marked as merged, into the project's
    // merged-data folder; only then are the working documents emptied and
    // the merge over. A failure says so and keeps the result and the steps.
    bool Save(CDeviceDoc &project, const TMergeSaveHooks &hooks);
    // Drops everything the merge made.
    void Cancel();

    int StepCount() const { return m_steps; }
    bool IsRunning() const { return m_steps > 0; }
    CDeviceDoc &Current() const { return *m_current; }
    // What the merge window watches: always the current buffer.
    CDeviceDoc *const *CurrentPointer() const { return &m_current; }
    CDeviceDoc &BufferA() const { return *m_bufferA; }
    CDeviceDoc &BufferB() const { return *m_bufferB; }
    CDeviceDoc &Source() const { return *m_source; }

private:
    CDeviceDoc &Other() const { return m_current == m_bufferA.get() ? *m_bufferB : *m_bufferA; }
    void ClearAll();

    std::unique_ptr<CDeviceDoc> m_source;
    std::unique_ptr<CDeviceDoc> m_bufferA;
    std::unique_ptr<CDeviceDoc> m_bufferB;
    CDeviceDoc *m_current = nullptr;
    int m_steps = 0;
};
