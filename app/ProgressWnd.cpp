/*
 * A progress window that the running command drives: the command sets the text and range, steps
 * the bar and calls PeekAndPump between steps to handle paint, clicks and keys. The button, Escape
 * while allowed, a reject and a close all end in Cancel, which only sets m_cancelled. PeekAndPump
 * and Cancelled report that flag back to the command.
 */
#include "app/ProgressWnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CProgressWnd::CProgressWnd(QWidget *parent, const QString &caption, const QString &cancelText, bool smooth)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_text(new QLabel(this)),
      m_bar(new QProgressBar(this)), m_cancel(new QPushButton(cancelText, this))
{
    setWindowTitle(caption);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(320);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // A smooth bar shows no percentage text.
    m_bar->setTextVisible(!smooth);
    // Return must not press the button by accident while a run goes on.
    m_cancel->setAutoDefault(false);
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    show();
}

CProgressWnd::~CProgressWnd() = default;

void CProgressWnd::SetText(const QString &text)
{
    m_text->setText(text);
}

QString CProgressWnd::GetText() const
{
    return m_text->text();
}

void CProgressWnd::SetRange(int lower, int upper, int step)
{
    // An empty range (nothing to do) still shows an empty bar, not a busy one.
    m_bar->setRange(lower, std::max(upper, lower + 1));
    m_bar->setValue(lower);
    m_step = step;
}

void CProgressWnd::SetPos(int position)
{
    // Positions outside the range are held at its ends.
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
}

int CProgressWnd::GetPos() const
{
    return m_bar->value();
}

int CProgressWnd::StepIt()
{
    const int before = m_bar->value();
    // Example: with a range of 0 to 10 and a step of 3 at position 9, the bar goes to 10 and 9 is
    // returned.
    SetPos(before + m_step);
    return before;
}

bool CProgressWnd::PeekAndPump(bool cancelOnEscape)
{
    // Stored before pumping so key presses handled within this pump see it.
    m_cancelOnEscape = cancelOnEscape;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Read after pumping, so a click or key handled during this pump already counts.
    return !m_cancelled;
}

void CProgressWnd::reject()
{
    // The run decides when the window goes; a close only asks it to stop.
    Cancel();
}

void CProgressWnd::keyPressEvent(QKeyEvent *event)
{
    // Escape is always consumed, so QDialog's own Escape handling, which would reject, never runs;
    // when escape-cancel is off the key does nothing.
    if (event->key() == Qt::Key_Escape) {
        if (m_cancelOnEscape) {
            Cancel();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CProgressWnd::closeEvent(QCloseEvent *event)
{
    Cancel();
    // The close is ignored so the window stays up until the object is destroyed.
    event->ignore();
}
