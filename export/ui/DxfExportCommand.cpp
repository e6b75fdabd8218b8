#include "export/ui/DxfExportCommand.h"

#include "data/DocumentHooks.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"

#include <cmath>

namespace {

void Tell(unsigned id)
{
    DocumentUi::Message(id, LoadResString(id), MB_OK);
}

} // namespace

QString CDxfExportCommand::BaseName(const QString &chosenPath)
{
    const qsizetype slash = chosenPath.lastIndexOf(u'/');
    const qsizetype dot = chosenPath.lastIndexOf(u'.');
    return dot > slash ? chosenPath.left(dot) : chosenPath;
}

QString CDxfExportCommand::FileName(const QString &base, int k, int n)
{
    return n == 1 ? base + QStringLiteral(".dxf") : QStringLiteral("%1-%2.dxf").arg(base).arg(k);
}

bool CDxfExportCommand::TakeSeries(std::vector<int> &taken)
{
    int others = 0;
    for (int series = 0; series < m_source.SeriesCount(); ++series) {
        if (!m_source.IsSelected(series))
            continue;
        if (m_source.IsCorrosion(series))
            taken.push_back(series);
        else
            ++others;
    }
    if (others > 0) {
        Tell(taken.empty() ? 57 : 56);
        if (taken.empty())
            return false;
    }
    if (taken.empty()) {
        Tell(54);
        return false;
    }
    return true;
}

int CDxfExportCommand::RunInteractive()
{
    std::vector<int> taken;
    if (!TakeSeries(taken))
        return 0;
    m_source.OpenDetailRows(taken);
    const QString chosen = DocumentUi::SaveFileDialog({}, QStringLiteral("DXF Files (*.dxf)|*.dxf||"),
                                                      QStringLiteral("dxf"));
    if (!chosen.isEmpty())
        Write(taken, chosen);
    return 0;
}

void CDxfExportCommand::Run(const QString &chosenPath)
{
    std::vector<int> taken;
    if (TakeSeries(taken))
        Write(taken, chosenPath);
}

void CDxfExportCommand::Write(const std::vector<int> &taken, const QString &chosenPath)
{
    const QString base = BaseName(chosenPath);
    const int n = static_cast<int>(taken.size());
    m_source.SetProgress(0, LoadResString(30321));
    for (int k = 1; k <= n; ++k) {
        m_source.SetProgress(static_cast<int>(std::lround(100.0 / n * k)), {});
        const QString path = FileName(base, k, n);
        if (m_source.BuildSeriesDxf(taken[static_cast<std::size_t>(k - 1)], path) == 0)
            m_written << path;
        else
            m_failed << path;
    }
    m_source.FinishProgress();

    if (!m_failed.isEmpty()) {
        QStringList texts;
        for (const QString &path : m_failed)
            texts << LoadResString(30327).replace(QStringLiteral("%s"), path);
        DocumentUi::Message(30327, texts.join(QStringLiteral("\n\n")), MB_OK | MB_ICONERROR);
    }
}
