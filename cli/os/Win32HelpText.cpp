// The parts of vbascan's help that are true of Windows: its separators, its links and devices,
// and the longest path it takes.
#include "cli/os/HelpText.h"

namespace os {

const char* const FoldersHelp = R"(Folders and links:
  Entries of a folder are scanned in order of their names (byte order of their UTF-8), the
  same for any number of jobs. Hidden and system files are scanned, no ignore files are
  read, there is no size limit. A junction or symbolic link named on the command line is
  followed; those met inside a folder are reported as skipped unless -L is given, and then
  one that leads back into its own folder tree is reported as a loop. A named pipe
  (\\.\pipe\NAME) named on the command line is read to its end; a console (CON, CONIN$) and
  the other devices (NUL, AUX, COM1, also as C:\data\NUL.dwg) are refused and never read.
  --ext and --glob choose among the files met inside folders; a path named on the command
  line or in --files-from is always scanned. In a --glob PATTERN, "*", "?" and "[...]" match
  within one name, and case counts; names in a PATTERN are separated by "/", not "\"; "**"
  standing alone between slashes matches any number of folders ("**/x.dwg", "a/**/x.dwg",
  "a/**"). A PATH of "-" scans the bytes of standard input, once: a further "-" in a
  --files-from list, or any in a list read from standard input, is skipped. In --files-from
  a path too long for Windows (over 32,767 UTF-16 characters in full) or a line with a NUL
  byte is an error for that entry, and the list goes on. A list one path a line is read as
  Windows writes text: CR LF ends a line, and a UTF-8 byte-order mark at its start is
  dropped. It must be UTF-8: at its first line that is not (a list in the console's code
  page, as cmd's dir /b > list.txt writes it) the list is refused with what to do (chcp 65001
  first). With --null-data the entries are taken as they are.)";

const char* const NamesHelp = R"(Names in the output:
  A path is printed as it was typed, with its slashes and backslashes; the names a walk adds
  to it are joined with "\" (vbascan C:\data prints C:\data\plans\a.dwg). In the line modes
  (PATH: verdict, -l, --files-without-macros without -0) and in the messages on standard
  error, control characters are printed escaped, so that no name can forge a line or drive
  the console: newline, carriage return and tab as \n, \r, \t; other characters 00 to 1F and
  7F as \xhh (ESC as \x1b); a C1 control (U+0080 to U+009F) as its two UTF-8 bytes,
  \xc2\xhh. A backslash is printed as it is, never doubled, since it separates folders; any
  other name is printed as it is. -0 and --json give the exact text. On a console the output
  is shown in UTF-16; redirected to a file or a pipe it is UTF-8.)";

const char* const ClosedOutputHelp =
    R"(  A closed standard output (the program that reads vbascan's output through a pipe has
  ended) ends the run quietly; the status then tells what was found up to that point.)";

const bool SlashQuestionMarkAsksForHelp = true;

}  // namespace os
