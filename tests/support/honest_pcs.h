// Honest PCs, each written from a real setup: a player's machine as the scan sees it (processes and
// their command lines, the libraries in the game, windows, files, the registry's history), on which
// the whole scan must find nothing. Test data for the scan's tests and the end-to-end check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scan/scan_test_support.h"
#include "sys/sys.h"

// A visible window: the executable file name of the process that owns it, and its title.
struct pcWindow {
    std::string owner;
    std::string title;
};

// One running process, as the system tells it.
struct pcProcess {
    std::uint32_t pid = 0;
    // The executable's full path; "" where the system tells none (Windows' own kernel processes, a
    // Linux process of another user, whose executable link cannot be read).
    std::string exe;
    // The name the process list gives; "" for the file name of exe.
    std::string name;
    // Windows: the command line as Win32_Process gives it; "" where it gives none.
    std::string cmdline;
    // Linux: the arguments of /proc/PID/cmdline, the program first; none for a kernel thread.
    std::vector<std::string> args;
    // The libraries loaded into it, full paths in load order (listed for the game's Java process).
    std::vector<std::string> modules;
    std::string cwd;                                          // its working folder (Windows: where given)
    std::vector<std::pair<std::string, std::string>> env;     // Linux: variables of its environment
    bool service = false;                                     // Windows: runs in session 0
};

// A file of the PC: its full path there and its bytes.
struct pcFile {
    std::string path;
    std::string bytes;
};

// A value of the registry's MuiCache: its name (a program's path and ".FriendlyAppName" or
// ".ApplicationCompany") and its text.
struct pcMuiValue {
    std::string name;
    std::string data;
};

// A file in the Recycle Bin (Windows) or the trash (Linux): where it lay and the name the bin gave it.
struct pcDeleted {
    std::string original;  // full path before it was deleted
    std::string binName;   // Windows: the "$R" name's six characters; Linux: the file's name in the trash
};

enum class pcSystem { windows, linux };

struct honestPc {
    std::string id;     // short name, for test names and the end-to-end check
    std::string setup;  // the real setup it is written from
    pcSystem system = pcSystem::windows;
    std::string home;    // the account's folder: "C:\Users\Kamil", "/home/kamil"
    std::string player;  // the in-game name the player types into the page
    std::vector<pcProcess> processes;
    std::vector<pcWindow> windows;
    std::vector<pcFile> files;
    std::vector<pcMuiValue> muiCache;     // Windows
    std::vector<std::string> recentDocs;  // Windows: RecentDocs' file names; Linux: recently-used.xbel's paths
    std::vector<pcDeleted> deleted;
    std::string userDirs;  // Linux: the text of ~/.config/user-dirs.dirs ("" for none)
    // Windows: the files that carry a valid code signature, by their paths, and their signers' names.
    std::vector<std::pair<std::string, std::string>> signers;
};

// Every honest PC, Windows ones first.
const std::vector<honestPc>& honestPcs();
// The PCs of one system, in corpus order.
std::vector<const honestPc*> honestPcsOf(pcSystem system);

// The corpus's data, by system (honest_windows_pcs.cpp, honest_linux_pcs.cpp).
std::vector<honestPc> honestWindowsPcs();
std::vector<honestPc> honestLinuxPcs();
// Everyday words and names outside the game, written and made from public data (honest_words33_pcs.cpp).
std::vector<honestPc> honestWordsPcs();
// The PCs of the natives and overlays corpus (honest_library_pcs.cpp): each PC of the corpus with the
// natives that real mods unpack, or the overlays that load into the game, added to its game.
std::vector<honestPc> honestLibraryPcs();
// The files a PC's libraries really are (honest_library_pcs.cpp): each loaded library named as one of
// the natives of tests/corpus/natives/natives.tsv becomes a file with that native's export table, and
// each named as one of the overlays of overlays.tsv is signed by its vendor; a file the PC lists
// itself stays as it is.
void addLibraryFiles(honestPc& pc);
// The natives of tests/corpus/natives/natives.tsv, those of the system's own folders (which no PC's
// tree holds, so no PC gets their files) included.
struct corpusNative {
    std::string library, file, folder;
    std::vector<std::string> exports;
};
std::vector<corpusNative> corpusNatives();
// One PC per public modpack of tests/corpus/modpacks, its game started by one launcher after
// another (honest_launch_pcs.cpp).
std::vector<honestPc> honestLaunchPcs();

