// The window's handlers.
#include "ui/TForm1.h"

#include "scan/ScanDrawing.h"
#include "ui/Form1Design.h"
#include "vcl/TFormDesign.h"
#include "vcl/TScreen.h"

// Builds the window from the Form1Design table, then finds each component again by its name, so
// the names there and here must agree. Label2 and Label3 hold the two verdicts: a test shows one
// and hides the other, while activation, an edit of the path and the browse button hide both, so a
// verdict stays up only beside the path it was made for.
TForm1* Form1 = nullptr;

TForm1::TForm1() {
  vcl::CreateComponents(*this, Form1Design());
  Label1 = vcl::FindComponent<vcl::TLabel>(*this, "Label1");
  Edit1 = vcl::FindComponent<vcl::TEdit>(*this, "Edit1");
  Button1 = vcl::FindComponent<vcl::TButton>(*this, "Button1");
  Button2 = vcl::FindComponent<vcl::TButton>(*this, "Button2");
  Button3 = vcl::FindComponent<vcl::TButton>(*this, "Button3");
  GroupBox1 = vcl::FindComponent<vcl::TGroupBox>(*this, "GroupBox1");
  Label2 = vcl::FindComponent<vcl::TLabel>(*this, "Label2");
  Label3 = vcl::FindComponent<vcl::TLabel>(*this, "Label3");
  OpenDialog1 = vcl::FindComponent<vcl::TOpenDialog>(*this, "OpenDialog1");
}

void TForm1::FormActivate(vcl::TObject* /*sender*/) {
  HideVerdicts();
  Edit1->SetText("");
}

void TForm1::Edit1Change(vcl::TObject* /*sender*/) { HideVerdicts(); }

void TForm1::Button1Click(vcl::TObject* /*sender*/) {
  if (OpenDialog1->Execute()) {
    Edit1->SetText(OpenDialog1->FileName);
  }
  // Runs after a cancelled dialog as well, so the verdict goes even when the path stays.
  HideVerdicts();
}

void TForm1::Button2Click(vcl::TObject* /*sender*/) {
  // The path goes on exactly as typed, UTF-8 as the engine takes it.
  const std::string path = Edit1->Text();
  if (path.empty()) {
    return;
  }
  const vcl::TCursorGuard hourGlass(vcl::crHourGlass);
  const bool found = ScanDrawing(path) == ScanOutcome::MarkerFound;
  Label3->SetVisible(found);
  Label2->SetVisible(!found);
}

void TForm1::Button3Click(vcl::TObject* /*sender*/) { Close(); }

void TForm1::HideVerdicts() {
  Label2->Hide();
  Label3->Hide();
}
