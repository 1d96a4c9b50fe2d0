// The main window driven through its real components on the platform under test (Qt's offscreen
// platform, or Win32 under Wine): the verdicts, the path field, the browse command, the error box,
// the keyboard and the window's look. The mouse and the keys go through the platform's own input
// path (UserDriver); the file dialog and the error box answer through the layer's seams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "UserDriver.h"
#include "scan/Marker.h"
#include "scan/MarkerSearch.h"
#include "tests/support/Drawing2000Writer.h"
#include "tests/support/Drawing2007Writer.h"
#include "tests/support/DxfWriter.h"
#include "tests/support/OfficeFileWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VbaProjectWriter.h"
#include "tests/support/ZipWriter.h"
#include "ui/TForm1.h"
#include "vcl/TApplication.h"
#include "vcl/TErrorBox.h"
#include "vcl/TOpenDialog.h"
#include "vcl/TScreen.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/Win32PipeServer.h"
#endif

namespace {

using Key = UserDriver::Key;

const Rgb Green{0, 128, 0};
const Rgb Red{255, 0, 0};

std::string Marker() { return {VbaProjectMarker.begin(), VbaProjectMarker.end()}; }

std::filesystem::path FromUtf8(const std::string& text) {
  return {std::u8string(text.begin(), text.end())};
}

std::string ToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.flush()) << path;
}

struct SeenBox {
  vcl::TErrorBoxShown box;
  vcl::TCursor cursor;  // the application's cursor while the box is up
  bool hourglassShown;
  bool noMacrosShown;
  bool macrosShown;
};

class Form1Test : public testing::Test {
 protected:
  void SetUp() override {
    macros_ = Path("makra.dwg");
    noMacros_ = Path("bez maker.DWG");
    // The marker after a broken start of it, away from the first byte.
    WriteFile(macros_, std::string("AC1018 V\0B", 10) + Marker() + std::string(100, 'x'));
    // The marker less its last byte.
    WriteFile(noMacros_, "AC1018" + Marker().substr(0, Marker().size() - 1));
    form_ = std::make_unique<TForm1>();
    driver_->ShowForm(*form_);
  }
  void TearDown() override {
    vcl::TErrorBox::SetNextAnswer(nullptr);
    vcl::TOpenDialog::SetNextAnswer(nullptr);
    form_.reset();
    EXPECT_EQ(driver_->UnexpectedModal(), "");
  }

  std::string Path(const std::string& name) const {
    return ToUtf8(folder_.Path() / FromUtf8(name));
  }
  void SetPath(const std::string& path) { form_->Edit1->SetText(path); }
  void ClickTest() { driver_->Click(*form_->Button2); }
  void TestPath(const std::string& path) {
    SetPath(path);
    ClickTest();
  }
  bool MacrosShown() const { return form_->Label3->Visible(); }
  bool NoMacrosShown() const { return form_->Label2->Visible(); }
  bool NoVerdict() const { return !MacrosShown() && !NoMacrosShown(); }

  std::unique_ptr<UserDriver> driver_ = MakeUserDriver();
  TempFolder folder_;
  std::string macros_;
  std::string noMacros_;
  std::unique_ptr<TForm1> form_;
};

struct ControlRow {
  const char* name;
  vcl::TBounds bounds;
  const char* text;
};

TEST_F(Form1Test, ControlsSitWhereDesignedInTheWindowFont) {
  const ControlRow rows[] = {
      {"Edit1", {88, 12, 209, 21}, ""},
      {"Button1", {320, 10, 75, 25}, "procházet"},
      {"Button2", {320, 40, 75, 25}, "test"},
      {"Button3", {320, 72, 75, 25}, "zavřít"},
      {"GroupBox1", {8, 40, 289, 57}, " výsledek testu "},
  };
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto* control = dynamic_cast<vcl::TControl*>(form_->FindComponent(row.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Bounds(), row.bounds);
    EXPECT_EQ(control->Text(), row.text);
    // A bitmap face's cell is up to two pixels higher than its characters.
    const SeenFont font = driver_->FontOf(*control);
    EXPECT_EQ(font.family, "MS Sans Serif");
    EXPECT_GE(font.pixelHeight, 11);
    EXPECT_LE(font.pixelHeight, 13);
  }
}

struct LabelRow {
  const char* name;
  const char* text;
  vcl::TBounds designed;
  int pixelHeight;
  bool centredInGroup;
};

