#pragma once

#include <QWidget>

class CDeviceDoc;
class CLocalTree;

// The main window's left pane: it only hosts the folder tree, which covers
// it whole.
class CLeftView : public QWidget
{
public:
    explicit CLeftView(QWidget *parent);

    // Creates the tree (once), single-selection, attached to the document as
    // a view and command target of ".zvm" projects.
    void SetDocument(CDeviceDoc *doc);
    CDeviceDoc *GetDocument() const { return m_doc; }
    // Null until SetDocument.
    CLocalTree *GetTree() const { return m_tree; }

private:
    CDeviceDoc *m_doc = nullptr;
    CLocalTree *m_tree = nullptr;
};
