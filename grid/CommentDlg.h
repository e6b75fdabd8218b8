#pragma once

#include <QDialog>

class QPlainTextEdit;

// "Please enter a comment": edits one text. The text is taken when the
// dialog ends, whether by OK or Cancel; the caller looks at the result.
class CCommentDlg : public QDialog
{
public:
    explicit CCommentDlg(QWidget *parent = nullptr);

    void SetComment(const QString &text);
    QString GetComment() const { return m_comment; }
    QPlainTextEdit *Edit() const { return m_edit; }
    void done(int result) override;

private:
    QPlainTextEdit *m_edit;
    QString m_comment;
};
