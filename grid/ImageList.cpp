/*
 * Keeps every image in the list's one size and in premultiplied ARGB; an index stays valid because
 * nothing is removed.
 */
#include "grid/ImageList.h"

int CImageList::Add(const QImage &image)
{
    // The scaling ignores the aspect ratio.
    QImage copy = image.size() == m_size ? image : image.scaled(m_size);
    m_images.push_back(copy.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return Count() - 1;
}

const QImage *CImageList::Get(int index) const
{
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return &m_images[static_cast<std::size_t>(index)];
}
