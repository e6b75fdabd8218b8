#include "grid/DateTimeDlg.h"

#include "platform/DateTimePicture.h"
#include "platform/SettingsGlobals.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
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
    setWindowTitle(LoadResString(IdsAdjustTime));
    m_timeText->setReadOnly(true);
    m_dateText->setReadOnly(true);
    // The four date pictures read the same as Qt display formats.
    m_datePicker->setDisplayFormat(GetDateFormatText());
    m_datePicker->setCalendarPopup(true);
    m_timePicker->setDisplayFormat(ClockPictures().editor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Two columns, the stamp as recorded and the new one, a row each for
    // the date and the time; each row's label takes the user to the field
    // that can be changed.
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(LoadResString(IdsTimeShiftRecorded), this), 0, 1);
    layout->addWidget(new QLabel(LoadResString(IdsTimeShiftNew), this), 0, 2);
    auto *dateLabel = new QLabel(LoadResString(IdsTimeShiftDate), this);
    dateLabel->setBuddy(m_datePicker);
    auto *timeLabel = new QLabel(LoadResString(IdsTimeShiftTime), this);
    timeLabel->setBuddy(m_timePicker);
    layout->addWidget(dateLabel, 1, 0);
    layout->addWidget(m_dateText, 1, 1);
    layout->addWidget(m_datePicker, 1, 2);
    layout->addWidget(timeLabel, 2, 0);
    layout->addWidget(m_timeText, 2, 1);
    layout->addWidget(m_timePicker, 2, 2);
    layout->addWidget(buttons, 3, 0, 1, 3);
    m_dateText->setAccessibleName(LoadResString(IdsTimeShiftRecordedDate));
    m_timeText->setAccessibleName(LoadResString(IdsTimeShiftRecordedTime));
    // The recorded stamp is only read: Tab goes from picker to picker.
    m_dateText->setFocusPolicy(Qt::NoFocus);
    m_timeText->setFocusPolicy(Qt::NoFocus);
    m_datePicker->setFocus();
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
