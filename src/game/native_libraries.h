// What a library in the game provably is: a Java runtime's own library, a native that a Java
// library unpacks (known by its export table), or an overlay or hook (known by its signer). The
// rows are rules the library must meet, never names that grant anything alone.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A Java library (or a C library that one binds) whose natives the game loads, with the prefixes
// that every entry point of its natives carries: a JNI library's "Java_<package>_" names, a C
// library's own API prefix, and the "JNI_OnLoad_<name>" of a library that registers its methods
// itself.
struct javaNative {
    std::string_view library;
    std::vector<std::string_view> prefixes;  // export-name prefixes
    std::vector<std::string_view> onLoad;    // names after "JNI_OnLoad_" / "JNI_OnUnload_", or their
                                             // first words before a "_"
    // The C helpers of its own sources that a Linux build exports too (a .so exports every function
    // it does not hide): allowed beside the entry points, never one alone.
    std::vector<std::string_view> helpers = {};
    // The whole names of a library whose sources list every export (a module definition file, a
    // plugin's fixed entry points): entry points as the prefixes' are, but only as they are spelt.
    std::vector<std::string_view> names = {};
};
extern const std::vector<javaNative> javaNatives;
// The row of the Java runtime's own libraries, which count only inside the game's runtime.
inline constexpr std::string_view javaRuntimeLibrary = "Java runtime";

// The library whose native these exports are: every export carries one row's prefix, is one of its
// whole names or is a JNI load hook (JNI_OnLoad, JNI_OnUnload, or the row's own named ones), and at least one is not a bare
// hook. Nothing for an empty table, for a table that mixes libraries or holds a foreign name, and
// for a bare JNI_OnLoad (any JNI library has one).
std::optional<std::string_view> nativeLibraryOf(const std::vector<std::string>& exports);

// The Java packages that a JNI library's exports name ("Java_net_ccbluex_Foo_bar" -> "net/ccbluex"),
// decoded from JNI's name mangling, each once.
std::vector<std::string> exportedPackages(const std::vector<std::string>& exports);

// Whether a file name is one of the Java runtime's own libraries or programs (OpenJDK's native
// libraries and launchers, the C runtime libraries that runtimes ship beside them), on either system.
bool jdkLibraryName(std::string_view fileName);

// An overlay's or hook's vendor and the names its code-signing certificates carry.
struct overlaySigner {
    std::string_view vendor;
    std::vector<std::string_view> signers;
};
extern const std::vector<overlaySigner> overlaySigners;
// The vendor whose certificate name signer is; nothing for any other name.
std::optional<std::string_view> overlayVendorOf(std::string_view signer);
