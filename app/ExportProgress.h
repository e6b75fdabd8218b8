#pragma once

#include "app/ProgressDlg.h"

#include <QString>

#include <memory>

// The progress window of an export command of the list page: made on the
// first report, so it appears only once the command is under way.
class CExportProgress
{
public:
    explicit CExportProgress(QWidget *parent) : m_parent(parent) {}

    void Report(int position, const QString &text)
    {
        if (!m_window) {
            m_window = std::make_unique<CProgressDlg>(m_parent);
        }
        m_window->SetPos(position);
        if (!text.isEmpty()) {
            m_window->SetText(text);
        }
    }
    void Close() { m_window.reset(); }

private:
    QWidget *m_parent;
    std::unique_ptr<CProgressDlg> m_window;
};
