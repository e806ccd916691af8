// A client's own release form: how a client names its program, its jar and its window ("Vape V4",
// "vapeloader.exe", "Meteor Client 0.5.8", "Sigma5.jar"). Outside the game's code an everyday word
// counts by a name only there.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The words that may follow a keyword in its release form.
inline constexpr std::array<std::string_view, 5> releaseWords = {"client", "hack", "loader", "injector", "launcher"};

// The endings of programs' files: a file with one of them is a program (its name may be a release
// form), every other file is not.
// A shortcut (".lnk") bears the name of the program it starts; AppImages and shell scripts are
// Linux's programs.
inline constexpr std::array<std::string_view, 12> programEndings = {
    ".exe", ".jar", ".bat", ".cmd", ".com", ".scr", ".msi", ".ahk", ".dll", ".lnk", ".appimage", ".sh",
};
// Whether a file name ends in one of programEndings, letter case aside.
bool isProgramFile(std::string_view name);

// A name (a program's file name without its folders, or a window's title) as the release-form test
// reads it: lower-cased, spaces at its ends and the separators in front taken off. Made once for a
// name that is tested against many keywords.
std::string releaseFormText(std::string_view name);
// Whether a name, made releaseFormText, is keyword's release form: the keyword (its spaces at either
// end aside) begins it, its words apart by any separators ("DLL-Injector"), and what follows it up
// to the end, or up to one of programEndings at the end, is only separators, versions ("V4", "5",
// "0.5.8", "v1.2b", "b73") and releaseWords, each next to the others or apart. A separator is any
// character that is neither a letter nor a digit. A year in brackets ("Doomsday (2008)") is no
// version: films and books are named so.
bool isReleaseFormText(std::string_view text, std::string_view keyword);
