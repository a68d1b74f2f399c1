// A page slot of the main window whose page is not built yet: a blank page of its dialog
// template's size in dialog units of the template font ("MS Shell Dlg" 8). It takes part in the
// page protocol like any page (it agrees to every switch) and holds nothing.
#pragma once

#include "DialogPage.h"
#include "DialogTemplate.h"

template <int DialogId, int WidthDu, int HeightDu>
class CBarePage : public CDialogPage
{
public:
    static constexpr int IDD = DialogId;

    explicit CBarePage(QWidget* parent = nullptr) : CDialogPage(DialogId, parent)
    {
        QFont templateFont = font();
        templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
        templateFont.setPointSize(8);
        resize(Controls::CDialogUnits(templateFont).ToPixels(QSize(WidthDu, HeightDu)));
    }
};
