#pragma once

#include <QWizardPage>

class CDevSelectSheet;
class QRadioButton;

// The opening page of mode 0: an express or a custom update.
class CWelcomePage : public QWizardPage
{
public:
    explicit CWelcomePage(CDevSelectSheet *sheet);

    void initializePage() override;
    bool validatePage() override;

    QRadioButton *ExpressChoice() const { return m_express; }
    QRadioButton *CustomChoice() const { return m_custom; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    CDevSelectSheet *m_sheet;
    QRadioButton *m_express;
    QRadioButton *m_custom;
    bool m_filled = false;
};
