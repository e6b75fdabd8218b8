#pragma once

#include "device/ui/DevSelectLogic.h"

#include <QWizardPage>

#include <vector>

class CDevSelectSheet;
class QComboBox;

// "Choose device type": the instrument type whose driver the search uses.
class CDevSelectPage : public QWizardPage
{
public:
    static constexpr unsigned HelpContext = 21002;

    explicit CDevSelectPage(CDevSelectSheet *sheet);

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;

    QComboBox *TypeList() const { return m_types; }

private:
    CDevSelectSheet *m_sheet;
    QComboBox *m_types;
    bool m_filled = false;
};
