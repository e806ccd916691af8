// The list walks against a fake function table: record sizes, flags, retries, handle closing, text.
#include "sys/scanwin_windows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/unicode.h"

namespace {

HANDLE const fakeSnapshotHandle = reinterpret_cast<HANDLE>(0x1234);

struct fakeMachine {
    int failingSnapshots = 0;             // the first n snapshot calls fail…
    HANDLE failure = INVALID_HANDLE_VALUE; // …with this value
    bool firstWalkFails = false;
    std::vector<std::u16string> names;    // process names or module paths, one per entry
    std::vector<DWORD> snapshotFlags, snapshotPids, sizesSeen;
    std::vector<HANDLE> closed;
    std::size_t next = 0;
    // Windows: visible?, title
    std::vector<std::pair<bool, std::u16string>> windows;
    std::vector<int> counts;
};
fakeMachine fake;

HANDLE WINAPI snapshotFn(DWORD flags, DWORD pid) {
    fake.snapshotFlags.push_back(flags);
    fake.snapshotPids.push_back(pid);
    return static_cast<int>(fake.snapshotFlags.size()) <= fake.failingSnapshots ? fake.failure : fakeSnapshotHandle;
}

template <std::size_t n>
BOOL fill(char16_t (&field)[n], std::uint32_t& id) {
    if (fake.next >= fake.names.size()) return FALSE;
    std::fill(std::begin(field), std::end(field), u'x');  // garbage after the NUL must not show
    const std::u16string& name = fake.names[fake.next];
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), n)), field);
    if (name.size() < n) field[name.size()] = u'\0';
    id = static_cast<std::uint32_t>(100 + fake.next);
    ++fake.next;
    return TRUE;
}

BOOL WINAPI procFirst(HANDLE h, processEntry32* e) {
    fake.sizesSeen.push_back(e->Size);
    if (h != fakeSnapshotHandle || fake.firstWalkFails) return FALSE;
    fake.next = 0;
    return fill(e->ExeFile, e->ProcessID);
}
BOOL WINAPI procNext(HANDLE, processEntry32* e) { return fill(e->ExeFile, e->ProcessID); }
BOOL WINAPI modFirst(HANDLE h, moduleEntry32* e) {
    fake.sizesSeen.push_back(e->Size);
    if (h != fakeSnapshotHandle || fake.firstWalkFails) return FALSE;
    fake.next = 0;
    return fill(e->ExePath, e->ProcessID);
}
BOOL WINAPI modNext(HANDLE, moduleEntry32* e) { return fill(e->ExePath, e->ProcessID); }
BOOL WINAPI closeFn(HANDLE h) {
    fake.closed.push_back(h);
    return TRUE;
}
BOOL WINAPI enumFn(WNDENUMPROC callback, LPARAM value) {
    for (std::size_t i = 0; i < fake.windows.size(); ++i)
        if (!callback(reinterpret_cast<HWND>(i + 1), value)) break;
    return TRUE;
}
BOOL WINAPI visibleFn(HWND w) { return fake.windows[reinterpret_cast<std::size_t>(w) - 1].first; }
int WINAPI textFn(HWND w, char16_t* buffer, int count) {
    fake.counts.push_back(count);
    const std::u16string& title = fake.windows[reinterpret_cast<std::size_t>(w) - 1].second;
    const int n = std::min(static_cast<int>(title.size()), count - 1);
    std::copy(title.begin(), title.begin() + n, buffer);
    buffer[n] = u'\0';
    return n;
}

const systemFunctions fakeTable{snapshotFn, procFirst, procNext, modFirst, modNext, closeFn, enumFn, visibleFn, textFn};

class scanwinTest : public testing::Test {
protected:
    void SetUp() override { fake = fakeMachine{}; }
};

}  // namespace

TEST(systemFunctions, areAllBoundAtStart) {
    const systemFunctions& f = boundSystemFunctions();
    EXPECT_TRUE(f.createToolhelp32Snapshot && f.process32FirstW && f.process32NextW && f.module32FirstW &&
                f.module32NextW && f.closeHandle && f.enumWindows && f.isWindowVisible && f.getWindowTextW);
}

