#pragma once

#include <QWizardPage>

#include <cstdint>

class CAutoUpdate;
class QLabel;
class QProgressBar;

// The wizard's second page: downloads the chosen installer with a progress
// bar, then tells where it was saved.
class CPageDownload : public QWizardPage
{
public:
    explicit CPageDownload(CAutoUpdate *sheet);

    void initializePage() override;
    bool isComplete() const override { return m_done; }

    // On the UI thread, from the transfer.
    void ShowProgress(std::uint64_t written, std::uint64_t total);
    void ShowSaved(const QString &path);
    void ShowError(const QString &text);

    QString TitleText() const;
    QString AmountText() const;
    int Percent() const;
    bool Done() const { return m_done; }

private:
    CAutoUpdate *m_sheet;
    QLabel *m_title;
    QProgressBar *m_bar;
    QLabel *m_amount;
    bool m_done = false;
};
