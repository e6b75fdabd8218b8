#pragma once

#include "platform/draw/DcTypes.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class CGridDefaultCell;
class CImageList;
class Dc;
class GridCtrl;
class QImage;

// Item state flags.
enum : unsigned {
    GVIS_FOCUSED = 0x01,
    GVIS_SELECTED = 0x02,
    GVIS_DROPHILITED = 0x04,
    GVIS_READONLY = 0x08,
    GVIS_FIXED = 0x10,
    GVIS_FIXEDROW = 0x20,
    GVIS_FIXEDCOL = 0x40,
    GVIS_MODIFIED = 0x80
};

// The root of the grid's cells. A cell draws itself in five overridable
// steps (background, focus frame, image, sort arrow, text), carries a merge
// range, keeps the fitted form of its text, and answers the grid's mouse,
// cursor and tooltip questions. Everything is drawn through a Dc, so the
// same code paints the screen, a printer and a measuring Dc.
class CGridCellBase
{
public:
    CGridCellBase() = default;
    virtual ~CGridCellBase() = default;
    CGridCellBase(const CGridCellBase &) = delete;
    CGridCellBase &operator=(const CGridCellBase &) = delete;

    virtual void SetText(const QString &text) = 0;
    virtual void SetTipText(const QString &text) = 0;
    virtual void SetImage(int index) = 0;
    virtual void SetData(long long value) = 0;
    virtual void SetState(unsigned state) { m_state = state; }
    virtual void SetFormat(unsigned format) = 0;
    virtual void SetTextClr(COLORREF colour) = 0;
    virtual void SetBackClr(COLORREF colour) = 0;
    virtual void SetSelTextClr(COLORREF colour) = 0;
    virtual void SetSelBackClr(COLORREF colour) = 0;
    virtual void SetFont(const DcFont *font) = 0;
    virtual void SetMargin(int pixels) = 0;
    virtual void SetGrid(GridCtrl *grid) = 0;
    virtual void SetCoords(int row, int column) = 0;
    virtual void SetInvertOnSelect(bool on) = 0;
    virtual void SetDrawBorder(bool on) = 0;

    virtual QString GetText() const = 0;
    virtual QString GetTipText() const = 0;
    virtual QString GetDisplayText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual long long GetData() const = 0;
    virtual unsigned GetState() const { return m_state; }
    virtual unsigned GetFormat() const = 0;
    virtual COLORREF GetTextClr() const = 0;
    virtual COLORREF GetBackClr() const = 0;
    virtual COLORREF GetSelTextClr() const = 0;
    virtual COLORREF GetSelBackClr() const = 0;
    // The cell's own font, else its default cell's; none without either.
    virtual std::optional<DcFont> GetFont() const = 0;
    virtual std::optional<DcFont> GetFontObject() const { return GetFont(); }
    virtual GridCtrl *GetGrid() const = 0;
    virtual int GetMargin() const = 0;
    virtual bool GetInvertOnSelect() const = 0;
    virtual bool GetDrawBorder() const = 0;
    // The grid's default cell for this cell's fixed-row and fixed-column
    // flags; null without a grid.
    CGridDefaultCell *GetDefaultCell() const;
    virtual bool IsDefaultFont() const = 0;
    virtual bool IsEditing() const = 0;

    bool IsFocused() const { return (GetState() & GVIS_FOCUSED) != 0; }
    bool IsFocusedInMerge(int row) const;
    bool IsMerged() const { return m_mergeFirst != -1 && m_mergeLast != -1; }
    bool IsFixed() const { return (GetState() & GVIS_FIXED) != 0; }
    bool IsFixedCol() const { return (GetState() & GVIS_FIXEDCOL) != 0; }
    bool IsFixedRow() const { return (GetState() & GVIS_FIXEDROW) != 0; }
    bool IsSelected() const { return (GetState() & GVIS_SELECTED) != 0; }
    bool IsReadOnly() const { return (GetState() & GVIS_READONLY) != 0; }
    bool IsModified() const { return (GetState() & GVIS_MODIFIED) != 0; }
    bool IsDropHighlighted() const { return (GetState() & GVIS_DROPHILITED) != 0; }

