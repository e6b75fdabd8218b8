/*
 * The first wizard page, offering an Express or a Custom update as two radio buttons, each
 * followed by a wrapped description. A description follows its button's enabled state and picks
 * the button when clicked. initializePage sets the choice from the sheet's settings once and
 * disables whatever the sheet rules out. validatePage writes the choice back as express 1 or 0,
 * and each show asks the sheet for its caption suffix.
 */
#include "device/ui/WelcomePage.h"

#include "device/ui/DevSelectSheet.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

// Clicking a choice's description picks the choice, as clicking its title
// does.
class CChoiceText : public QLabel
{
public:
    // The description is a sibling of its radio button, so both belong to the group box that the
    // layout fills.
    CChoiceText(const QString &text, QRadioButton *choice) : QLabel(text, choice->parentWidget()), m_choice(choice)
    {
        setWordWrap(true);
        // The description looks as usable as its choice.
        choice->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the choice's enabled changes are acted on; every event still passes on to the base
        // filter.
        if (watched == m_choice && event->type() == QEvent::EnabledChange) {
            setEnabled(m_choice->isEnabled());
        }
        return QLabel::eventFilter(watched, event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The label's own handling runs first; clicking the text of a disabled choice does
        // nothing.
        QLabel::mouseReleaseEvent(event);
        if (m_choice->isEnabled()) {
            m_choice->click();
        }
    }

private:
    QRadioButton *m_choice;
};

// A radio button titled `title` with `text` wrapped beneath it, indented to
// the title. A radio button's own text never wraps, so a long one would set
// the wizard's width.
QRadioButton *AddChoice(QVBoxLayout *layout, const QString &title, const QString &text)
{
    auto *choice = new QRadioButton(title, layout->parentWidget());
    auto *description = new CChoiceText(text, choice);
    QStyleOptionButton option;
    option.initFrom(choice);
    // The indent is the radio indicator's width plus the gap to its title, as the style reports
    // them, so the description starts under the title.
    const int indent = choice->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, choice) +
                       choice->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, choice);
    description->setContentsMargins(indent, 0, 0, 0);
    layout->addWidget(choice);
    layout->addWidget(description);
    return choice;
}

} // namespace

CWelcomePage::CWelcomePage(CDevSelectSheet *sheet) : QWizardPage(sheet), m_sheet(sheet)
{
    setTitle(QStringLiteral("Zevrak Device Update"));

    auto *intro = new QLabel(QStringLiteral("With this tool you can update your Zevrak devices.\n"
                                            "Namely application, operating system, help or language files depending "
                                            "of the device type you have."),
                             this);
    intro->setWordWrap(true);

    auto *choiceBox = new QGroupBox(QStringLiteral("Choose how the update should be performed"), this);
    auto *choiceLayout = new QVBoxLayout(choiceBox);
    m_express = AddChoice(choiceLayout, QStringLiteral("Express (recommended)"),
                          QStringLiteral("Most decisions are made automatically. The device will be updated with the "
                                         "most recent version(s) from the server."));
    m_express->setToolTip(LoadResString(IdsTipExpress));
    m_custom = AddChoice(choiceLayout, QStringLiteral("Custom"),
                         QStringLiteral("Gives you more options: You can change settings, update from a local file, "
                                        "downgrade to an older version..."));
    m_custom->setToolTip(LoadResString(IdsTipCustom));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(choiceBox);
}

void CWelcomePage::initializePage()
{
    // The settings are loaded before the wizard runs; the page takes them
    // once, when it is first shown.
    if (m_filled) {
        return;
    }
    m_filled = true;
    (m_sheet->Settings().express != 0 ? m_express : m_custom)->setChecked(true);
    // Any nonzero express setting has checked Express and zero has checked Custom; each choice may
    // then be disabled on its own by the sheet, even the checked one.
    m_express->setEnabled(!m_sheet->ExpressChoiceDisabled());
    m_custom->setEnabled(!m_sheet->CustomChoiceDisabled());
}

bool CWelcomePage::validatePage()
{
    // The choice is stored as 1 for Express and 0 for Custom; the page never blocks Next.
    m_sheet->Settings().express = m_express->isChecked() ? 1 : 0;
    return true;
}

void CWelcomePage::showEvent(QShowEvent *event)
{
    // The caption suffix is shown on every show, not only the first, unlike initializePage's
    // one-time filling.
    m_sheet->ShowCaptionSuffix();
    QWizardPage::showEvent(event);
}
