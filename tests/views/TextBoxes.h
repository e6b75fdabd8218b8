#pragma once

#include "platform/draw/RecordingDc.h"

#include <QString>

#include <vector>

// The boxes of the texts a RecordingDc saw drawn, for overlap checks.
struct TextBox
{
    QString text;
    CRect box;
};

inline std::vector<TextBox> TextBoxes(const RecordingDc &dc)
{
    std::vector<TextBox> boxes;
    for (const DcCall &c : dc.Calls()) {
        if (c.op == QStringLiteral("TextOut")) {
            boxes.push_back({c.text, CRect(c.args[2], c.args[3], c.args[4], c.args[5])});
        } else if (c.op == QStringLiteral("DrawText")) {
            boxes.push_back({c.text, CRect(c.args[4], c.args[5], c.args[6], c.args[7])});
        }
    }
    return boxes;
}

// "a / b" for the first two boxes that overlap; empty when none do.
inline QString FirstOverlap(const std::vector<TextBox> &boxes)
{
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (!boxes[i].box.Intersect(boxes[j].box).IsRectEmpty()) {
                return boxes[i].text + QStringLiteral(" / ") + boxes[j].text;
            }
        }
    }
    return {};
}
