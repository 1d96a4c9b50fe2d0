// The tool's only window: a path field with a browse button, a test button, a close button, the
// framed result area with the two verdicts, and the file dialog.
#pragma once

#include "vcl/TButton.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TGroupBox.h"
#include "vcl/TLabel.h"
#include "vcl/TOpenDialog.h"

class TForm1 : public vcl::TForm {
 public:
  TForm1();

  // The components, created from the design (Form1Design.cpp) and owned by the window.
  vcl::TLabel* Label1;
  vcl::TEdit* Edit1;
  vcl::TButton* Button1;
  vcl::TButton* Button2;
  vcl::TButton* Button3;
  vcl::TGroupBox* GroupBox1;
  vcl::TLabel* Label2;
  vcl::TLabel* Label3;
  vcl::TOpenDialog* OpenDialog1;

  void FormActivate(vcl::TObject* sender);
  void Edit1Change(vcl::TObject* sender);
  void Button1Click(vcl::TObject* sender);
  void Button2Click(vcl::TObject* sender);
  void Button3Click(vcl::TObject* sender);

 private:
  void HideVerdicts();
};

extern TForm1* Form1;
