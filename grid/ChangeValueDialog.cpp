/*
 * Builds the allowed values of the "Change Value" dialog and keeps its slider, edit and stored
 * value in step. SetValues (from a mode's list) or SetRangeValues (from a stepped range) fill
 * m_values, m_factor, m_digits, m_minimum and m_maximum, and Prepare sizes the slider from these,
 * so one of them must come first. A slider action snaps to a list entry, writes it to the edit and
 * may notify the owner. An edit change moves the slider back with its signals blocked. accept
 * clamps the edit's number into the range, and GetRawValue rounds and narrows it per mode.
 */
#include "grid/ChangeValueDialog.h"

#include "data/CoverSettings.h"
#include "platform/AppMessages.h"
#include "platform/UiHooks.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// std::llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
long long RoundAway(double v)
{
    return std::llround(v);
}

// Bar diameters (mm) or bar numbers of a unit system.
std::vector<double> DiameterList(int unitSystem)
{
    std::vector<double> values;
    if (unitSystem == 0) {
        for (int d = 6; d <= 40; ++d) {
            values.push_back(d);
        }
    } else if (unitSystem == 1) {
        values = {6, 9, 10, 13, 16, 19, 22, 25, 29, 32, 35, 38};
    } else {
        for (int n = 2; n <= 12; ++n) {
            values.push_back(n);
        }
    }
    return values;
}

// first, first + step, ... while the value in mm stays at or below `limitMm`;
// built by repeated addition, as the instrument lists are.
std::vector<double> InchList(double first, double step, double limitMm)
{
    std::vector<double> values;
    // `v / InchFactor` is `v` back in mm; for first 2.0, step 0.4 and limit 300 the list runs 2.0,
    // 2.4, ... up to about 11.6, because 12.0 comes to 304.8 mm.
    for (double v = first; v / CChangeValueDialog::InchFactor <= limitMm; v += step) {
        values.push_back(v);
    }
    return values;
}

// Both ends are included; the list is empty when `first` exceeds `last`.
std::vector<double> IntegerList(int first, int last)
{
    std::vector<double> values;
    for (int v = first; v <= last; ++v) {
        values.push_back(v);
    }
    return values;
}

