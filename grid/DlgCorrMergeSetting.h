#pragma once

#include <QDialog>
#include <QImage>

#include <array>
#include <functional>

class CCorrosionData;
class CDeviceDoc;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;

// "Merge Settings": where the next series lies relative to the merged one
// (offsets in metres or feet, a quarter-turn rotation). OK checks the
// input, asks about overlapping readings and builds the new merged grid;
// every refusal leaves the dialog open.
class CDlgCorrMergeSetting : public QDialog
{
public:
    // The stores of series 0 of both documents.
    CDlgCorrMergeSetting(CDeviceDoc &merged, CDeviceDoc &source, bool firstStep, QWidget *parent = nullptr);

    // A copy of the merge window's plot, shown scaled as the preview.
    void SetPreviewBitmap(const QImage &bitmap);

    void OnRotate0() { SetRotation(0); }
    void OnRotate90() { SetRotation(90); }
    void OnRotate180() { SetRotation(180); }
    void OnRotate270() { SetRotation(270); }
    void OnOK();

    int Rotation() const { return m_rotation; }
    QLineEdit *OffsetEdit(int axis) const { return axis == 0 ? m_editX : m_editY; }
    QString CornerText(int corner) const;
    QString LocationTitle() const;
    const QLabel *Preview() const { return m_preview; }

    // The overlap question; by default CDlgOverlap. Answers 0 keep, 1
    // overwrite, 2 back to this dialog.
    void SetOverlapQuestion(std::function<int()> ask) { m_askOverlap = std::move(ask); }

private:
    void SetRotation(int degrees);
    void UpdateRotationControls();
    void ShowCorners();
    void ShowPreviewBitmap();

    CCorrosionData *m_merged;
    CCorrosionData *m_source;
    bool m_firstStep;
    int m_unitSystem;
    int m_rotation = 0;
    QImage m_previewBitmap;
    std::function<int()> m_askOverlap;

    QLineEdit *m_editX = nullptr;
    QLineEdit *m_editY = nullptr;
    std::array<QAbstractButton *, 4> m_rotationButtons{};
    std::array<QLabel *, 4> m_corners{};
    QLabel *m_preview = nullptr;
    QGroupBox *m_location = nullptr;
};
