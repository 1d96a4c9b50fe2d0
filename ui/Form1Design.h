// The design of the main window: its components, properties and handlers, as data.
#pragma once

#include "ui/TForm1.h"
#include "vcl/TFormDesign.h"

const vcl::TFormDesign<TForm1>& Form1Design();
