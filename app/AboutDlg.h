#pragma once

#include <QDialog>

class CFileVersionInfo;

// The About box: version, release and build of the executable, its
// description, and the comments and copyright of the active language.
class CAboutDlg : public QDialog
{
public:
    CAboutDlg(QWidget *parent, const CFileVersionInfo &exe, const CFileVersionInfo &language);
};