// A jar as a mod's release has it: its entries (empty classes, stored deflated) and one metadata
// entry ("fabric.mod.json", "META-INF/mods.toml", "mcmod.info") with its text. Empty bytes in a
// build without the deep probes, which has no zip writer.
std::string modJar(const std::vector<std::string>& entries, const std::string& metadataName,
                   const std::string& metadata);

// The tools' answers on a Windows PC. inTree gives each text of the PC as the machine shows it
// (pcTree::text; unchanged on the PC itself).
// tasklist /fo csv /nh: a quoted line a process.
std::string tasklistOutput(const honestPc& pc);
// The command lines of every process (the general query), or of java.exe and javaw.exe only.
std::string cmdlineOutput(const honestPc& pc, bool javaOnly, const std::function<std::string(const std::string&)>& inTree);
// reg query of MuiCache and of RecentDocs with /s, in reg's own layout.
std::string muiCacheOutput(const honestPc& pc, const std::function<std::string(const std::string&)>& inTree);
std::string recentDocsOutput(const honestPc& pc);
// reg query of UserAssist and of the Compatibility Assistant's store, holding the programs that
// MuiCache names.
std::string userAssistOutput(const honestPc& pc, const std::function<std::string(const std::string&)>& inTree);
std::string compatStoreOutput(const honestPc& pc, const std::function<std::string(const std::string&)>& inTree);
// The erased-traces tools' answers on a PC where nothing was erased: no "log cleared" event, the
// Event Log service running, prefetching on.
std::string clearedLogOutput();
std::string eventLogServiceOutput();
std::string prefetcherOutput();
// Linux: GTK's recently-used.xbel of the given paths.
std::string recentlyUsedXbel(const std::vector<std::string>& paths);
// A Recycle Bin "$I" record (version 2) of a deleted file's original path.
std::string recycleInfoRecord(const std::string& original);
// Bytes as hexadecimal digits, two a byte, upper case (as reg prints binary values).
std::string hexText(std::string_view bytes);
// The Linux command line of a process as /proc tells it (arguments joined, one with a space quoted).
std::string joinedArgs(const std::vector<std::string>& args);

// Where a path of the PC lies when its drives (Windows: "C:\x" -> "ROOT\C\x", separators kept) or
// its home (Linux: "/home/kamil/x" -> "ROOT/home/kamil/x") are folders under root; other paths are
// unchanged. placedText does the same for every such path in a text.
std::string placedPath(const honestPc& pc, const std::string& root, const std::string& pcPath);
std::string placedText(const honestPc& pc, const std::string& root, const std::string& pcText);

// Every file of the PC by its path there: its files, its own programs and libraries (empty; not the
// system's), and what its history keeps of deleted and recent files (the Recycle Bin's records, the
// trash, recently-used.xbel) and user-dirs.dirs; paths inside those records are given by inTree.
std::vector<pcFile> everyFileOf(const honestPc& pc, const std::function<std::string(const std::string&)>& inTree);

// A PC laid out on this machine: its drives (Windows) or its home (Linux) as folders of one tree,
// its files planted there, and a fake machine whose processes, tools and folders are the PC's. The
// tree lies outside the temporary folder on Windows, where a temporary folder is an odd place for
// a library; it is removed at the end of the scope.
class pcTree {
public:
    explicit pcTree(const honestPc& pc);
    ~pcTree();
    pcTree(const pcTree&) = delete;
    pcTree& operator=(const pcTree&) = delete;

    // placedPath and placedText in this tree.
    std::string place(const std::string& pcPath) const;
    std::string text(const std::string& pcText) const;
    // The machine that shows the PC: Windows through its tools' outputs and the process and module
    // lists, Linux through the process table; the user's folders those of the PC in the tree.
    machine seam();
    // The folders the scan reads on this PC.
    scanFolders folders() const;

    fakeMachine fake;
    // The paths of the PC's files that lie outside its drives or home, so could not be planted.
    std::vector<std::string> unplaced;

private:
    const honestPc& pc_;
    std::filesystem::path root_;
};
