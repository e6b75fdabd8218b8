/*
 * Shows one unwrapped plain-text edit with OK and Cancel. SetComment loads the text and puts the
 * cursor at its end, and done copies the edit back into m_comment on every ending.
 */
#include "grid/CommentDlg.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

CCommentDlg::CCommentDlg(QWidget *parent) : QDialog(parent), m_edit(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Please enter a comment"));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CCommentDlg::SetComment(const QString &text)
{
    m_comment = text;
    m_edit->setPlainText(text);
    // Moving the cursor to the end lets typing continue after the current text.
    QTextCursor cursor = m_edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    m_edit->setFocus();
}

void CCommentDlg::done(int result)
{
    // Runs for both OK and Cancel, so the caller must check the result before using GetComment.
    m_comment = m_edit->toPlainText();
    QDialog::done(result);
}