TEST_F(Form1Test, LabelsAreSizedToTheirTextAndCentred) {
  const LabelRow rows[] = {
      {"Label1", "jméno souboru:", {8, 16, 72, 13}, 11, false},
      {"Label2", "soubor neobsahuje VBA makra", {32, 24, 228, 20}, 16, true},
      {"Label3", "soubor obsahuje VBA makra", {40, 24, 210, 20}, 16, true},
  };
  for (const LabelRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto* label = dynamic_cast<vcl::TLabel*>(form_->FindComponent(row.name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), row.text);
    // Where MS Sans Serif has no face of the size, another font keeps the designed size.
    const int delivered = driver_->FontOf(*label).pixelHeight;
    EXPECT_GE(delivered, row.pixelHeight - 1);
    EXPECT_LE(delivered, row.pixelHeight + 2);
    // Sized to the text: the font's metrics come close to the design's.
    const vcl::TBounds bounds = label->Bounds();
    EXPECT_LE(std::abs(bounds.width - row.designed.width), row.designed.width / 10) << bounds.width;
    EXPECT_GE(bounds.height, row.pixelHeight);
    EXPECT_LE(bounds.height, row.designed.height + 3);
    EXPECT_EQ(bounds.top, row.designed.top);
    if (row.centredInGroup) {
      EXPECT_LE(std::abs(2 * bounds.left + bounds.width - form_->GroupBox1->Bounds().width), 1);
    } else {
      EXPECT_EQ(bounds.left, row.designed.left);
    }
  }
}

TEST_F(Form1Test, WindowAsDesigned) {
  EXPECT_EQ(form_->Text(), "test přítomnosti VBA maker v DWG souboru");
  // Left and top of the frame, width and height of the client area.
  EXPECT_EQ(form_->Bounds(), (vcl::TBounds{237, 123, 401, 121}));
  EXPECT_EQ(driver_->PixelAt(*form_, 300, 110), driver_->SystemColor(vcl::clBtnFace));
  EXPECT_TRUE(driver_->HasMinimizeAndMaximizeBoxes(*form_));
  // On first show the path is empty, no verdict shows, and the focus is in the path field.
  EXPECT_EQ(form_->Edit1->Text(), "");
  EXPECT_TRUE(NoVerdict());
  EXPECT_TRUE(form_->Edit1->Focused());
}

// Smaller than the controls need, the window scrolls; its controls do not move.
TEST_F(Form1Test, ShrinkingScrollsInsteadOfMovingControls) {
  const vcl::TBounds designed{320, 72, 75, 25};
  driver_->ResizeClient(*form_, 200, 80);
  EXPECT_EQ(form_->Button3->Bounds(), designed);
  EXPECT_EQ(driver_->ScrollBarsShown(*form_), std::make_pair(true, true));
  driver_->ResizeClient(*form_, 600, 300);
  EXPECT_EQ(driver_->ScrollBarsShown(*form_), std::make_pair(false, false));
  EXPECT_EQ(form_->Button3->Bounds(), designed);
}

TEST_F(Form1Test, VerdictFollowsTheFileInItsColour) {
  TestPath(macros_);
  EXPECT_TRUE(MacrosShown() && !NoMacrosShown());
  EXPECT_GT(driver_->CountPixels(*form_->GroupBox1, Red), 20);
  EXPECT_EQ(driver_->CountPixels(*form_->GroupBox1, Green), 0);

  SetPath(noMacros_);
  ClickTest();
  EXPECT_TRUE(NoMacrosShown() && !MacrosShown());
  EXPECT_GT(driver_->CountPixels(*form_->GroupBox1, Green), 20);
  EXPECT_EQ(driver_->CountPixels(*form_->GroupBox1, Red), 0);
  // The opaque label fills its box with exactly the group's colour: its corner, where no letter
  // reaches, and the group's inside left of it.
  const vcl::TBounds label = form_->Label2->Bounds();
  EXPECT_EQ(driver_->PixelAt(*form_->Label2, 0, 0),
            driver_->PixelAt(*form_->GroupBox1, label.left - 4, label.top + 4));

  // The same path again after the file changed on disk: only the new verdict shows, and nothing
  // of the wider green one stays on the screen around the red one.
  WriteFile(noMacros_, Marker());
  ClickTest();
  EXPECT_TRUE(MacrosShown() && !NoMacrosShown());
  EXPECT_GT(driver_->CountPixels(*form_->GroupBox1, Red), 20);
  EXPECT_EQ(driver_->CountPixels(*form_->GroupBox1, Green), 0);
}

