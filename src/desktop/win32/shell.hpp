#pragma once
// Handing things to the Windows shell and starting other programs. Programs are started by
// their full path in the system's own folders, never looked up where a planted file could win.
#include <optional>
#include <string>
#include <string_view>

namespace ravo::win {

// ShellExecuteW; true when the shell reports success (a result above 32).
bool shellExec(std::string_view verb, std::string_view file, std::string_view params, int show);

// The PC view in a browser's app window: Edge, else Chrome, else the default browser.
void openAppWindow(std::string_view url);

// Explorer on the file's folder with the file selected.
void revealInExplorer(std::string_view path);

void showError(std::string_view message);
bool askYesNo(std::string_view question);

// Runs `file` elevated ("runas", hidden) with `params`; true when it ended with 0 within a
// minute.
bool runElevatedWait(std::string_view file, std::string_view params);

// Runs the program `name` of the system folder with `commandLine` as it is, without a console
// window, and waits; its exit status, or nullopt when it could not be started.
std::optional<unsigned long> runSystemProgram(std::wstring_view name, std::string_view commandLine);

// The system folder joined with `name` ("C:\Windows\System32\netsh.exe").
std::wstring systemProgram(std::wstring_view name);

}  // namespace ravo::win
