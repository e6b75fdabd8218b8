#pragma once

#include <QDialog>

class QPushButton;

// "Overlapped Regions": what happens to readings of the new series that
// land on readings of the merged one. Every button ends the dialog, so the
// caller reads only Result().
class CDlgOverlap : public QDialog
{
public:
    enum { KeepExisting = 0, Overwrite = 1, CancelMerge = 2 };

    explicit CDlgOverlap(QWidget *parent = nullptr);

    int Result() const { return m_result; }
    void OnKeepExisting();
    void OnOverwrite();
    void OnCancelMerge();

    // Runs the dialog and gives the answer.
    static int Ask(QWidget *parent);

private:
    void Finish(int result);

    int m_result = CancelMerge;
};
