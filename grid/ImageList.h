#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// Images of one size, drawn by index (the cells' icons and grippers).
class CImageList
{
public:
    explicit CImageList(QSize size = QSize(16, 16)) : m_size(size) {}

    // Returns the index of the image added; a picture of another size is
    // scaled to the list's size.
    int Add(const QImage &image);
    // Null for an index the list does not know.
    const QImage *Get(int index) const;
    int Count() const { return static_cast<int>(m_images.size()); }
    QSize ImageSize() const { return m_size; }

private:
    QSize m_size;
    std::vector<QImage> m_images;
};
