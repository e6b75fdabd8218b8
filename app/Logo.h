#pragma once

#include <QToolButton>

#include "resources/StringIds.h"

class QToolBar;

// The maker's logo at the right end of the toolbar's row. Pointing at it
// shows a hand, the prompt in the status bar and a tooltip (both from
// string IdsGoToMakerSite); it steps aside once the toolbar's buttons reach it.
class CLogo : public QToolButton
{
public:
    static constexpr StringId TextId = IdsGoToMakerSite;

    // A child of `frame`, kept beside `toolBar`.
    CLogo(QWidget *frame, QToolBar *toolBar);

    // Moves the button to the right end of the toolbar's row, then shows it
    // when the toolbar's buttons end left of it and hides it otherwise.
    void RecalcPosition();
    // Prompt and tooltip in the current language.
    void ApplyTexts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the toolbar's last visible button ends, in the frame's
    // coordinates (its left edge when there is none).
    int ToolBarReach() const;

    QToolBar *m_toolBar;
    bool m_placing = false;
};
