// The parts of vbascan's help that are true of POSIX systems; the manual page is made from them.
#include "cli/os/HelpText.h"

namespace os {

const char* const FoldersHelp = R"(Folders and links:
  Entries of a folder are scanned in order of their names (byte order), the same for any
  number of jobs. Hidden files are scanned, no ignore files are read, there is no size
  limit. A symbolic link named on the command line is followed; links met inside a folder
  are reported as skipped unless -L is given, and then a link that leads back into its own
  folder tree is reported as a loop. Pipes, sockets and devices met inside a folder are
  reported as skipped, with the reason, and never read or waited on. --ext and --glob choose
  among the files met inside folders; a path named on the command line or in --files-from is
  always scanned. In a --glob PATTERN, "*", "?" and "[...]" match within one name, as in the
  shell; "**" standing alone between slashes matches any number of folders ("**/x.dwg",
  "a/**/x.dwg", "a/**"). A PATH of "-" scans the bytes of standard input, once: a further
  "-" in a --files-from list, or any in a list read from standard input, is skipped. A named
  pipe, as a PATH or as the FILE of --files-from, is read as cat reads it: vbascan waits for
  its first writer, then reads to the end. Files of /proc and /sys are read as far as the
  kernel has bytes for them, whatever size they give. In --files-from an entry of 4096 bytes
  or more (the system refuses a path that long) or a line with a NUL byte is an error for that
  entry, and the list goes on. Each line is a path byte for byte, a carriage return before
  the newline included, as a name may end in one: a list with CR LF line ends (written on
  Windows) reads "NAME\r: File not found." until sed 's/\r$//' takes the CRs off.)";

const char* const NamesHelp = R"(Names in the output:
  In the line modes (PATH: verdict, -l, --files-without-macros without -0) and in the
  messages on standard error, control characters are printed escaped, so that no name can
  forge a line or drive the terminal: newline, carriage return and tab as \n, \r, \t; other
  bytes 00 to 1F and 7F as \xhh (ESC as \x1b); a C1 control (U+0080 to U+009F) as its two
  UTF-8 bytes, \xc2\xhh. A backslash is doubled only where it comes before n, r, t, x or
  another backslash in the printed text, so that every line reads back as one name; any
  other name is printed byte for byte. -0 and --json give the exact bytes.)";

const char* const ClosedOutputHelp =
    R"(  A closed standard output (as with "vbascan -l DIR | head") ends the run quietly; the
  status then tells what was found up to that point.)";

const bool SlashQuestionMarkAsksForHelp = false;

}  // namespace os
