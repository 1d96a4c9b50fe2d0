@echo off
rem Scans a share and acts on vbascan's exit status (%ERRORLEVEL%): 0 clean, bit 1 macros found,
rem bit 2 a file could not be scanned (look at it: never ignore it), 64 bad usage.
rem Usage: scan-share.bat SHARE LIST   (the paths with macros are written to LIST)
setlocal
set "share=%~1"
set "list=%~2"
if "%share%"=="" set "share=\\server\drawings"
if "%list%"=="" set "list=%TEMP%\vbascan-macros.txt"

vbascan -l --no-summary "%share%" > "%list%"
set status=%ERRORLEVEL%
if %status% GEQ 64 (
  echo vbascan could not run: status %status%
  exit /b %status%
)
set /a "found=status & 1"
set /a "failed=status & 2"
if %found%==1 echo Files with macros in %share% are listed in %list%.
if %failed%==2 echo Some files in %share% could not be scanned: see the lines above.
if %status%==0 echo No file in %share% carries macros.
exit /b %status%
