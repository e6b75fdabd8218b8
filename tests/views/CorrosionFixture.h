/*
 * Builds a CCorrosionData from six empty strings and fills it the way the views read it. Add
 * stores one reading at a line and position, then hands back the stored one fetched by position
 * and line so a test can change it in place. Edit reads the settings, lets the callable change the
 * copy, then writes it back.
 */
#pragma once

#include "data/CorrosionData.h"

#include <QString>

#include <memory>

// A corrosion store filled reading by reading, as the views see one.
class CorrosionFixture
{
public:
    CorrosionFixture()
        : store(std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString()))
    {
    }

    TCorrosionReading *Add(int line, int position, int potential, uint16_t comment = 0, uint8_t status = 0)
    {
        auto r = std::make_unique<TCorrosionReading>();
        r->potential = potential;
        r->commentId = comment;
        r->status = status;
        store->AddReading(std::move(r), position, false, line, 0, true, true);
        return store->GetReading(position, line);
    }

    void SetKR3500()
    {
        CInstrumentInfo info;
        info.Text(4) = info.Text(5) = QStringLiteral("KR3500");
        store->SetLoadedInstrumentInfo(info);
    }

    void SetComment(uint16_t id, const QString &text)
    {
        // The id is set before AddComment and the text after it, so the text lands on that
        // comment.
        store->SetNextCommentId(id);
        store->AddComment();
        store->SetCommentText(text);
    }

    template <typename F>
    void Edit(F change)
    {
        TCorrosionParams p;
        store->GetSettings(&p);
        change(p);
        store->SetSettings(p);
    }

    std::unique_ptr<CCorrosionData> store;
};
