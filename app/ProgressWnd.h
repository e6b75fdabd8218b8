#pragma once

#include "app/InputGate.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The cancellable popup progress window of the instrument commands: a
// caption, a text line, a bar and one button. While it is up no other
// window takes input, and the command that owns it keeps control: it steps
// the bar and pumps the event queue between its steps, then asks whether
// the user cancelled. Pressing the button (or Escape while pumping, or
// closing the window) only raises the cancelled flag; the window closes
// when the object is destroyed. It is not modal: the window system's close
// of a window a modal one blocks never arrives, and the main window's close
// must arrive to cancel the command.
class CProgressWnd : public QDialog
{
public:
    CProgressWnd(QWidget *parent, const QString &caption, const QString &cancelText, bool smooth = true);
    ~CProgressWnd() override;

    void SetText(const QString &text);
    QString GetText() const;
    // The bar runs from lower to upper; StepIt advances it by step.
    void SetRange(int lower, int upper, int step = 1);
    void SetPos(int position);
    int GetPos() const;
    // Advances by one step (never beyond the upper end); returns the
    // position before.
    int StepIt();

    // Handles every pending event (paint, the button, keys). Escape counts
    // as Cancel when asked. True while the user has not cancelled.
    bool PeekAndPump(bool cancelOnEscape = true);
    bool Cancelled() const { return m_cancelled; }
    void Cancel() { m_cancelled = true; }

    QLabel *TextLabel() const { return m_text; }
    QProgressBar *Bar() const { return m_bar; }
    QPushButton *CancelButton() const { return m_cancel; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    CInputGate m_gate{this};
    int m_step = 1;
    bool m_cancelled = false;
    bool m_cancelOnEscape = true;
};
