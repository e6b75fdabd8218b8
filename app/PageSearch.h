#pragma once

#include <QWizardPage>

class CAutoUpdate;
class QLabel;

// The wizard's first page: connects, reads the range file when the update
// is required, and chooses an installer.
class CPageSearch : public QWizardPage
{
public:
    explicit CPageSearch(CAutoUpdate *sheet);

    void initializePage() override;
    bool isComplete() const override { return m_done; }
    int nextId() const override;

    // The search ended; shows what it found.
    void ShowResult();

    QString TitleText() const;
    QString StatusText() const;
    QString MessageText() const;
    bool MessageVisible() const;
    bool Done() const { return m_done; }

private:
    void ShowFinal(const QString &status, const QString &message);

    CAutoUpdate *m_sheet;
    QLabel *m_title;
    QLabel *m_status;
    QLabel *m_message;
    bool m_done = false;
};
