#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every import of the shipped Windows programs, DLL by DLL, is a function that
Windows 98 SE and Windows NT 4.0 both export, and the programs ask for
subsystem version 4.0 at most, so both systems load them: a program importing
anything else, or marked for a later system, is refused by the loader.

usage: old_windows_imports.py OBJDUMP PROGRAM...

The lists are written by hand from the systems' documentation; a new import
is checked there before it is added. Names exported on Windows 9x only as
entries that fail with ERROR_CALL_NOT_IMPLEMENTED are marked: their callers
must take another way on that family.
"""
import subprocess
import sys

KNOWN = {
    "KERNEL32.DLL": """
        CloseHandle CreateEventA CreateFileA CreateFileMappingA CreateMutexA CreateSemaphoreA
        DeleteCriticalSection DeleteFileA DeviceIoControl DuplicateHandle EnterCriticalSection ExitProcess
        FlushFileBuffers FormatMessageA FreeLibrary GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId
        GetFileAttributesA GetLastError GetModuleFileNameA GetModuleHandleA GetProcAddress GetStartupInfoA
        GetSystemTimeAsFileTime GetThreadContext GetThreadPriority GetTickCount GetVersion GetVersionExA
        GetWindowsDirectoryA InitializeCriticalSection IsDBCSLeadByteEx IsDebuggerPresent LeaveCriticalSection
        LoadLibraryA LocalFree MapViewOfFile MoveFileA MultiByteToWideChar OpenFileMappingA OpenProcess
        OutputDebugStringA RaiseException ReadFile ReleaseMutex ReleaseSemaphore ResetEvent ResumeThread
        SetEvent SetFilePointer SetLastError SetThreadContext SetThreadPriority SetUnhandledExceptionFilter
        Sleep SuspendThread TlsAlloc TlsFree TlsGetValue TlsSetValue UnmapViewOfFile VirtualProtect VirtualQuery
        WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte WinExec WriteFile lstrcmpiA
        MoveFileExA CreateDirectoryA SetEndOfFile GetFullPathNameA
    """,  # MoveFileExA: a failing entry on 9x; the file replacement takes MoveFileA there.
    "USER32.DLL": """
        BeginPaint CallWindowProcA CheckDlgButton CopyIcon CreateDialogParamA CreateWindowExA DefWindowProcA
        DestroyWindow DispatchMessageA DrawIcon EnableWindow EndPaint GetActiveWindow GetClientRect GetDC
        GetDlgCtrlID GetDlgItem GetDlgItemInt GetDlgItemTextA GetFocus GetLastActivePopup GetMessageA GetParent GetPropA GetSysColor
        GetSystemMetrics GetWindow GetWindowLongA GetWindowPlacement GetWindowRect GetWindowTextA
        GetWindowTextLengthA InvalidateRect IsDialogMessageA IsDlgButtonChecked IsIconic IsWindow
        IsWindowEnabled IsWindowVisible LoadBitmapA LoadCursorA LoadIconA LoadStringA MapWindowPoints
        MessageBeep MessageBoxA MoveWindow PeekMessageA PostMessageA PostQuitMessage PtInRect RegisterClassA
        ReleaseCapture ReleaseDC RemovePropA SendDlgItemMessageA SendMessageA SetActiveWindow SetCapture SetCursor
        SetDlgItemInt SetDlgItemTextA
        SetFocus SetForegroundWindow SetPropA SetWindowLongA SetWindowPos SetWindowTextA ShowWindow
        TranslateMessage UpdateWindow MsgWaitForMultipleObjects
    """,
    "GDI32.DLL": """
        BitBlt CreateBitmap CreateCompatibleBitmap CreateCompatibleDC CreateFontIndirectA DeleteDC DeleteObject
        GetObjectA GetStockObject GetTextExtentPoint32A SelectObject SetBkColor SetBkMode SetTextColor
    """,
    "ADVAPI32.DLL": """
        RegCloseKey RegCreateKeyExA RegDeleteKeyA RegDeleteValueA RegOpenKeyExA RegQueryValueExA RegSetValueExA
    """,
    "COMCTL32.DLL": "CreatePropertySheetPageA DestroyPropertySheetPage InitCommonControls PropertySheetA",
    "COMDLG32.DLL": "GetOpenFileNameA GetSaveFileNameA",
    "SHELL32.DLL": "DragFinish DragQueryFileA SHChangeNotify ShellExecuteA",
    "WINMM.DLL": "PlaySoundA",
    # The C library both systems ship (msvcrt.dll, 6.x on 98 SE, NT 4.0's service packs).
    "MSVCRT.DLL": """
        __argc __getmainargs __initenv __mb_cur_max __p___argv __p__acmdln __p__commode __p__fmode
        __set_app_type __setusermatherr _amsg_exit _beginthreadex _cexit _chsize _close _endthreadex _errno _fdopen
        _fileno _fstat _initterm _iob _lock _onexit _open _read _setjmp3 _setmode _stat _strdup _stricmp _ultoa
        _unlock _vsnprintf abort atoi calloc clearerr exit fclose feof ferror fflush fgetc fopen fprintf fputc
        fputs fread free fseek ftell fwrite localeconv longjmp malloc memchr memcmp memcpy memmove memset
        printf realloc remove rewind setlocale signal strcat strchr strcmp strerror strlen strncmp strtol strtoul time
        tolower ungetc vfprintf wcslen gmtime strftime isspace islower isupper
        _wfopen _chsize
    """,  # _wfopen: fails on 9x; diskhatch calls it only with the name GetModuleFileNameW gave.
    # _chsize: Visual C++ 6.0's run-time reference lists it for Win 95 and Win NT in MSVCRT.DLL.
}
KNOWN = {dll: set(names.split()) for dll, names in KNOWN.items()}


def headers(objdump, program):
    return subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout


def subsystem_version(text):
    fields = dict(line.split(None, 1) for line in text.splitlines() if line.startswith(("MajorSubsystem", "MinorSubsystem")))
    return int(fields["MajorSubsystemVersion"]), int(fields["MinorSubsystemVersion"])


def imports(text):
    """(DLL, name) for every import; ordinals as '#N'."""
    found, dll = [], None
    for line in text.splitlines():
        if line.startswith("\tDLL Name:"):
            dll = line.split(":", 1)[1].strip().upper()
        elif dll and not line.strip():
            dll = None
        elif dll and line.startswith("\t") and not line.strip().startswith("vma:"):
            fields = line.split()
            if len(fields) >= 3:
                found.append((dll, fields[2]))
            elif len(fields) == 2:  # by ordinal: "<vma> <ordinal>"
                found.append((dll, "#" + fields[1]))
    return found


def main():
    objdump, programs = sys.argv[1], sys.argv[2:]
    failed = 0
    for program in programs:
        text = headers(objdump, program)
        version = subsystem_version(text)
        if version > (4, 0):
            print(f"{program}: subsystem version {version[0]}.{version[1]}, above 4.0")
            failed += 1
        found = imports(text)
        if not found or not any(dll == "KERNEL32.DLL" for dll, _ in found):
            print(f"{program}: no import table read")
            failed += 1
            continue
        for dll, name in found:
            if name not in KNOWN.get(dll, ()):
                print(f"{program}: {dll} {name} is not known on Windows 98 SE and NT 4.0")
                failed += 1
        print(f"{program}: {len(found)} imports checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
