#pragma once

#include <QString>

// The export commands' wait cursor: shown only while an export itself
// works, never over a dialog or a message box, where the user must see the
// normal pointer to answer.
class CExportBusyCursor
{
public:
    CExportBusyCursor();
    ~CExportBusyCursor();
    CExportBusyCursor(const CExportBusyCursor &) = delete;
    CExportBusyCursor &operator=(const CExportBusyCursor &) = delete;
};

// Takes back every busy cursor of the exports for its own life, for a
// dialog or message box shown in the middle of an export.
class CNormalCursorScope
{
public:
    CNormalCursorScope();
    ~CNormalCursorScope();
    CNormalCursorScope(const CNormalCursorScope &) = delete;
    CNormalCursorScope &operator=(const CNormalCursorScope &) = delete;

private:
    int m_taken;
};

// A message box of an export (no caption: the program's name), with the
// normal cursor over it; returns its answer.
int ShowExportMessage(const QString &text, unsigned flags);
