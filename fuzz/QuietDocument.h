#pragma once

// The document layer as the fuzz targets need it: streams started and every
// message box answered at once, so a refused input reports without waiting.
#include "data/DocumentHooks.h"
#include "platform/UiHooks.h"
#include "streams/StreamTable.h"

inline void StartQuietDocument(DocumentHooks hooks = {})
{
    StreamIO::InitStreamIO();
    SetMessageBoxHook([](const MessageBoxRequest &) { return 1; });
    SetDocumentHooks(std::move(hooks));
}
