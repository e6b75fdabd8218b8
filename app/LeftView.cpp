/*
 * Hosts the folder tree as the left pane's only widget, with no margins or spacing so the tree
 * fills the pane. SetDocument creates the tree on its first call and reattaches it to the given
 * document on every call.
 */
#include "app/LeftView.h"

#include "app/LocalTree.h"

#include <QVBoxLayout>

namespace {

constexpr int TreeId = 111;

} // namespace

CLeftView::CLeftView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void CLeftView::SetDocument(CDeviceDoc *doc)
{
    m_doc = doc;
    if (m_tree == nullptr) {
        m_tree = new CLocalTree(this);
        m_tree->setObjectName(QStringLiteral("tree%1").arg(TreeId));
        layout()->addWidget(m_tree);
        m_tree->show();
    }
    m_tree->EnableMultiSelect(false);
    m_tree->Attach(doc, QStringLiteral("zvm"));
}
