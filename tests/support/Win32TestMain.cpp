// The main of the test programs on Windows: a crash or an escaped exception ends the program with
// a failing status. Under Wine an unhandled fault can otherwise end it with status 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

constexpr UINT CrashExitStatus = 3;

LONG WINAPI EndOnFault(EXCEPTION_POINTERS* fault) {
  std::fprintf(stderr, "test program: fatal fault 0x%08lx\n",
               static_cast<unsigned long>(fault->ExceptionRecord->ExceptionCode));
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), CrashExitStatus);
  return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void EndOnEscapedException() {
  std::fputs("test program: an exception escaped or std::terminate was called\n", stderr);
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), CrashExitStatus);
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  ::SetUnhandledExceptionFilter(EndOnFault);
  std::set_terminate(EndOnEscapedException);
  // No error box may wait for a click that never comes.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
