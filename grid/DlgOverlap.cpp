/*
 * Builds the overlap question as a label above three buttons. Each button's handler stores its
 * answer and closes the dialog. Ask runs the dialog modally on the stack and returns the stored
 * answer. A dialog closed without a button, for example by Escape, keeps the initial CancelMerge
 * answer.
 */
#include "grid/DlgOverlap.h"

#include "grid/CorrMerge.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgOverlap::CDlgOverlap(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Overlapped Regions"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(LoadResString(IdsOverlapQuestion), this);
    text->setObjectName(QStringLiteral("7012"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    auto *keep = new QPushButton(LoadResString(IdsKeepExisting), this);
    keep->setObjectName(QStringLiteral("3"));
    auto *overwrite = new QPushButton(LoadResString(IdsOverwrite), this);
    overwrite->setObjectName(QStringLiteral("7011"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(keep);
    buttons->addWidget(overwrite);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(keep, &QPushButton::clicked, this, &CDlgOverlap::OnKeepExisting);
    connect(overwrite, &QPushButton::clicked, this, &CDlgOverlap::OnOverwrite);
    connect(cancel, &QPushButton::clicked, this, &CDlgOverlap::OnCancelMerge);
}

void CDlgOverlap::OnKeepExisting()
{
    Finish(KeepExisting);
}

void CDlgOverlap::OnOverwrite()
{
    Finish(Overwrite);
}

void CDlgOverlap::OnCancelMerge()
{
    Finish(CancelMerge);
}

// Every answer, cancelling the merge included, ends through accept(), so exec()'s return value
// cannot tell the answers apart; only m_result can.
void CDlgOverlap::Finish(int result)
{
    m_result = result;
    accept();
}

int CDlgOverlap::Ask(QWidget *parent)
{
    CDlgOverlap dialog(parent);
    dialog.exec();
    return dialog.Result();
}
