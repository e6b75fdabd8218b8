#include "grid/DateTimeDlg.h"

#include "platform/DateTimePicture.h"
#include "platform/SettingsGlobals.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimeEdit>

#include <ctime>

namespace {

// The clock in the user's chosen style, with the seconds that a time shift
// keeps: a Win32 picture for the texts, Qt's display format for the picker.
struct SClockPictures
{
    QString text;
    QString editor;
};

SClockPictures ClockPictures()
{
    const QString chosen = GetTimeFormatText();
    if (chosen.contains(u't')) {
        return {QStringLiteral("h:mm:ss tt"), QStringLiteral("h:mm:ss AP")};
    }
    const QString hours =
        chosen.startsWith(QLatin1String("HH")) ? QStringLiteral("HH:mm:ss") : QStringLiteral("H:mm:ss");
    return {hours, hours};
}

QDateTime Local(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

} // namespace

CDateTimeDlg::CDateTimeDlg(QWidget *parent)
    : QDialog(parent), m_timeText(new QLineEdit(this)), m_dateText(new QLineEdit(this)),
      m_datePicker(new QDateEdit(this)), m_timePicker(new QTimeEdit(this))
{
    setWindowTitle(QStringLiteral("Adjust time"));
    m_timeText->setReadOnly(true);
    m_dateText->setReadOnly(true);
    // The four date pictures read the same as Qt display formats.
    m_datePicker->setDisplayFormat(GetDateFormatText());
    m_datePicker->setCalendarPopup(true);
    m_timePicker->setDisplayFormat(ClockPictures().editor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QFormLayout(this);
    layout->addRow(m_dateText, m_datePicker);
    layout->addRow(m_timeText, m_timePicker);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDateTimeDlg::SetOriginalTime(std::int64_t seconds)
{
    m_reference = seconds;
    Show();
}

void CDateTimeDlg::SetNewTime(std::int64_t seconds)
{
    m_new = seconds;
    Show();
}

void CDateTimeDlg::Show()
{
    const QDateTime reference = Local(m_reference);
    m_dateText->setText(FormatDatePicture(reference.date(), GetDateFormatText()));
    m_timeText->setText(FormatTimePicture(reference.time(), ClockPictures().text));
    const QDateTime start = Local(m_new);
    m_datePicker->setDate(start.date());
    m_timePicker->setTime(start.time());
}

bool CDateTimeDlg::IsDaylightTime(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    localtime_r(&t, &fields);
    std::tm standard = fields;
    standard.tm_isdst = 0;
    std::tm automatic = fields;
    automatic.tm_isdst = -1;
    return std::mktime(&standard) != std::mktime(&automatic);
}

std::int64_t CDateTimeDlg::GetTimeShift() const
{
    // Each picker keeps the other's part of the start stamp.
    const QDateTime start = Local(m_new);
    const std::int64_t d = QDateTime(m_datePicker->date(), start.time()).toSecsSinceEpoch();
    const std::int64_t t = QDateTime(start.date(), m_timePicker->time()).toSecsSinceEpoch();
    std::int64_t stamp = m_reference + (d - m_reference) + (t - m_reference);
    // Moving across a change of daylight-saving time keeps the clock time.
    const bool newDst = IsDaylightTime(stamp);
    const bool referenceDst = IsDaylightTime(m_reference);
    if (newDst && !referenceDst) {
        stamp += 3600;
    } else if (referenceDst && !newDst) {
        stamp -= 3600;
    }
    return stamp - m_reference;
}
