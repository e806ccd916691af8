// A stand-in for a running game's memory. It holds, until its standard input closes:
//   --symbol NAME   NAME as HotSpot keeps a symbol in native memory: a 2-byte reference count (1),
//                   a 2-byte hash, a 2-byte length, the name; the symbol 16-byte aligned, as malloc
//                   gives it (repeatable)
//   --text TEXT     TEXT as plain bytes in native memory, as a chat line or a file read (repeatable;
//                   "\n" in TEXT stands for a line break)
//   --native MIB    MIB MiB of filler in native memory, in blocks of 1 MiB
//   --heap MIB      one reservation of exactly MIB MiB, committed and filled, as the Java heap
//   --deny-access   refuses to be read: an empty access list (Windows), not dumpable (Linux)
//   --guarded-symbol NAME   (Windows) the symbol NAME alone in 3 committed pages that are guard pages,
//                   as a thread stack's guard zone (repeatable)
//   --mapped-symbol NAME    (Windows) the symbol NAME in a view of a file mapping (MEM_MAPPED),
//                   as a jar or a library mapped into the game (repeatable)
//   --load FILE     loads the library FILE, as a game loads its natives (repeatable)
//   --dump FILE     also writes the filler bytes of --native and --heap to FILE, for a baseline
//   -- ARGS...      ignored: a game's own arguments, so that its command line names the game
// With STAND_IN_OPTIONS set in its environment, the options are taken from it (apart at spaces) and
// every argument is ignored, so that the command line is a game's and nothing else.
// It prints "ready" once all of it is in place. The filler is the same on every run: bytes of a
// fixed pseudo-random sequence, a third of them zero, with names of the game's own classes among them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#endif

namespace {

std::vector<char*> kept;  // every block stays until the end

char* nativeBlock(std::size_t size) {
    char* block = static_cast<char*>(std::malloc(size + 16));
    if (!block) {
        std::fputs("out of memory\n", stderr);
        std::exit(1);
    }
    kept.push_back(block);
    // 16-byte aligned, as malloc gives a block on both systems.
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    return block + ((16 - at % 16) % 16);
}

void writeSymbol(char* s, const std::string& name) {
    const std::uint16_t refcount = 1, hash = 0x93c7, length = static_cast<std::uint16_t>(name.size());
    std::memcpy(s, &refcount, 2);
    std::memcpy(s + 2, &hash, 2);
    std::memcpy(s + 4, &length, 2);
    std::memcpy(s + 6, name.data(), name.size());
}

void holdSymbol(const std::string& name) { writeSymbol(nativeBlock(6 + name.size()), name); }

#ifdef _WIN32
void holdGuardedSymbol(const std::string& name) {
    constexpr SIZE_T size = 3 * 4096;
    char* pages = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (pages) writeSymbol(pages + 64, name);
    DWORD old = 0;
    if (!pages || !VirtualProtect(pages, size, PAGE_READWRITE | PAGE_GUARD, &old)) {
        std::fputs("no guard pages\n", stderr);
        std::exit(1);
    }
}

void holdMappedSymbol(const std::string& name) {
    const HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, nullptr);
    char* view = mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 65536)) : nullptr;
    if (!view) {
        std::fputs("no mapped view\n", stderr);
        std::exit(1);
    }
    writeSymbol(view + 64, name);  // the view and its mapping stay until the end
}
#endif

void holdText(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            bytes += '\n';
            ++i;
        } else {
            bytes += text[i];
        }
    }
    std::memcpy(nativeBlock(bytes.size()), bytes.data(), bytes.size());
}

// The filler: xorshift bytes, a third of them 0, and every 4 KiB a name of the game's own.
void fill(char* at, std::size_t size, std::uint64_t& state) {
    static const char* const names[] = {"net/minecraft/client/Minecraft", "com/mojang/blaze3d/systems/RenderSystem",
                                        "net/fabricmc/loader/impl/FabricLoaderImpl", "\"id\": \"sodium\"",
                                        "java/util/concurrent/ConcurrentHashMap"};
    std::size_t next = 0;
    for (std::size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::uint64_t v = state;
        if (v % 3 == 0) v = 0;
        std::memcpy(at + i, &v, std::min<std::size_t>(8, size - i));
        if (i % 4096 == 0 && i + 64 < size) {
            const char* name = names[next++ % 5];
            std::memcpy(at + i, name, std::strlen(name));
            i += 56;
        }
    }
}

char* reserveHeap(std::size_t size) {
#ifdef _WIN32
    void* heap = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* heap = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (heap == MAP_FAILED) heap = nullptr;
#endif
    if (!heap) {
        std::fputs("no heap\n", stderr);
        std::exit(1);
    }
    return static_cast<char*>(heap);
}

void denyAccess() {
#ifdef _WIN32
    ACL acl;
    InitializeAcl(&acl, sizeof acl, ACL_REVISION);
    SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                    nullptr, nullptr, &acl, nullptr);
#else
    prctl(PR_SET_DUMPABLE, 0);
#endif
}

void loadLibrary(const char* file) {
#ifdef _WIN32
    const bool loaded = LoadLibraryA(file) != nullptr;
#else
    const bool loaded = dlopen(file, RTLD_NOW | RTLD_LOCAL) != nullptr;
#endif
    if (!loaded) {
        std::fprintf(stderr, "cannot load %s\n", file);
        std::exit(1);
    }
}

std::vector<std::string> optionsOf(int argc, char** argv) {
    std::vector<std::string> options;
    if (const char* given = std::getenv("STAND_IN_OPTIONS")) {
        std::string word;
        for (const char* c = given;; ++c) {
            if (*c == ' ' || *c == '\0') {
                if (!word.empty()) options.push_back(word);
                word.clear();
                if (*c == '\0') break;
            } else {
                word += *c;
            }
        }
        return options;
    }
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) options.emplace_back(argv[i]);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t nativeMib = 0, heapMib = 0;
    std::FILE* dump = nullptr;
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const std::vector<std::string> options = optionsOf(argc, argv);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& arg = options[i];
        const bool valued = i + 1 < options.size();
        if (arg == "--symbol" && valued) {
            holdSymbol(options[++i].c_str());
        } else if (arg == "--text" && valued) {
            holdText(options[++i].c_str());
        } else if (arg == "--native" && valued) {
            nativeMib = std::strtoul(options[++i].c_str(), nullptr, 10);
        } else if (arg == "--heap" && valued) {
            heapMib = std::strtoul(options[++i].c_str(), nullptr, 10);
        } else if (arg == "--load" && valued) {
            loadLibrary(options[++i].c_str());
        } else if (arg == "--dump" && valued) {
            dump = std::fopen(options[++i].c_str(), "wb");
#ifdef _WIN32
        } else if (arg == "--guarded-symbol" && valued) {
            holdGuardedSymbol(options[++i].c_str());
        } else if (arg == "--mapped-symbol" && valued) {
            holdMappedSymbol(options[++i].c_str());
#endif
        } else if (arg == "--deny-access") {
            denyAccess();
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
            return 2;
        }
    }
    constexpr std::size_t mib = std::size_t{1} << 20;
    for (std::size_t i = 0; i < nativeMib; ++i) {
        char* block = nativeBlock(mib);
        fill(block, mib, state);
        if (dump) std::fwrite(block, 1, mib, dump);
    }
    if (heapMib > 0) {
        char* heap = reserveHeap(heapMib * mib);
        fill(heap, heapMib * mib, state);
        if (dump) std::fwrite(heap, 1, heapMib * mib, dump);
    }
    if (dump) std::fclose(dump);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