// A 2007 drawing whose project section is coded: its bytes do not show the marker, and the
// window says what the drawing holds.
TEST_F(Form1Test, A2007DrawingWithACodedProjectSectionIsRed) {
  std::vector<unsigned char> project(3000, 0x41);
  const std::string marker = Marker();
  std::copy(marker.begin(), marker.end(), project.begin() + 1200);
  Drawing2007Layout layout;
  layout.sections.push_back({ProjectSection2007, project, true, false});
  const WrittenDrawing2007 drawing = WriteDrawing2007(layout);
  const std::string bytes(drawing.bytes.begin(), drawing.bytes.end());
  ASSERT_EQ(bytes.find(marker), std::string::npos);
  WriteFile(Path("výkres 2007.dwg"), bytes);
  TestPath(Path("výkres 2007.dwg"));
  EXPECT_TRUE(MacrosShown() && !NoMacrosShown());
  EXPECT_GT(driver_->CountPixels(*form_->GroupBox1, Red), 20);
}

// A DXF drawing keeps its project in 310 groups that cut the marker, so that its bytes do not
// hold it whole: the window reads the object and shows the red verdict all the same.
TEST_F(Form1Test, ADxfDrawingWhoseGroupsCutTheMarkerIsRed) {
  TestProject project;
  project.modules = {{.name = "ThisDrawing",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"}};
  const std::vector<unsigned char> bytes = WriteVbaProject(project).bytes;
  for (const bool binary : {false, true}) {
    DxfDrawing drawing{.binary = binary};
    drawing.project = DxfProjectObject{.bytes = bytes};
    drawing.project->firstGroupBytes = FirstGroupCuttingMarker(FindMarker(bytes), 11);
    const std::string file = WriteDxf(drawing);
    ASSERT_EQ(file.find(Marker()), std::string::npos);
    const std::string path = Path(binary ? "binární výkres.dxf" : "výkres.dxf");
    WriteFile(path, file);
    TestPath(path);
    EXPECT_TRUE(MacrosShown() && !NoMacrosShown()) << binary;
    EXPECT_GT(driver_->CountPixels(*form_->GroupBox1, Red), 20) << binary;
    EXPECT_EQ(driver_->CountPixels(*form_->GroupBox1, Green), 0) << binary;
  }
}

// A 2000 drawing whose project's data lies 3 bits off byte boundaries: the window's engine looks
// into it as vbascan's does.
TEST_F(Form1Test, AProjectOffByteBoundariesInA2000DrawingIsRed) {
  TestProject project;
  project.modules = {{.name = "ThisDrawing",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"}};
  const WrittenDrawing2000 drawing =
      WriteDrawing2000(LayoutAtBit(3, WriteVbaProject(project).bytes));
  const std::string path = Path("posunutý.dwg");
  WriteFile(path, std::string(drawing.bytes.begin(), drawing.bytes.end()));
  TestPath(path);
  EXPECT_TRUE(MacrosShown() && !NoMacrosShown());
  EXPECT_GT(driver_->CountPixels(*form_->GroupBox1, Red), 20);
}

// Office files beside the drawings, typed as a user types them: an .xlsm whose project is a
// deflated member shows the red verdict, an encrypted .docx the error box.
TEST_F(Form1Test, OfficeFilesGetTheVerdictsOfVbascan) {
  const std::string xlsm = Path("rozpočet.xlsm");
  const std::vector<unsigned char> project = WriteVbaProject(TestProject{}).bytes;
  const std::vector<unsigned char> zip =
      WriteZip({{.name = "[Content_Types].xml", .bytes = {'<', 'T', '/', '>'}},
                {.name = "xl/vbaProject.bin", .bytes = project}})
          .bytes;
  WriteFile(xlsm, std::string(zip.begin(), zip.end()));
  const std::string docx = Path("smlouva.docx");
  const std::vector<unsigned char> encrypted = WriteEncryptedPackage(EncryptionForm::Agile).bytes;
  WriteFile(docx, std::string(encrypted.begin(), encrypted.end()));

  driver_->Click(*form_->Edit1);
  driver_->Type(xlsm);
  ClickTest();
  EXPECT_TRUE(MacrosShown() && !NoMacrosShown());
  EXPECT_GT(driver_->CountPixels(*form_->GroupBox1, Red), 20);

  std::optional<std::string> boxText;
  vcl::TErrorBox::SetNextAnswer([&](const vcl::TErrorBoxShown& box) { boxText = box.text; });
  SetPath("");
  driver_->Click(*form_->Edit1);
  driver_->Type(docx);
  ClickTest();
  EXPECT_EQ(boxText, std::optional<std::string>("File is encrypted."));
  EXPECT_TRUE(NoVerdict());
}

// Typed into the path field, the path reaches the scan exactly.
TEST_F(Form1Test, TypedPathGoesOnExactly) {
  for (const char* name : {"  s mezerami .dwg ", "výkres č. 1 – ŘÍZENÍ.dwg"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    WriteFile(path, Marker());
    SetPath("");
    driver_->Click(*form_->Edit1);
    driver_->Type(path);
    EXPECT_EQ(form_->Edit1->Text(), path);
    ClickTest();
    EXPECT_TRUE(MacrosShown());
  }
}

TEST_F(Form1Test, EmptyPathDoesNothing) {
  bool boxShown = false;
  vcl::TErrorBox::SetNextAnswer([&](const vcl::TErrorBoxShown&) { boxShown = true; });
  // A cursor change hands pending events over on some platforms: none may run here.
  const std::optional<bool> seen = driver_->HourglassSeenByEventsDuring([&] { ClickTest(); });
  EXPECT_NE(seen, std::optional(true));
  EXPECT_FALSE(boxShown);
  EXPECT_TRUE(NoVerdict());
  EXPECT_FALSE(driver_->HourglassShown());

  // A path of blanks is not empty: it is tested, and no such file exists.
  SetPath("   ");
  ClickTest();
  EXPECT_TRUE(boxShown);
}

// The hourglass shows before the scan blocks the thread, and is gone after it.
TEST_F(Form1Test, HourglassDuringTheScan) {
  SetPath(macros_);
  const std::optional<bool> seen = driver_->HourglassSeenByEventsDuring([&] { ClickTest(); });
  if (seen.has_value()) {
    EXPECT_TRUE(*seen);
  }
  EXPECT_FALSE(driver_->HourglassShown());
  EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
}

struct FailureRow {
  const char* path;  // under the test's folder
  const char* text;
};

TEST_F(Form1Test, FailureShowsErrorBoxAndKeepsTheVerdict) {
  const FailureRow rows[] = {
      {"nic.dwg", "File not found."},
      {"není/nic.dwg", "Invalid filename."},
      {"", "File access denied."},  // the folder itself
      {"zašifrovaný.dwg", "File is encrypted."},
  };
  // A drawing of the 2004 format whose security flags (at 0x18) say its data is encrypted.
  std::string encrypted(0x100, '\0');
  encrypted.replace(0, 6, "AC1018");
  encrypted[0x18] = '\x01';
  WriteFile(Path("zašifrovaný.dwg"), encrypted);
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.text);
    // An earlier verdict stays on show while the box is up and after it.
    TestPath(macros_);
    ASSERT_TRUE(MacrosShown());
    std::optional<SeenBox> seen;
    vcl::TErrorBox::SetNextAnswer([&](const vcl::TErrorBoxShown& box) {
      seen = SeenBox{box, vcl::Screen().Cursor(), driver_->HourglassShown(), NoMacrosShown(),
                     MacrosShown()};
    });
    // Set without a change event, so that the verdict stays.
    const vcl::TNotifyEvent onChange = std::exchange(form_->Edit1->OnChange, nullptr);
    SetPath(*row.path == '\0' ? ToUtf8(folder_.Path()) : Path(row.path));
    form_->Edit1->OnChange = onChange;
    ClickTest();

    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->box.text, row.text);
    EXPECT_EQ(seen->box.caption, vcl::Application().Title());
    EXPECT_TRUE(seen->box.stopIcon);
    EXPECT_EQ(seen->box.buttonCount, 1);
    EXPECT_TRUE(seen->box.applicationModal);
    EXPECT_EQ(seen->cursor, vcl::crDefault);
    EXPECT_FALSE(seen->hourglassShown);
    EXPECT_TRUE(seen->macrosShown && !seen->noMacrosShown);
    EXPECT_TRUE(MacrosShown() && !NoMacrosShown());
    // The button pressed with the mouse keeps the focus; the window goes on at once.
    EXPECT_TRUE(form_->Button2->Focused());
    TestPath(noMacros_);
    EXPECT_TRUE(NoMacrosShown());
  }
}

TEST_F(Form1Test, ChangingThePathHidesTheVerdict) {
  TestPath(macros_);
  SetPath(macros_);  // the same text: no change
  EXPECT_TRUE(MacrosShown());
  driver_->Click(*form_->Edit1);
  driver_->Press(Key::End);
  driver_->Type("x");
  EXPECT_EQ(form_->Edit1->Text(), macros_ + "x");
  EXPECT_TRUE(NoVerdict());
}

TEST_F(Form1Test, BrowseConfirmedPutsThePathAndOpensOnItNextTime) {
  TestPath(macros_);
  std::optional<vcl::TOpenDialogShown> first;
  vcl::TOpenDialog::SetNextAnswer([&](const vcl::TOpenDialogShown& shown) {
    first = shown;
    return vcl::TOpenDialogChoice{noMacros_, 2};
  });
  driver_->Click(*form_->Button1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->title, "výběr souboru");
  ASSERT_EQ(first->filter.size(), 2U);
  EXPECT_EQ(first->filter[0], (vcl::TFilterEntry{"výkresy AutoCADu", "*.DWG"}));
  EXPECT_EQ(first->filter[1].description, "všechny soubory");
  EXPECT_EQ(first->filterIndex, 1);
  EXPECT_EQ(first->fileName, "");
  EXPECT_EQ(first->defaultExt, "DWG");
  EXPECT_TRUE(first->hidesReadOnly && first->fileMustExist && first->sizable);
  EXPECT_EQ(form_->Edit1->Text(), noMacros_);
  EXPECT_TRUE(NoVerdict());

  std::optional<vcl::TOpenDialogShown> again;
  vcl::TOpenDialog::SetNextAnswer([&](const vcl::TOpenDialogShown& shown) {
    again = shown;
    return std::nullopt;
  });
  driver_->Click(*form_->Button1);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->fileName, noMacros_);
  EXPECT_EQ(again->filterIndex, 2);
  EXPECT_TRUE(form_->Button1->Focused());
}

TEST_F(Form1Test, BrowseCancelledKeepsThePathButHidesTheVerdict) {
  TestPath(macros_);
  vcl::TOpenDialog::SetNextAnswer([](const vcl::TOpenDialogShown&) { return std::nullopt; });
  driver_->Click(*form_->Button1);
  EXPECT_EQ(form_->Edit1->Text(), macros_);
  EXPECT_TRUE(NoVerdict());
}

TEST_F(Form1Test, TabOrderWrapsAround) {
  const std::vector<vcl::TControl*> order{form_->Edit1, form_->Button1, form_->Button2,
                                          form_->Button3};
  SetPath("abc");
  form_->Edit1->SetFocus();
  for (std::size_t step = 1; step <= order.size(); ++step) {
    driver_->Press(Key::Tab);
    EXPECT_TRUE(order[step % order.size()]->Focused()) << "after Tab " << step;
  }
  // Reached by the keyboard, the path field selects all its text.
  EXPECT_EQ(driver_->SelectedText(*form_->Edit1), "abc");
  for (std::size_t step = order.size(); step-- > 0;) {
    driver_->Press(Key::BackTab);
    EXPECT_TRUE(order[step]->Focused()) << "after Shift+Tab to " << step;
  }
}

// No button is the default or cancel button; a focused button is pressed by Enter or Space.
TEST_F(Form1Test, KeyboardPressesOnlyTheFocusedButton) {
  SetPath(macros_);
  form_->Edit1->SetFocus();
  driver_->Press(Key::Enter);
  driver_->Press(Key::Escape);
  EXPECT_FALSE(MacrosShown());
  EXPECT_TRUE(driver_->OnScreen(*form_));

  form_->Button2->SetFocus();
  driver_->Press(Key::Enter);
  EXPECT_TRUE(MacrosShown());

  SetPath(noMacros_);
  form_->Button2->SetFocus();
  driver_->Press(Key::Space);
  EXPECT_TRUE(NoMacrosShown());
}

// Dialogs closing, minimising and restoring, or switching away and back keep the state.
TEST_F(Form1Test, ActivationEmptiesThePathOnlyOnce) {
  TestPath(macros_);
  vcl::TOpenDialog::SetNextAnswer([](const vcl::TOpenDialogShown&) { return std::nullopt; });
  driver_->Click(*form_->Button1);
  ClickTest();
  driver_->SwitchAwayAndBack(*form_);
  driver_->MinimizeAndRestore(*form_);
  driver_->HideAndShow(*form_);
  EXPECT_EQ(form_->Edit1->Text(), macros_);
  EXPECT_TRUE(MacrosShown());
}

// "zavřít", and the window system's close (close box, system menu, keyboard, task bar), close
// the window without asking anything.
TEST_F(Form1Test, ClosingByButtonOrWindowSystem) {
  for (const bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "zavřít" : "window system");
    SetPath(macros_);
    if (byButton) {
      driver_->Click(*form_->Button3);
    } else {
      driver_->CloseByWindowSystem(*form_);
    }
    // The window is gone, which ends the loop (the end-to-end test sees the exit status).
    EXPECT_FALSE(driver_->OnScreen(*form_));
    form_ = std::make_unique<TForm1>();
    driver_->ShowForm(*form_);
  }
}

