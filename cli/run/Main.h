// vbascan after the platform's entry (PosixMain.cpp, Win32Main.cpp) has prepared the process.
#pragma once

// Reads the command line (UTF-8 arguments), runs the scan and returns the exit status; a failure
// is printed and becomes the status.
int VbascanMain(int argc, char** argv);
