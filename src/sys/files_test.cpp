#include "sys/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "support/fixture_tools.h"
#include "support/test_env.h"
#include "sys/links.h"
#include "sys/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

struct seen {
    std::string rel;  // below the start folder, "/"-separated; "" for the start folder
    bool error;
    bool isDir;
    bool operator==(const seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const seen& s) {
    return os << '{' << s.rel << (s.error ? " error" : "") << (s.isDir ? " dir" : "") << '}';
}

// The walk's reports, as paths relative to the start folder.
std::vector<seen> walk(const std::string& start) {
    std::vector<seen> out;
    walkTree(start, [&](const walkEntry& e) {
        EXPECT_EQ(e.path.rfind(start, 0), 0u) << e.path;
        std::string rel = e.path.substr(std::min(e.path.size(), start.size()));
        if (!rel.empty()) rel.erase(0, 1);  // the separator
        for (char& c : rel) c = c == '\\' ? '/' : c;
        out.push_back({rel, e.error, e.isDir});
    });
    return out;
}

bool makeDirLink(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
    // std::filesystem cannot make links with this toolchain on Windows; Wine answers success
    // without making one, so the link is looked for afterwards.
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* unprivileged */) &&
           GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    std::error_code ec;
    fs::create_directory_symlink(target, link, ec);
    return !ec;
#endif
}

// Makes a chain of folders below root whose path is longer than 300 characters, with one jar at
// its end, and returns the folder that holds the jar. On Windows the chain is made through the
// extended-length form, since the plain form stops at 260 characters.
std::string makeDeepChain(const fs::path& root) {
    fs::create_directories(root);
    std::string dir = fromFsPath(root);
    while (dir.size() <= 300) dir = joinPath({dir, "paket-klasoru-derinlerde-" + std::to_string(dir.size())});
#ifdef _WIN32
    std::string made = fromFsPath(root);
    for (std::size_t at = made.size() + 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '\\') continue;
        made = dir.substr(0, at);
        const std::wstring extended = L"\\\\?\\" + toFsPath(made).wstring();
        EXPECT_TRUE(CreateDirectoryW(extended.c_str(), nullptr)) << made;
    }
    const std::wstring file = L"\\\\?\\" + toFsPath(joinPath({dir, "Derin-Vape.jar"})).wstring();
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
#else
    fs::create_directories(dir);
    writeFile(toFsPath(joinPath({dir, "Derin-Vape.jar"})), "");
#endif
    return dir;
}

// Removes a tree that may be deeper than the plain form reaches.
void removeDeep(const fs::path& root) {
#ifdef _WIN32
    std::error_code ignored;
    fs::remove_all(fs::path(L"\\\\?\\" + root.wstring()), ignored);
#else
    fs::remove_all(root);
#endif
}

#ifndef _WIN32
// Permission bits stop nobody who runs as root.
bool permissionsBindUs() { return geteuid() != 0; }
#endif

TEST(ListDirNames, FilesAndFoldersInByteOrder) {
    tempDir dir;
    writeFile(dir.path() / "b.txt", "");
    writeFile(dir.path() / "Z.txt", "");
    writeFile(dir.path() / "a" / "inner.txt", "");
    writeFile(dir.path() / toFsPath("\xC3\x87" "anta.jar"), "");
    EXPECT_EQ(listDirNames(dir.str()), (std::vector<std::string>{"Z.txt", "a", "b.txt", "\xC3\x87" "anta.jar"}));
    EXPECT_TRUE(listDirNames(joinPath({dir.str(), "missing"})).empty());
    EXPECT_TRUE(listDirNames(joinPath({dir.str(), "b.txt"})).empty());
    EXPECT_TRUE(listDirNames("").empty());
}

TEST(WalkTree, StartFirstThenNameOrderEachFolderBeforeItsContents) {
    tempDir dir;
    const fs::path root = dir.path() / "mods";
    writeFile(root / "b" / "z.jar", "");
    writeFile(root / "b" / "a" / "deep.txt", "");
    writeFile(root / "a.jar", "");
    writeFile(root / "c.jar", "");
    fs::create_directories(root / "empty");
    const std::vector<seen> expected = {
        {"", false, true},        {"a.jar", false, false},    {"b", false, true},
        {"b/a", false, true},     {"b/a/deep.txt", false, false}, {"b/z.jar", false, false},
        {"c.jar", false, false},  {"empty", false, true},
    };
    EXPECT_EQ(walk(fromFsPath(root)), expected);
}

