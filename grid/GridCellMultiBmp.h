#pragma once

#include "grid/GridCellGradient.h"

#include <vector>

class CImageList;

// One freely placed image of a multi-image cell; `image` is also its name.
struct MULTIBMPINFO
{
    int image = 0;
    int order = 0;
    bool hidden = false;
    double x = 0;
    double y = 0;
    bool xFromLeft = true;
    bool yFromTop = true;
    bool xCentred = false;
    bool yCentred = false;
    bool xInPercent = false;
    bool yInPercent = false;
    bool print = true;
};

// A gradient cell with images from an image list that can be shown, hidden
// and clicked.
class CGridCellMultiBmp : public CGridCellGradient
{
public:
    void SetImageList(const CImageList *list) { m_images = list; }
    // Equal orders keep the order they were inserted in.
    void InsertImage(const MULTIBMPINFO &slot);
    void SetImageState(int image, bool hidden);
    int GetClickedImage() const { return m_clicked; }
    const std::vector<MULTIBMPINFO> &Slots() const { return m_slots; }

    bool Draw(Dc *dc, int row, int col, CRect rect, bool erase = true, bool print = false) override;
    QSize GetCellExtent(Dc *dc) const override;
    bool PrintCell(Dc *dc, int row, int col, CRect rect) override;
    void OnClick(QPoint point) override;

protected:
    // Where a slot's image lands in a cell rectangle.
    QPoint Place(const MULTIBMPINFO &slot, const CRect &rect) const;

private:
    const CImageList *m_images = nullptr;
    std::vector<MULTIBMPINFO> m_slots;
    int m_clicked = -1;
};
