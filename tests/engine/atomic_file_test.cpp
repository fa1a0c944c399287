// Files that appear whole or not at all: a kill before the rename, a full
// disk, a kill between the two renames of a folder swap, and the temporaries
// such ends leave behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/atomic_file.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using engine::AtomicFile;
using testsupport::RunInChild;

// A file that cannot be opened gives an empty string, the same as an empty file, so the tests
// compare against contents that are not empty.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Writes plainly, without the code under test, and replaces what was there. The unnamed stream
// closes at the end of its statement, so the bytes are in the file before the next step of a test.
void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// A directory iterator promises no order, so the names are sorted before they are compared. A dot
// sorts before letters, which puts a hidden temporary ahead of the ordinary files. Subfolders
// count as one name and are not entered.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class AtomicFileTest : public ::testing::Test {
protected:
    // The hook and the fallback switch are global to the process, not to a test. gtest runs this
    // even after a failed ASSERT, so neither setting leaks into the next test.
    void TearDown() override {
        engine::SetAtomicFileTestHook(nullptr);
        engine::SetExchangeFallbackForTest(false);
    }
    testsupport::TempDir dir{"atomic-file"};
};

TEST(TemporaryOwnerTest, NamesOfThisAndTheOlderSchemes) {
    struct Case {
        const char* name;
        long pid;  // 0: not a temporary
    } cases[] = {
        {".mix.wav.ardel-4242-0.tmp", 4242},
        {".res.ardel-77-old.tmp", 77},
        {".a.b.c.ardel-9-12.tmp", 9},
        {".ardel-write-31.tmp", 31},
        {".icon.png.555.3.part", 555},
        {".icon.png.555.0.part", 555},
        {".icon.png.555.x.part", 0},
        {".res.build-808", 808},
        {".res.build-808-old", 808},
        {".ardel-build-66", 66},
        {".res-old-12", 12},
        {"mix.wav", 0},
        {".ardel-x-1.tmp", 0},
        {"a.ardel-12-0.tmp", 0},
        {".mix.wav.ardel--0.tmp", 0},
        {".x.part", 0},
        {".notes.tmp", 0},
        {".res.build-", 0},
        {".a.build-12", 12},
        {".res-old-x", 0},
    };
    for (const auto& c : cases) {
        // An empty result is folded into 0 to match the table, so a returned owner of 0 would look
        // the same as none.
        auto pid = engine::TemporaryOwner(c.name);
        EXPECT_EQ(pid.value_or(0), c.pid) << c.name;
    }
}

TEST_F(AtomicFileTest, WritesAndReplacesKeepingTheModeAndLeavingNothingBeside) {
    const fs::path file = dir / "sub/out.bin";
    fs::create_directories(file.parent_path());
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(file, "first", &error)) << error;
    EXPECT_EQ(Read(file), "first");
    ::chmod(file.c_str(), 0640);
    // The mode was set to 0640 between the two writes, so the check below sees whether the
    // replacement took over the mode of the file it replaced or came with its own default.
    ASSERT_TRUE(engine::WriteFileAtomically(file, "second"));
    EXPECT_EQ(Read(file), "second");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(dir / "sub"), std::vector<std::string>{"out.bin"});
}

TEST_F(AtomicFileTest, AnUncommittedFileLeavesTheTargetAsItWas) {
    const fs::path file = dir / "keep.txt";
    Put(file, "old");
    {
        // The inner block ends the object's life without a commit, so its destructor has run
        // before the folder is looked at.
        AtomicFile f(file);
        ASSERT_TRUE(f.ok());
        f.Write("half of the new");
    }
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"keep.txt"});
}

TEST_F(AtomicFileTest, AFolderThatCannotBeWrittenIsAClearError) {
    // A regular file stands where the path needs a folder. That fails for every user, while a
    // folder without write permission would not stop root.
    Put(dir / "plain", "x");
    std::string error;
    EXPECT_FALSE(engine::WriteFileAtomically(dir / "plain/inside.txt", "x", &error));
    EXPECT_NE(error.find("cannot write " + (dir / "plain/inside.txt").string()), std::string::npos) << error;
}

// The kill of issue: the process dies after writing, before the rename.
TEST_F(AtomicFileTest, AKillBeforeTheRenameLeavesTheOldFileAndAStaleTemporaryTheNextRunRemoves) {
    const fs::path file = dir / "cache.gif";
    Put(file, "old");
    // Set before the child starts, so that the child sees which point it is to die at.
    testsupport::g_killAt = "atomic-file:written";
    auto end = RunInChild([&] {
        engine::SetAtomicFileTestHook(&testsupport::KillAtPoint);
        engine::WriteFileAtomically(file, std::string(100000, 'n'));
        return 3;  // not reached
    });
    ASSERT_TRUE(end.killed);
    EXPECT_EQ(Read(file), "old") << "never a part file under the name";
    const auto left = Names(dir.path());
    // Must hold before left[0] is read. The two names are the temporary, first because of its
    // leading dot, and cache.gif.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(engine::TemporaryOwner(left[0]).value_or(0), end.pid) << left[0];

    // A temporary of a live writer (this process) stays.
    const fs::path live = engine::TemporaryPathFor(dir / "other.gif");
    Put(live, "being written");
    // Two temporaries are present, but only the one named after the dead child counts; the other
    // carries the pid of this running process.
    EXPECT_EQ(engine::RemoveStaleTemporaries(dir.path()), 1u);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{live.filename().string(), "cache.gif"}));
}

