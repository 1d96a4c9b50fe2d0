// The application shell: what the program sets up around its one window.
#pragma once

#include "vcl/TApplication.h"

// The platform's texts in the user's language, the fonts, the icon, and the error box's
// full-stop rule, which the command-line tool shares.
void ConfigureApplication(vcl::TApplication& application);
