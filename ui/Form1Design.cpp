// The main window as designed. Positions are pixels in the client area of the parent, at 96
// pixels per inch; labels are sized to their text, so their widths here are the designed ones.
#include "ui/Form1Design.h"

#include <array>

namespace {

using vcl::TComponentKind;
using Control = vcl::TControlDesign<TForm1>;

const vcl::TFont WindowFont{"MS Sans Serif", -11, vcl::clWindowText};
const vcl::TFont NoMacrosFont{"MS Sans Serif", -16, vcl::clGreen};
const vcl::TFont MacrosFont{"MS Sans Serif", -16, vcl::clRed};

// In the order of creation; Label3 lies above Label2 on the same line.
const std::array<Control, 8> Controls{{
    {TComponentKind::Label, "Label1", nullptr, {8, 16, 72, 13}, "jméno souboru:"},
    {TComponentKind::Edit, "Edit1", nullptr, {88, 12, 209, 21}, "", 0, &TForm1::Edit1Change},
    {TComponentKind::Button,
     "Button1",
     nullptr,
     {320, 10, 75, 25},
     "procházet",
     1,
     &TForm1::Button1Click},
    {TComponentKind::Button,
     "Button2",
     nullptr,
     {320, 40, 75, 25},
     "test",
     2,
     &TForm1::Button2Click},
    {TComponentKind::Button,
     "Button3",
     nullptr,
     {320, 72, 75, 25},
     "zavřít",
     3,
     &TForm1::Button3Click},
    {TComponentKind::GroupBox, "GroupBox1", nullptr, {8, 40, 289, 57}, " výsledek testu ", 4},
    {TComponentKind::Label,
     "Label2",
     "GroupBox1",
     {32, 24, 228, 20},
     "soubor neobsahuje VBA makra",
     vcl::NoTabStop,
     nullptr,
     NoMacrosFont,
     true},
    {TComponentKind::Label,
     "Label3",
     "GroupBox1",
     {40, 24, 210, 20},
     "soubor obsahuje VBA makra",
     vcl::NoTabStop,
     nullptr,
     MacrosFont,
     true},
}};

const std::array<vcl::TOpenDialogDesign, 1> Dialogs{{
    {"OpenDialog1", "výběr souboru", "výkresy AutoCADu|*.DWG|všechny soubory|*.*", "DWG",
     vcl::ofHideReadOnly | vcl::ofFileMustExist | vcl::ofEnableSizing},
}};

}  // namespace

const vcl::TFormDesign<TForm1>& Form1Design() {
  // Left and top place the outer frame; 401 x 121 is the client area of the designed 409 x 148
  // window with its 4-pixel borders and 19-pixel caption.
  static const vcl::TFormDesign<TForm1> design{"Form1",
                                               "test přítomnosti VBA maker v DWG souboru",
                                               {237, 123, 401, 121},
                                               vcl::clBtnFace,
                                               WindowFont,
                                               &TForm1::FormActivate,
                                               Controls,
                                               Dialogs};
  return design;
}