    void SetMerge(int first, int last)
    {
        m_mergeFirst = first;
        m_mergeLast = last;
    }
    int MergeFirst() const { return m_mergeFirst; }
    int MergeLast() const { return m_mergeLast; }
    void SetRightImage(int index) { m_rightImage = index; }
    int GetRightImage() const { return m_rightImage; }

    // Copies the look and content of another cell; format and margin are
    // copied resolved, so the copy no longer follows its default cell.
    virtual void CopyFrom(const CGridCellBase &other);
    virtual void Reset();

    virtual bool DrawBackground(Dc *dc, int row, int col, CRect rect, bool print);
    virtual bool DrawBorder(Dc *dc, int row, int col, CRect rect, bool print);
    virtual bool DrawText(Dc *dc, int row, int col, CRect rect, bool print);
    virtual bool DrawImage(Dc *dc, int row, int col, CRect rect, bool print);
    virtual bool DrawSortArrow(Dc *dc, int row, int col, CRect rect, bool print);
    virtual bool Draw(Dc *dc, int row, int col, CRect rect, bool erase = true, bool print = false);

    virtual bool GetTextRect(CRect *rect) const;
    virtual bool GetTipTextRect(CRect *rect) const { return GetTextRect(rect); }
    virtual QSize GetTextExtent(const QString &text, Dc *dc) const;
    virtual QSize GetCellExtent(Dc *dc) const;

    virtual bool Edit(int, int, const CRect &, QPoint, unsigned, QChar) { return false; }
    virtual bool ValidateEdit(const QString &) { return true; }
    virtual void EndEdit() {}
    virtual bool PrintCell(Dc *dc, int row, int col, CRect rect);
    virtual bool OnPostPaint() { return true; }

    virtual bool GetHotRect(int x, int y, CRect *rect, QString *title, QString *text) const = 0;
    virtual bool SetHotRect(const CRect *rect, const QString &title, const QString &text) = 0;
    virtual bool ClearHotRects() = 0;

    // Points are relative to the cell's top-left corner.
    virtual void OnClick(QPoint) {}
    virtual void OnEndEdit() {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseOver() {}
    virtual void OnMouseLeave() {}
    virtual void OnClickDown(QPoint) {}
    virtual void OnRClick(QPoint) {}
    virtual void OnRClickDown(QPoint) {}
    virtual void OnDblClick(QPoint) {}
    // The cursor over the cell; the arrow unless a cell says otherwise.
    virtual Qt::CursorShape OnSetCursor() { return Qt::ArrowCursor; }

    COLORREF GetEffectiveTextClr() const;
    COLORREF GetEffectiveBackClr() const;

    // The text as DrawText shows it in a text width: whole while its extent
    // is below the width, else shortened with ".", ".." or "...".
    QString FittedText(Dc *dc, int width);
    // Whether DrawText in `rect` (the cell's) would shorten the text.
    bool IsTextCutOff(Dc *dc, CRect rect) const;

    static COLORREF Invert(COLORREF c) { return 0xFFFFFFu - (c & 0xFFFFFFu); }

protected:
    enum class ImageStyle { Normal, Blend25, Blend50, Mask };
    // An image of an image list at (x, y) in its own size.
    static void DrawListImage(Dc *dc, const QImage &image, int x, int y, ImageStyle style, COLORREF back);
    const CImageList *GridImageList() const;
    void ResetBase();
    void ForgetTextCache()
    {
        m_shownLength = -1;
        m_measuredWidth = -1;
    }
    void ForgetTextHeight() { m_textHeight = -1; }
    // The back and text colours of the drawing steps, and whether the
    // default cell needed for them exists.
    bool StepColours(bool print, bool printerBack, COLORREF *back, COLORREF *text) const;
    void Draw3dEdges(Dc *dc, const CRect &rect) const;

private:
    unsigned m_state = 0;
    int m_shownLength = -1;
    int m_ellipsis = 3;
    int m_measuredWidth = -1;
    int m_textHeight = -1;
    int m_mergeFirst = -1;
    int m_mergeLast = -1;
    int m_rightImage = 0;
};
