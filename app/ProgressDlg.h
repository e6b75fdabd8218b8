#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

// A small modeless window with a text line and a bar on a scale of 0 to
// 1000, shown while a long operation runs on the UI thread. The operation
// does not return to the event loop while it works, so both setters repaint
// at once. There is no cancel button.
class CProgressDlg : public QDialog
{
public:
    static constexpr int BarId = 2066;
    static constexpr int TextId = 2067;
    static constexpr int FullScale = 1000;

    // Creates the window as a child of `parent` and shows it; destroying
    // the object destroys the window.
    explicit CProgressDlg(QWidget *parent);
    ~CProgressDlg() override;

    void SetPos(int position);
    void SetText(const QString &text);

    QProgressBar *Bar() const { return m_bar; }
    QLabel *TextLabel() const { return m_text; }

private:
    QProgressBar *m_bar;
    QLabel *m_text;
    int m_lastPos = -1;
    QString m_currentText;
};