TEST(WalkTree, AJarBuriedPastTheOldPathLimitIsSeen) {
    tempDir dir;
    const std::string deep = makeDeepChain(dir.path() / "mods");
    ASSERT_GT(deep.size(), 300u);
    bool found = false;
    int errors = 0;
    walkTree(fromFsPath(dir.path() / "mods"), [&](const walkEntry& e) {
        errors += e.error;
        if (!e.error && !e.isDir && e.path == joinPath({deep, "Derin-Vape.jar"})) found = true;
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(listDirNames(deep), std::vector<std::string>{"Derin-Vape.jar"});
    removeDeep(dir.path() / "mods");
}

TEST(WalkTree, MissingStartIsOneError) {
    tempDir dir;
    EXPECT_EQ(walk(joinPath({dir.str(), "nothing"})), (std::vector<seen>{{"", true, false}}));
}

TEST(WalkTree, StartThatIsAFileIsReportedAsAFile) {
    tempDir dir;
    writeFile(dir.path() / "mods", "x");
    EXPECT_EQ(walk(joinPath({dir.str(), "mods"})), (std::vector<seen>{{"", false, false}}));
}

TEST(WalkTree, SymbolicLinksAreReportedNotFollowed) {
    tempDir dir;
    const fs::path root = dir.path() / "tree";
    writeFile(root / "sub" / "f.txt", "");
    if (!makeDirLink(root, root / "sub" / "loop")) {
        if (underWine()) GTEST_SKIP() << "under Wine: CreateSymbolicLinkW answers success without making a link";
        FAIL() << "folder links cannot be made here";
    }
    const std::vector<seen> expected = {
        {"", false, true}, {"sub", false, true}, {"sub/f.txt", false, false}, {"sub/loop", false, false}};
    EXPECT_EQ(walk(fromFsPath(root)), expected);
}

// A game folder or mods folder that is a link is read where the link leads, as if it lay there: a
// link to a folder elsewhere, a chain of links, and a link on the way to the start; a loop, a link
// to its own folder and a link to nothing are not followed.
TEST(WalkTree, ALinkedStartIsReadWhereItLeadsOnceAndOnlyToAFolder) {
    tempDir dir;
    const fs::path stash = dir.path() / "elsewhere" / "stash";
    writeFile(stash / "a.jar", "");
    writeFile(stash / "sub" / "b.jar", "");
    const fs::path game = dir.path() / "game";
    fs::create_directories(game);
    if (!makeDirLink(stash, game / "mods")) {
        if (underWine()) GTEST_SKIP() << "under Wine: CreateSymbolicLinkW answers success without making a link";
        FAIL() << "folder links cannot be made here";
    }
    ASSERT_TRUE(makeDirLink(game / "mods", dir.path() / "chain-1"));
    ASSERT_TRUE(makeDirLink(dir.path() / "chain-1", dir.path() / "chain-2"));
    ASSERT_TRUE(makeDirLink(game, dir.path() / "linked-game"));
    ASSERT_TRUE(makeDirLink(dir.path() / "loop-b", dir.path() / "loop-a"));
    ASSERT_TRUE(makeDirLink(dir.path() / "loop-a", dir.path() / "loop-b"));
    ASSERT_TRUE(makeDirLink(game, game / "up"));
    ASSERT_TRUE(makeDirLink(dir.path() / "nothing", dir.path() / "dangling"));

    const std::vector<seen> stashSeen = {
        {"", false, true}, {"a.jar", false, false}, {"sub", false, true}, {"sub/b.jar", false, false}};
    for (const fs::path& start : {game / "mods", dir.path() / "chain-2", dir.path() / "linked-game" / "mods"}) {
        EXPECT_EQ(walk(fromFsPath(start)), stashSeen) << start;
        EXPECT_EQ(listDirNames(fromFsPath(start)), (std::vector<std::string>{"a.jar", "sub"})) << start;
        EXPECT_TRUE(isFolder(fromFsPath(start))) << start;
        EXPECT_EQ(followLinks(fromFsPath(start)), fromFsPath(stash)) << start;
    }
    for (const fs::path& start : {dir.path() / "loop-a", game / "up", dir.path() / "dangling"}) {
        // A link to nothing is still an entry, named like any file; a loop is not read at all.
        const bool dangling = start.filename() == "dangling";
        EXPECT_EQ(walk(fromFsPath(start)), (std::vector<seen>{{"", !dangling, false}})) << start;
        EXPECT_TRUE(listDirNames(fromFsPath(start)).empty()) << start;
        EXPECT_FALSE(isFolder(fromFsPath(start))) << start;
    }
    EXPECT_EQ(followLinks(fromFsPath(dir.path() / "loop-a" / "x")), "");
    EXPECT_EQ(followLinks(fromFsPath(game / "up")), "");
    // A link below the start is named, not entered: the game folder's walk reads its link to itself once.
    const std::vector<seen> gameSeen = {{"", false, true}, {"mods", false, false}, {"up", false, false}};
    EXPECT_EQ(walk(fromFsPath(game)), gameSeen);
    // A listing tells a folder as isFolder does: a link by where it leads, never a loop or nothing.
    writeFile(dir.path() / "note.txt", "");
    std::vector<std::pair<std::string, bool>> listed;
    for (const dirItem& item : listDir(dir.str())) listed.emplace_back(item.name, item.folder);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"chain-1", true}, {"chain-2", true}, {"dangling", false}, {"elsewhere", true}, {"game", true},
        {"linked-game", true}, {"loop-a", false}, {"loop-b", false}, {"note.txt", false}};
    EXPECT_EQ(listed, expected);
    for (const dirItem& item : listDir(fromFsPath(game))) EXPECT_EQ(item.folder, item.name == "mods") << item.name;
}

#ifndef _WIN32
// Permission bits do not make a folder unlistable on Windows; this is a POSIX case.
TEST(WalkTree, UnlistableFolderIsReportedOnceAndTheWalkGoesOn) {
    if (!permissionsBindUs()) GTEST_SKIP() << "running as root: permission bits do not stop reads";
    tempDir dir;
    const fs::path root = dir.path() / "tree";
    writeFile(root / "a-locked" / "hidden.txt", "");
    writeFile(root / "b.txt", "");
    fs::permissions(root / "a-locked", fs::perms::none);
    const std::vector<seen> expected = {{"", false, true}, {"a-locked", true, false}, {"b.txt", false, false}};
    EXPECT_EQ(walk(fromFsPath(root)), expected);
}
#endif

}  // namespace
