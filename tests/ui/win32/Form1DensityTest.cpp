// The window on a screen of 144 pixels per inch (150 %), under Wine with that density: every
// place, size and font scaled from the design's 96, the design's own values read back, and the
// texts in a font that scales. At 96 the behaviour tests see the exact designed pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "DrawnFont.h"
#include "ui/TForm1.h"
#include "vcl/win32/Win32Control.h"

namespace {

using vcl::win32::WindowOf;

constexpr int Dpi = 144;

int Scaled(int designPixels) { return MulDiv(designPixels, Dpi, USER_DEFAULT_SCREEN_DPI); }

// The rectangle of `window` in its parent's client area, in screen pixels.
RECT PlacedRect(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

class Form1DensityTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm1>();
    ShowWindow(WindowOf(*form_), SW_SHOWNORMAL);
    UpdateWindow(WindowOf(*form_));
    // The density Windows gives the window: the manifest makes the program aware of it.
    ASSERT_EQ(GetDpiForWindow(WindowOf(*form_)), static_cast<UINT>(Dpi));
  }

  std::unique_ptr<TForm1> form_;
};

TEST_F(Form1DensityTest, PlacesAndSizesScaleFromTheDesign) {
  const HWND window = WindowOf(*form_);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, Scaled(401));
  EXPECT_EQ(client.bottom, Scaled(121));
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, Scaled(237));
  EXPECT_EQ(frame.top, Scaled(123));

  const RECT button = PlacedRect(WindowOf(*form_->Button3));
  EXPECT_EQ(button.left, Scaled(320));
  EXPECT_EQ(button.top, Scaled(72));
  EXPECT_EQ(button.right - button.left, Scaled(75));
  EXPECT_EQ(button.bottom - button.top, Scaled(25));
  // Read back in design pixels, the place is the designed one.
  EXPECT_EQ(form_->Button3->Bounds(), (vcl::TBounds{320, 72, 75, 25}));
  EXPECT_EQ(form_->Bounds(), (vcl::TBounds{237, 123, 401, 121}));
}

TEST_F(Form1DensityTest, TextsScaleInAFontThatScales) {
  struct Row {
    const char* name;
    int designedHeight;
  };
  for (const Row& row : {Row{"Label1", 11}, Row{"Button1", 11}, Row{"Label3", 16}}) {
    SCOPED_TRACE(row.name);
    auto* control = dynamic_cast<vcl::TControl*>(form_->FindComponent(row.name));
    ASSERT_NE(control, nullptr);
    const DrawnFont font = DrawnFontOf(WindowOf(*control));
    EXPECT_TRUE(font.scalable) << font.face;
    EXPECT_NE(font.face, "MS Sans Serif");
    EXPECT_NEAR(font.characterHeight, row.designedHeight * Dpi / USER_DEFAULT_SCREEN_DPI, 1);
  }
  // A label is sized to its text in the scaled font.
  const RECT label = PlacedRect(WindowOf(*form_->Label1));
  EXPECT_NEAR(label.right - label.left, Scaled(72), Scaled(72) / 10);
}

}  // namespace
