// The about box of the selection program (dialog 100): the program's version, the versions of the
// core, the program database and the substance database, and links to the maker (or, in the
// partner edition, the partner firm) and to the software house.
#pragma once

#include <QDialog>

class CHyperLink;

class CDastropeAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CDastropeAboutDlg(QWidget* parent = nullptr);

    CHyperLink* MakerLink() const { return m_makerLink; }
    CHyperLink* SoftwareHouseLink() const { return m_softwareHouseLink; }

private:
    CHyperLink* m_makerLink = nullptr;
    CHyperLink* m_softwareHouseLink = nullptr;
};