#ifdef _WIN32
// What only Windows paths have, typed as a user types them, answered as vbascan answers them:
// quotes around the path (Explorer's "Copy as path", also pasted with blanks before or after the
// quotes), a name with a surrogate without its pair, the console's name (the window has no
// console), blanks, and a path longer than the system takes.
TEST_F(Form1Test, WindowsPathsTypedAreAnsweredAsVbascanAnswersThem) {
  // Wine's disks cannot hold a name with an unpaired surrogate, its named pipes can; a lossy
  // conversion would reach the pipe whose name has U+FFFD instead.
  const std::string pipe = "\\\\.\\pipe\\vbatest-window-" + std::to_string(::GetCurrentProcessId());
  const std::wstring widePipe(pipe.begin(), pipe.end());
  const PipeServer meant(widePipe +
                             L"-a\xD800"
                             L"b",
                         {Marker()});
  const PipeServer other(widePipe +
                             L"-a\xFFFD"
                             L"b",
                         {"AC1018"});
  ASSERT_TRUE(meant.Serving() && other.Serving());
  const std::string longPath = macros_ + "\\" + std::string(32767, 'x');
  const struct {
    const char* name;
    std::string path;
    bool typed;           // else pasted: nobody types 32,000 characters
    const char* failure;  // the error box's text; none when the file has macros
  } rows[] = {
      {"quotes around the path", "\"" + macros_ + "\"", true, nullptr},
      // Pasted with the blank before or after it; the blanks go with the quotes.
      {"quotes and a blank after them", "\"" + macros_ + "\" ", true, nullptr},
      {"quotes and blanks before and after them", "  \"" + macros_ + "\"  ", true, nullptr},
      {"a name with an unpaired surrogate",
       pipe + "-a\xED\xA0\x80"
              "b",
       true, nullptr},
      {"the console", "CON", true, "File access denied."},
      {"blanks", "   ", true, "Invalid filename."},
      {"a quote before the path only", "\"" + macros_, true, "I/O error 123."},
      // Cut by the system, it would name the file with macros.
      {"longer than the system takes", longPath, false, "I/O error 206."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetPath("");
    if (row.typed) {
      driver_->Click(*form_->Edit1);
      driver_->Type(row.path);
    } else {
      SetPath(row.path);
    }
    ASSERT_EQ(form_->Edit1->Text(), row.path);
    std::optional<std::string> shown;
    vcl::TErrorBox::SetNextAnswer([&](const vcl::TErrorBoxShown& box) { shown = box.text; });
    ClickTest();
    vcl::TErrorBox::SetNextAnswer(nullptr);
    if (row.failure == nullptr) {
      EXPECT_EQ(shown, std::nullopt);
      EXPECT_TRUE(MacrosShown());
    } else {
      EXPECT_EQ(shown, std::optional<std::string>(row.failure));
      EXPECT_TRUE(NoVerdict());
    }
  }
}
#else
// A POSIX name may hold quotes and blanks: nothing is taken off what is typed, so the file tested
// is the one of that name, here clean, and never makra.dwg beside it, which has macros.
TEST_F(Form1Test, QuotesAndBlanksTypedArePartOfTheName) {
  const std::string quoted = Path("\"makra.dwg\" ");
  WriteFile(quoted, "AC1018");
  driver_->Click(*form_->Edit1);
  driver_->Type(quoted);
  ASSERT_EQ(form_->Edit1->Text(), quoted);
  ClickTest();
  EXPECT_TRUE(NoMacrosShown());
}
#endif

}  // namespace
