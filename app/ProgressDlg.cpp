#include "app/ProgressDlg.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// The window's layout in dialog units of an 8-point dialog font
// (a unit is a quarter of the average character width, an eighth of its
// height), turned into pixels.
QRect DialogUnits(int x, int y, int width, int height)
{
    constexpr int kCharWidth = 6;
    constexpr int kCharHeight = 13;
    return {x * kCharWidth / 4, y * kCharHeight / 8, width * kCharWidth / 4, height * kCharHeight / 8};
}

} // namespace

CProgressDlg::CProgressDlg(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint), m_bar(new QProgressBar(this)),
      m_text(new QLabel(QStringLiteral("Please wait while downloading..."), this))
{
    setModal(false);
    setSizeGripEnabled(true);
    const QRect client = DialogUnits(0, 0, 282, 65);
    resize(client.size());
    m_text->setObjectName(QString::number(TextId));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setGeometry(DialogUnits(6, 17, 268, 8));
    m_bar->setObjectName(QString::number(BarId));
    m_bar->setTextVisible(false);
    m_bar->setGeometry(DialogUnits(21, 37, 238, 14));
    if (parent) {
        move(parent->geometry().center() - rect().center());
    }
    show();
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetPos(int position)
{
    if (m_lastPos == -1) {
        update();
        repaint();
        m_bar->setRange(0, FullScale);
    }
    if (position == m_lastPos && position != FullScale) {
        m_lastPos = position;
        return;
    }
    if (position == FullScale) {
        // Stepping through 999 makes the full bar draw completely, also
        // when it was full already.
        m_bar->setValue(FullScale - 1);
    }
    m_bar->setValue(position);
    m_bar->repaint();
    m_lastPos = position;
}

void CProgressDlg::SetText(const QString &text)
{
    if (text == m_currentText) {
        return;
    }
    m_currentText = text;
    m_text->setText(text);
    repaint();
}