template <typename T>
T Narrow(long long v)
{
    // The value is clamped before the cast, so it saturates instead of wrapping:
    // Narrow<std::uint8_t>(300) is 255 and Narrow<std::uint8_t>(-5) is 0.
    return static_cast<T>(std::clamp<long long>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

} // namespace

// The defaults are factor 1 and no decimals; a mode outside 0 to 5 gives an empty list, and only
// unit system 2 takes the inch branches.
CChangeValueDialog::ValueList CChangeValueDialog::BuildValueList(int mode, int unitSystem, int minimumCover)
{
    ValueList list;
    const bool inch = unitSystem == 2;
    switch (mode) {
    case 0: list.values = DiameterList(unitSystem); break;
    case 1:
        list.values = DiameterList(unitSystem);
        // Mode 1 is mode 0's list with 0 put first.
        list.values.insert(list.values.begin(), 0.0);
        break;
    case 2:
        if (inch) {
            list.factor = InchFactor;
            list.digits = 1;
            list.values = InchList(2.0, 0.4, 300);
        } else {
            list.factor = 0.1;
            // The values are made from integers times 0.1 instead of being summed, which gives 5.0
            // to 30.0 in steps of 1.0; with factor 0.1 a display value of 12.0 is stored as 120.
            for (int i = 50; i <= 300; i += 10) {
                list.values.push_back(i * 0.1);
            }
        }
        break;
    case 3:
        if (inch) {
            list.factor = InchFactor;
            list.digits = 2;
            list.values = InchList(0.40, 0.04, 142);
        } else {
            list.values = IntegerList(10, 142);
        }
        break;
    case 4: {
        // A minimum cover below 10 starts the list at 20; otherwise it starts 10 above it, e.g. 35
        // gives 45.
        const int start = minimumCover < 10 ? 20 : minimumCover + 10;
        if (inch) {
            list.factor = InchFactor;
            list.digits = 2;
            // The start is converted and rounded to a multiple of 0.04: 20 gives 0.7874, /0.04 is
            // 19.685, which rounds to 20, so the list starts at 0.80.
            list.values = InchList(static_cast<double>(RoundAway(start * InchFactor / 0.04)) * 0.04, 0.04, 142);
        } else {
            // The metric list runs to 190, while the inch list stops at 142 mm.
            list.values = IntegerList(start, 190);
        }
        break;
    }
    case 5:
        if (inch) {
            list.factor = InchFactor;
            list.digits = 2;
            list.values = InchList(0.04, 0.04, 50);
        } else {
            list.values = IntegerList(1, 50);
        }
        break;
    default: break;
    }
    return list;
}

// Only stores the mode and the owner; the value list stays empty until SetValues or
// SetRangeValues.
CChangeValueDialog::CChangeValueDialog(int mode, QObject *owner, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_owner(owner)
{
    setWindowTitle(QStringLiteral("Change Value"));
}

void CChangeValueDialog::SetNotify(unsigned messageId, int seriesIndex)
{
    // A message id of 0 keeps OnSliderAction from sending anything.
    m_messageId = messageId;
    m_notifyParam = seriesIndex;
}

void CChangeValueDialog::SetValues(double current, int unitSystem, const QString &label)
{
    m_value = current;
    m_unitSystem = unitSystem;
    m_label = label;
    int minimumCover = 0;
    // The cover setting is read only for mode 4 with settings set; otherwise 0 is passed, which
    // starts mode 4 at 20.
    if (m_mode == 4 && m_settings != nullptr) {
        minimumCover = m_settings->GetMinCoverValue();
    }
    ValueList list = BuildValueList(m_mode, unitSystem, minimumCover);
    m_values = std::move(list.values);
    m_factor = list.factor;
    m_digits = list.digits;
    // An empty list gives a range of 0 to 0.
    m_minimum = m_values.empty() ? 0.0 : m_values.front();
    m_maximum = m_values.empty() ? 0.0 : m_values.back();
}

void CChangeValueDialog::SetRangeValues(const QString &caption, double current, double minimum, double maximum,
                                        double step, double factor, int digits)
{
    m_label = caption;
    m_unitSystem = 4;
    // A factor of 0 becomes 1, so GetValue's division and the factor times values below stay
    // meaningful.
    m_factor = factor != 0.0 ? factor : 1.0;
    m_digits = digits;
    m_value = current * m_factor;
    m_values.clear();
    // With a step of 0 or less the list stays empty; minimum 0, maximum 1, step 0.25 and factor 10
    // give 0, 2.5, 5, 7.5 and 10.
    if (step > 0.0) {
        for (double b = minimum; b <= maximum; b += step) {
            m_values.push_back(m_factor * b);
        }
    }
    m_minimum = m_factor * minimum;
    // When the step does not divide the range, the maximum is the last entry reached, which is
    // below `m_factor * maximum`.
    m_maximum = m_values.empty() ? m_factor * maximum : m_values.back();
}

int CChangeValueDialog::GetRawValue() const
{
    switch (m_mode) {
    case 0:
    case 1: {
        // In modes 0 and 1, unit systems 2 and 3 scale the value by 3.175; the rounded result is
        // clamped to 0 to 255.
        const double mm = (m_unitSystem == 2 || m_unitSystem == 3) ? m_value * 3.175 : m_value;
        return Narrow<std::uint8_t>(RoundAway(mm));
    }
    // Mode 2 alone is narrowed to the signed 16-bit range.
    case 2: return Narrow<std::int16_t>(RoundAway(m_value / m_factor));
    default: return Narrow<std::uint8_t>(RoundAway(m_value / m_factor));
    }
}

QString CChangeValueDialog::Format(double value) const
{
    return QString::number(value, 'f', m_digits);
}

void CChangeValueDialog::Prepare()
{
    // The controls are built only once; a second call, e.g. DoModal after Prepare, keeps them.
    if (m_slider != nullptr) {
        return;
    }
    setWindowTitle(m_label);
    auto *layout = new QGridLayout(this);
    m_caption = new QLabel(m_label, this);
    m_edit = new QLineEdit(this);
    // A sign and a decimal point as well as digits: potentials are negative.
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), m_edit));
    m_slider = new QSlider(Qt::Horizontal, this);
    // Display units times SliderScale, truncated to int: a range of 5.0 to 30.0 becomes 10000 to
    // 60000.
    m_slider->setRange(static_cast<int>(m_minimum * SliderScale), static_cast<int>(m_maximum * SliderScale));
    m_slider->setValue(static_cast<int>(m_value * SliderScale));
    m_minText = new QLabel(Format(m_minimum), this);
    m_maxText = new QLabel(Format(m_maximum), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_caption, 0, 0, 1, 2);
    layout->addWidget(m_edit, 0, 2);
    layout->addWidget(m_minText, 1, 0);
    layout->addWidget(m_slider, 1, 1);
    layout->addWidget(m_maxText, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected before the edit's text is set, so that initial text also places the slider.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) { OnEditChange(text); });
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) { OnSliderAction(action); });
    m_edit->setText(Format(m_value));
    // The edit is disabled unless SetValueEditable(true) was called before Prepare.
    m_edit->setEnabled(m_editable);
    m_slider->setFocus();
}

