#pragma once

#include <QString>

class CCoverSettings;

// The "Change Value" dialog as the document's editors see it. The list page
// implements it with a window; tests implement it with a script. Created
// through DocumentHooks::createChangeValueDlg.
class CChangeValueDlg
{
public:
    // The mode the document's corrosion editors ask for.
    static constexpr int ModeCorrosionValue = 6;

    virtual ~CChangeValueDlg() = default;

    // While the chosen value changes, the dialog sends `messageId` to its
    // owner with wParam = seriesIndex and lParam = the value truncated to
    // an integer, each delivered before the dialog reads further input, so
    // none is left over when DoModal returns. It writes the value nowhere
    // itself.
    virtual void SetNotify(unsigned messageId, int seriesIndex) = 0;

    // Caption and current value; the allowed values are
    // factor x (minimum + k x step) for k = 0, 1, ... while
    // minimum + k x step does not exceed maximum.
    virtual void SetRangeValues(const QString &caption, double current, double minimum, double maximum, double step,
                                double factor, int digits) = 0;

    // Modes 0 to 5 pick an instrument setting from a fixed list of the unit
    // system: 0 bar diameter, 1 the same with a leading 0, 2 bar spacing,
    // 3 minimum cover, 4 maximum cover (its list starts above the minimum
    // cover of the settings given with SetCoverSettings), 5 cover offset.
    // `current` is in display units.
    virtual void SetValues(double, int, const QString &) {}
    // The record mode 4 reads the minimum cover from; not owned.
    virtual void SetCoverSettings(const CCoverSettings *) {}
    // Whether the value can also be typed (off: only the slider changes it).
    virtual void SetValueEditable(bool) {}

    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;

    // The value chosen when the dialog ended. The last live message may
    // still be queued when DoModal returns, so the editors write this value
    // once more on OK.
    virtual double GetValue() const = 0;
    // The chosen value as the instrument's integer setting (modes 0 to 5).
    virtual int GetRawValue() const { return static_cast<int>(GetValue()); }
};