TEST_F(AtomicFileTest, TheFirstWriteIntoAFolderRemovesItsStaleTemporariesOfEveryScheme) {
    const long dead = testsupport::DeadPid();
    const auto d = std::to_string(dead);
    const fs::path folder = dir / "upd";
    // Three file schemes, each with the pid of a process that is gone; the build folder below adds
    // a fourth. Put does not go through the atomic writer, so the folder's first such write is
    // still to come.
    for (const std::string& name : {".a.png.ardel-" + d + "-0.tmp", ".ardel-write-" + d + ".tmp", ".b.lua." + d + ".0.part"}) {
        Put(folder / name, "stale");
    }
    // Holds a subfolder, so removing it takes a recursive delete.
    fs::create_directories(folder / (".res.build-" + d) / "deep");
    Put(folder / "notes.txt", "the user's");
    // No cleanup is called here: the write itself must clear the folder, and must spare notes.txt.
    ASSERT_TRUE(engine::WriteFileAtomically(folder / "new.txt", "x"));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"new.txt", "notes.txt"}));
}

// A full disk: writes past 16 KB fail. The target keeps its old bytes, no
// short file appears under its name, and the temporary goes.
TEST_F(AtomicFileTest, AFullDiskFailsTheWriteAndLeavesTheTargetAsItWas) {
    const fs::path file = dir / "snap.png";
    Put(file, "old");
    auto end = RunInChild(
        [&] {
            std::string error;
            const bool ok = engine::WriteFileAtomically(file, std::string(64 * 1024, 'p'), &error);
            // The exit code carries the result out of the child: 0 for a write that wrongly
            // succeeded, 7 for the expected error, 8 for a failure with some other text.
            return ok ? 0 : (error.find("cannot write") != std::string::npos ? 7 : 8);
        },
        16 * 1024);
    EXPECT_EQ(end.code, 7);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"snap.png"});
}

TEST_F(AtomicFileTest, AnExchangeSwapsTwoFoldersAndPutsAFolderWhereNoneWas) {
    Put(dir / "fresh/a", "new");
    Put(dir / "res/a", "old");
    engine::ExchangePaths(dir / "fresh", dir / "res");
    EXPECT_EQ(Read(dir / "res/a"), "new");
    EXPECT_EQ(Read(dir / "fresh/a"), "old");
    // After the first exchange fresh holds "old", so that is what arrives under other. With no
    // folder there to swap back, fresh is gone afterwards.
    engine::ExchangePaths(dir / "fresh", dir / "other");
    EXPECT_EQ(Read(dir / "other/a"), "old");
    EXPECT_FALSE(fs::exists(dir / "fresh"));
}

// The two-rename swap (file systems without an exchange), killed between
// its renames: the next run finds res missing and puts the old one back.
TEST_F(AtomicFileTest, AKillBetweenTheTwoRenamesIsRepairedByTheNextRun) {
    for (bool fallback : {true, false}) {
        SCOPED_TRACE(fallback ? "two renames" : "one exchange");
        // The second pass must not start from the folders the first one left.
        fs::remove_all(dir / "m");
        Put(dir / "m/fresh/a", "new");
        Put(dir / "m/res/a", "old");
        // With two renames the child dies when res has been moved aside and nothing has taken its
        // place; with one exchange it dies when the swap is already complete.
        testsupport::g_killAt = fallback ? "exchange:aside" : "exchange:done";
        auto end = RunInChild([&] {
            engine::SetExchangeFallbackForTest(fallback);
            engine::SetAtomicFileTestHook(&testsupport::KillAtPoint);
            engine::ExchangePaths(dir / "m/fresh", dir / "m/res");
            return 3;
        });
        ASSERT_TRUE(end.killed);
        if (fallback) {
            EXPECT_FALSE(fs::exists(dir / "m/res")) << "the state the kill leaves";
            EXPECT_TRUE(engine::RepairInterruptedExchange(dir / "m/res"));
            EXPECT_EQ(Read(dir / "m/res/a"), "old");
        } else {
            EXPECT_FALSE(engine::RepairInterruptedExchange(dir / "m/res")) << "nothing to repair";
            EXPECT_EQ(Read(dir / "m/res/a"), "new");
        }
        // A repair renames the aside folder back instead of copying it, so nothing is left to
        // remove in either pass.
        EXPECT_EQ(engine::RemoveStaleTemporaries(dir / "m"), 0u) << "no temporary left behind";
        EXPECT_TRUE(fs::exists(dir / "m/fresh")) << "the caller's, removed by the caller";
    }
}

TEST_F(AtomicFileTest, ARepairLeavesAnAsideOfALiveWriterAlone) {
    // The aside folder is there and res is missing, as after a kill, but the pid in the name is
    // this process's own: the swap may still be under way.
    Put(dir / (".res.ardel-" + std::to_string(::getpid()) + "-old.tmp/a"), "old");
    EXPECT_FALSE(engine::RepairInterruptedExchange(dir / "res"));
    EXPECT_FALSE(fs::exists(dir / "res"));
}

}  // namespace
}  // namespace ardel