int CChangeValueDialog::DoModal()
{
    Prepare();
    // Maps the Qt result onto IDOK or IDCANCEL for callers of the CChangeValueDlg interface.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CChangeValueDialog::OnSliderAction(int action)
{
    // The slider position is turned back into display units.
    const double p = m_slider->sliderPosition() / SliderScale;
    const auto atOrAbove = [this](double v) {
        return std::find_if(m_values.begin(), m_values.end(), [v](double x) { return x >= v; });
    };
    std::vector<double>::const_iterator chosen;
    // Stepping down takes the entry before the first entry at or above p; with values 10, 11, 12
    // and p at 11.0 that is 10, and at the first entry it stays there.
    if (action == QAbstractSlider::SliderSingleStepSub) {
        chosen = atOrAbove(p);
        if (chosen != m_values.begin() && chosen != m_values.end()) {
            --chosen;
        }
    } else {
        // The 0.0001 tolerance still finds an entry whose position was truncated slightly below it
        // by the int conversion.
        chosen = atOrAbove(p - 0.0001);
    }
    if (chosen == m_values.end()) {
        // Nothing to snap to: the slider stays where the value is.
        m_slider->setSliderPosition(static_cast<int>(std::llround(m_edit->text().toDouble() * SliderScale)));
        return;
    }
    const double value = *chosen;
    // Setting the text runs OnEditChange, which moves the slider onto the chosen entry's exact
    // position.
    m_edit->setText(Format(value));
    // The value in display units is truncated to an integer for the message, e.g. 12.5 sends 12.
    if (m_owner != nullptr && m_messageId != 0) {
        // Delivered before the next key is read: a value still queued when
        // Cancel puts the start value back would land after it and stay.
        SendAppMessage(m_owner, m_messageId, static_cast<WParam>(m_notifyParam),
                       static_cast<LParam>(static_cast<long long>(value)));
    }
}

void CChangeValueDialog::OnEditChange(const QString &text)
{
    // Blocked so the slider's signals do not run OnSliderAction, which would snap the value and
    // overwrite the text being typed.
    const QSignalBlocker block(m_slider);
    // Text that does not parse, e.g. "-", counts as 0.
    m_slider->setSliderPosition(static_cast<int>(std::llround(text.toDouble() * SliderScale)));
}

void CChangeValueDialog::accept()
{
    bool ok = false;
    // Without Prepare there is no edit, and the value set earlier is kept.
    double value = m_edit != nullptr ? m_edit->text().toDouble(&ok) : m_value;
    if (m_edit != nullptr && !ok) {
        // Text that does not parse, e.g. "." or "-", is taken as 0 before clamping.
        value = 0.0;
    }
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires, even when
    // m_maximum is below m_minimum.
    m_value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    QDialog::accept();
}
