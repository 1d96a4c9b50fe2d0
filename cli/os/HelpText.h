// The parts of vbascan's help that differ by system, each true for the system it is built for
// (PosixHelpText.cpp, Win32HelpText.cpp).
#pragma once

namespace os {

// The paragraph "Folders and links:" of --help, heading included, without a blank line after.
extern const char* const FoldersHelp;
// The paragraph "Names in the output:".
extern const char* const NamesHelp;
// The sentence on a closed standard output that ends "Exit status:".
extern const char* const ClosedOutputHelp;
// Whether "/?" asks for the help, as it does of Windows programs; elsewhere it is a path.
extern const bool SlashQuestionMarkAsksForHelp;

}  // namespace os