TEST_F(scanwinTest, listProcsWalksTheSnapshotAndClosesItOnce) {
    fake.names = {u"System", u"javaw.exe", u"Çalışan.exe", std::u16string(u"bad\xD800.exe")};
    const std::vector<procInfo> procs = listProcsWith(fakeTable);
    ASSERT_EQ(procs.size(), 4u);
    EXPECT_EQ(procs[1].pid, 101u);
    EXPECT_EQ(procs[1].name, "javaw.exe");
    EXPECT_EQ(procs[2].name, "Çalışan.exe");
    EXPECT_EQ(procs[3].name, "bad\xEF\xBF\xBD.exe");  // the unpaired surrogate becomes U+FFFD
    EXPECT_EQ(fake.snapshotFlags, std::vector<DWORD>{2});
    EXPECT_EQ(fake.snapshotPids, std::vector<DWORD>{0});
    EXPECT_EQ(fake.sizesSeen, std::vector<DWORD>{568});
    EXPECT_EQ(fake.closed, std::vector<HANDLE>{fakeSnapshotHandle});
}

TEST_F(scanwinTest, aNameThatFillsTheFieldIsReadTo260Units) {
    fake.names = {std::u16string(260, u'a')};
    const std::vector<procInfo> procs = listProcsWith(fakeTable);
    ASSERT_EQ(procs.size(), 1u);
    EXPECT_EQ(procs[0].name, std::string(260, 'a'));
}

TEST_F(scanwinTest, aFailedProcessSnapshotGivesNothingWithoutRetry) {
    for (HANDLE failure : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        fake = fakeMachine{};
        fake.failingSnapshots = 100;
        fake.failure = failure;
        fake.names = {u"x.exe"};
        EXPECT_TRUE(listProcsWith(fakeTable).empty());
        EXPECT_EQ(fake.snapshotFlags.size(), 1u);
        EXPECT_TRUE(fake.closed.empty());
    }
}

TEST_F(scanwinTest, aFailingFirstWalkStillClosesTheSnapshotOnce) {
    fake.firstWalkFails = true;
    fake.names = {u"x.exe"};
    EXPECT_TRUE(listProcsWith(fakeTable).empty());
    EXPECT_EQ(fake.closed, std::vector<HANDLE>{fakeSnapshotHandle});
    fake.closed.clear();
    EXPECT_TRUE(listModulePathsWith(fakeTable, 42).empty());
    EXPECT_EQ(fake.closed, std::vector<HANDLE>{fakeSnapshotHandle});
}

TEST_F(scanwinTest, moduleSnapshotsAreTriedSixTimesAtMost) {
    fake.names = {u"C:\\Games\\javaw.exe", u"C:\\Users\\ayşe\\AppData\\Local\\Temp\\x.dll"};
    fake.failingSnapshots = 5;
    const std::vector<std::string> paths = listModulePathsWith(fakeTable, 4321);
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Games\\javaw.exe", "C:\\Users\\ayşe\\AppData\\Local\\Temp\\x.dll"}));
    EXPECT_EQ(fake.snapshotFlags, std::vector<DWORD>(6, 24));
    EXPECT_EQ(fake.snapshotPids, std::vector<DWORD>(6, 4321));
    EXPECT_EQ(fake.sizesSeen, std::vector<DWORD>{1080});
    EXPECT_EQ(fake.closed.size(), 1u);

    fake = fakeMachine{};
    fake.failingSnapshots = 6;
    fake.names = {u"C:\\x.dll"};
    EXPECT_TRUE(listModulePathsWith(fakeTable, 4321).empty());
    EXPECT_EQ(fake.snapshotFlags.size(), 6u);
    EXPECT_TRUE(fake.closed.empty());
}

TEST_F(scanwinTest, windowTitlesKeepVisibleTitledWindowsInOrder) {
    fake.windows = {{true, u"Minecraft 1.20.1"}, {false, u"Gizli"}, {true, u""}, {true, u"Minecraft 1.20.1"},
                    {true, std::u16string(600, u'ş')}};
    const std::vector<std::string> titles = windowTitlesWith(fakeTable);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Minecraft 1.20.1");
    EXPECT_EQ(titles[1], "Minecraft 1.20.1");
    EXPECT_EQ(utf8ToUtf16(titles[2]).size(), 511u);
    EXPECT_EQ(fake.counts, std::vector<int>(4, 512));
}
