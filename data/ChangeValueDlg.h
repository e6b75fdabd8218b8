#pragma once

#include <QString>

// The "Change Value" dialog as the document's editors see it. The list page
// implements it with a window; tests implement it with a script. Created
// through DocumentHooks::createChangeValueDlg.
class CChangeValueDlg
{
public:
    // The mode the document's corrosion editors ask for.
    static constexpr int ModeCorrosionValue = 6;

    virtual ~CChangeValueDlg() = default;

    // While the chosen value changes, the dialog posts `messageId` to its
    // owner with wParam = seriesIndex and lParam = the value truncated to
    // an integer. It writes the value nowhere itself.
    virtual void SetNotify(unsigned messageId, int seriesIndex) = 0;

    // Caption and current value; the allowed values are
    // factor x (minimum + k x step) for k = 0, 1, ... while
    // minimum + k x step does not exceed maximum.
    virtual void SetRangeValues(const QString &caption, double current, double minimum, double maximum, double step,
                                double factor, int digits) = 0;

    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;

    // The value chosen when the dialog ended. The last live message may
    // still be queued when DoModal returns, so the editors write this value
    // once more on OK.
    virtual double GetValue() const = 0;
};
