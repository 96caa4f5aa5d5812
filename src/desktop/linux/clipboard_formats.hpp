#pragma once
// What the Linux clipboard carries for the program: texts with LF line breaks, and file lists in
// the two forms that file managers paste from.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::linux_desktop {

// Linux programs expect LF line breaks: every CR LF becomes LF, a lone CR stays. What
// setClipboardText writes and what ignoreNextClip compares are both in this form.
std::string clipboardLineBreaks(std::string_view text);

// A local path as a file URI, every byte outside the unreserved set and "/" percent-encoded.
std::string fileUri(const std::filesystem::path& path);

// "text/uri-list": one URI a line, each ended by CR LF.
std::string uriList(const std::vector<std::filesystem::path>& files);

// "x-special/gnome-copied-files": "copy", then one URI a line (LF, none after the last), so
// that a paste copies rather than moves.
std::string gnomeCopiedFiles(const std::vector<std::filesystem::path>& files);

// The target by which password managers mark a secret they copied, and the value that marks it.
inline constexpr std::string_view kPasswordHintTarget = "x-kde-passwordManagerHint";
bool marksSecret(std::string_view hintContent);

}  // namespace ravo::linux_desktop
