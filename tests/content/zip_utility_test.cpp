// ZipUtility on real files in a temporary folder: what goes into an archive
// (order, fixed dates, no .meta files), callbacks and failure paths,
// passwords, and hostile or damaged archives. Archives are read and forged
// with libzip directly; one case hands ours to the unzip program if present.
#include "content/zip_utility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/log.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

struct ListedEntry {
    std::string name;
    std::uint64_t size;
    std::time_t mtime;
    std::uint16_t compression;
    std::uint16_t encryption;
};

// Reads an archive's central directory with libzip itself.
std::vector<ListedEntry> ListArchive(const fs::path& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(archive, nullptr) << "libzip error " << error;
    std::vector<ListedEntry> entries;
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        entries.push_back({st.name, st.size, st.mtime, st.comp_method, st.encryption_method});
    }
    zip_discard(archive);
    return entries;
}

std::vector<std::string> Names(const std::vector<ListedEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

// Builds an archive with exactly the given entries, in order (names ending
// in "/" are folders), for archives the packer would never write.
void MakeArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0)
            << name << ": " << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Records every callback as one text, in call order.
struct Recorder {
    std::vector<std::string> events;
    std::string skip;  // an entry name to answer false for
};

// Records the event, then fails like a broken handler when it is `raise`.
void Record(Recorder& r, const std::string& raise, std::string event) {
    r.events.push_back(event);
    if (event == raise) throw std::runtime_error("handler failed at " + event);
}

class RecordingZipCallback : public ZipUtility::ZipCallback {
public:
    explicit RecordingZipCallback(Recorder& r, std::string raise = {}) : m_r(r), m_raise(std::move(raise)) {}
    bool OnPreZip(const ArchiveEntry& e) override {
        Record(m_r, m_raise, "pre " + e.name);
        return e.name != m_r.skip;
    }
    void OnPostZip(const ArchiveEntry& e) override { Record(m_r, m_raise, "post " + e.name); }
    void OnFinished(bool result) override { Record(m_r, m_raise, result ? "finished true" : "finished false"); }

private:
    Recorder& m_r;
    std::string m_raise;
};

class RecordingUnzipCallback : public ZipUtility::UnzipCallback {
public:
    explicit RecordingUnzipCallback(Recorder& r, std::string raise = {}) : m_r(r), m_raise(std::move(raise)) {}
    bool OnPreUnzip(const ArchiveEntry& e) override {
        Record(m_r, m_raise, "pre " + e.name);
        return e.name != m_r.skip;
    }
    void OnPostUnzip(const ArchiveEntry& e) override { Record(m_r, m_raise, "post " + e.name); }
    void OnFinished(bool result) override { Record(m_r, m_raise, result ? "finished true" : "finished false"); }

private:
    Recorder& m_r;
    std::string m_raise;
};

class ZipUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every line logged, repeats too (those are printed once); nothing printed.
        engine::Log::SetSink([](const engine::LogEntry&) {});
        m_listener = engine::Log::AddListener([this](const engine::LogEntry& e) { m_log.push_back(e.condition); });
    }
    void TearDown() override {
        engine::Log::RemoveListener(m_listener);
        engine::Log::SetSink({});
    }
    std::uint64_t m_listener = 0;

    // root/src/dir with x.lua, x.lua.meta, .DS_Store and sub/y.txt.
    fs::path MakeTree() {
        fs::path dir = m_root / "src" / "dir";
        WriteText(dir / "x.lua", "print('x')\n");
        WriteText(dir / "x.lua.meta", "guid: 1\n");
        WriteText(dir / ".DS_Store", "junk");
        WriteText(dir / "sub" / "y.txt", std::string(5000, 'y'));
        return dir;
    }

    bool Zip(const std::vector<std::string>& paths, const fs::path& out, const std::string& password = "",
             ZipUtility::ZipCallback* cb = nullptr) {
        return ZipUtility::Zip(&paths, out.string(), password, cb);
    }

    testsupport::TempDir m_tmp{"zip"};
    fs::path m_root = m_tmp.path();
    std::vector<std::string> m_log;
};

// ---- what goes into an archive ----------------------------------------------

TEST_F(ZipUtilityTest, FolderGivesFolderEntryThenFilesThenSubFoldersWithoutMetaFiles) {
    fs::path dir = MakeTree();
    fs::path out = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, out));

    auto entries = ListArchive(out);
    EXPECT_THAT(Names(entries), ElementsAre("dir/", "dir/x.lua", "dir/sub/", "dir/sub/y.txt"));
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.encryption, ZIP_EM_NONE);
        if (e.name.back() == '/') {
            EXPECT_EQ(e.size, 0u);
        } else {
            EXPECT_EQ(e.compression, ZIP_CM_DEFLATE);
        }
    }
    EXPECT_EQ(entries[3].size, 5000u);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ZipUtilityTest, EveryEntryIsDatedFirstOfDecember2017AtMidnightLocalTime) {
    fs::path dir = MakeTree();
    WriteText(m_root / "notes.txt", "n");
    fs::path out = m_root / "a.zip";
    ASSERT_TRUE(Zip({(m_root / "notes.txt").string(), dir.string()}, out));

    auto entries = ListArchive(out);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "notes.txt");
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        std::tm tm{};
        localtime_r(&e.mtime, &tm);
        EXPECT_EQ(tm.tm_year, 2017 - 1900);
        EXPECT_EQ(tm.tm_mon, 11);
        EXPECT_EQ(tm.tm_mday, 1);
        EXPECT_EQ(tm.tm_hour, 0);
        EXPECT_EQ(tm.tm_min, 0);
        EXPECT_EQ(tm.tm_sec, 0);
    }
}

TEST_F(ZipUtilityTest, PackingTheSameFilesTwiceGivesTheSameBytes) {
    fs::path dir = MakeTree();
    ASSERT_TRUE(Zip({dir.string()}, m_root / "1.zip", "pw"));
    fs::last_write_time(dir / "x.lua", fs::file_time_type::clock::now() - std::chrono::hours(30));
    ASSERT_TRUE(Zip({dir.string()}, m_root / "2.zip", "pw"));
    // Traditional encryption salts each entry, so compare unencrypted runs.
    ASSERT_TRUE(Zip({dir.string()}, m_root / "3.zip"));
    ASSERT_TRUE(Zip({dir.string()}, m_root / "4.zip"));
    EXPECT_EQ(ReadText(m_root / "3.zip"), ReadText(m_root / "4.zip"));
    EXPECT_EQ(Names(ListArchive(m_root / "1.zip")), Names(ListArchive(m_root / "2.zip")));
}

TEST_F(ZipUtilityTest, TopLevelNamesAreRelativeWhateverThePathLooksLike) {
    fs::path dir = MakeTree();
    fs::path out = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string() + "/", (dir / "." / "sub").string()}, out));
    EXPECT_THAT(Names(ListArchive(out)),
                ElementsAre("dir/", "dir/x.lua", "dir/sub/", "dir/sub/y.txt", "sub/", "sub/y.txt"));
}

TEST_F(ZipUtilityTest, EmptyListGivesAValidEmptyArchive) {
    fs::path out = m_root / "empty.zip";
    WriteText(out, "old content");
    ASSERT_TRUE(Zip({}, out));
    EXPECT_TRUE(ListArchive(out).empty());
}

// ---- packing: callbacks and return paths --------------------------------------

TEST_F(ZipUtilityTest, ZipCallbacksComeInEntryOrderAndFinishOnce) {
    fs::path dir = MakeTree();
    Recorder r;
    RecordingZipCallback cb(r);
    ASSERT_TRUE(Zip({dir.string()}, m_root / "a.zip", "", &cb));
    EXPECT_THAT(r.events, ElementsAre("pre dir/", "pre dir/x.lua", "post dir/x.lua", "pre dir/sub/",
                                      "pre dir/sub/y.txt", "post dir/sub/y.txt", "post dir/sub/", "post dir/",
                                      "finished true"));
}

TEST_F(ZipUtilityTest, PreZipFalseLeavesOutTheEntryAndEverythingInIt) {
    fs::path dir = MakeTree();
    struct Case {
        std::string skip;
        std::vector<std::string> names;
    } cases[] = {
        {"dir/sub/", {"dir/", "dir/x.lua"}},
        {"dir/x.lua", {"dir/", "dir/sub/", "dir/sub/y.txt"}},
        {"dir/", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skip);
        Recorder r{{}, c.skip};
        RecordingZipCallback cb(r);
        fs::path out = m_root / "a.zip";
        ASSERT_TRUE(Zip({dir.string()}, out, "", &cb));
        EXPECT_EQ(Names(ListArchive(out)), c.names);
        EXPECT_THAT(r.events, ::testing::Not(::testing::Contains("post " + c.skip)));
        EXPECT_EQ(r.events.back(), "finished true");
    }
}

TEST_F(ZipUtilityTest, ZipFailuresReturnFalseAndReportAsStated) {
    fs::path dir = MakeTree();
    WriteText(m_root / "top.meta", "m");
    WriteText(m_root / ".DS_Store", "m");
    ASSERT_EQ(::mkfifo((m_root / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::string output;
        bool finishedFalse;  // whether OnFinished(false) is told
        const char* logged;  // prefix of the one error line, or empty
    } cases[] = {
        {"missing first path", {(m_root / "nope").string(), dir.string()}, "a.zip", true, ""},
        {"missing later path", {dir.string(), (m_root / "nope").string()}, "a.zip", true, ""},
        {"no output name", {dir.string()}, "", true, ""},
        {"top-level .meta file", {dir.string(), (m_root / "top.meta").string()}, "a.zip", false, ""},
        {"top-level .DS_Store", {(m_root / ".DS_Store").string()}, "a.zip", false, ""},
        {"unreadable top-level file", {(m_root / "fifo").string()}, "a.zip", true, "[ZipUtility.ZipFile]: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        Recorder r;
        RecordingZipCallback cb(r);
        std::string out = c.output.empty() ? "" : (m_root / c.output).string();
        EXPECT_FALSE(ZipUtility::Zip(&c.paths, out, "", &cb));
        if (c.finishedFalse) {
            ASSERT_FALSE(r.events.empty());
            EXPECT_EQ(r.events.back(), "finished false");
        }
        EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "finished false"), c.finishedFalse ? 1 : 0);
        EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "finished true"), 0);
        if (*c.logged) {
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_THAT(m_log[0], ::testing::StartsWith(c.logged));
        } else {
            EXPECT_TRUE(m_log.empty()) << m_log[0];
        }
    }

    Recorder r;
    RecordingZipCallback cb(r);
    EXPECT_FALSE(ZipUtility::Zip(nullptr, (m_root / "a.zip").string(), "", &cb));
    EXPECT_THAT(r.events, ElementsAre("finished false"));
}

TEST_F(ZipUtilityTest, UnreadableFileInAFolderIsLoggedAndLeftOut) {
    fs::path dir = MakeTree();
    fs::create_symlink(m_root / "missing-target", dir / "broken.lua");
    Recorder r;
    RecordingZipCallback cb(r);
    fs::path out = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, out, "", &cb));
    EXPECT_THAT(Names(ListArchive(out)), ElementsAre("dir/", "dir/x.lua", "dir/sub/", "dir/sub/y.txt"));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.ZipFile]: "));
    EXPECT_THAT(m_log[0], HasSubstr("broken.lua"));
    EXPECT_THAT(r.events, ::testing::Contains("pre dir/broken.lua"));
    EXPECT_THAT(r.events, ::testing::Not(::testing::Contains("post dir/broken.lua")));
}

TEST_F(ZipUtilityTest, FolderLinkBackIntoItsOwnTreeFailsInsteadOfRecursingForever) {
    fs::path dir = MakeTree();
    fs::create_directory_symlink(dir, dir / "sub" / "loop");
    Recorder r;
    RecordingZipCallback cb(r);
    EXPECT_FALSE(Zip({dir.string()}, m_root / "a.zip", "", &cb));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.ZipDirectory]: "));
    EXPECT_EQ(r.events.back(), "finished false");
    EXPECT_THAT(r.events, ::testing::Not(::testing::Contains("post dir/")));
}

TEST_F(ZipUtilityTest, ScriptCallbackForwardsToSetFieldsAndDefaultsWhenEmpty) {
    fs::path dir = MakeTree();
    std::vector<std::string> seen;
    ZipUtility::ZipLuaCallback cb;
    std::vector<std::string> paths{dir.string()};
    // No fields set: every entry is packed.
    ASSERT_TRUE(ZipUtility::Zip(&paths, (m_root / "a.zip").string(), "", &cb));
    EXPECT_EQ(ListArchive(m_root / "a.zip").size(), 4u);

    cb.OnPreZipCB = [&](const ArchiveEntry& e) { return e.name != "dir/sub/"; };
    cb.OnPostZipCB = [&](const ArchiveEntry& e) { seen.push_back(e.name); };
    cb.OnFinishedCB = [&](bool ok) { seen.push_back(ok ? "ok" : "failed"); };
    ASSERT_TRUE(ZipUtility::Zip(&paths, (m_root / "b.zip").string(), "", &cb));
    EXPECT_THAT(seen, ElementsAre("dir/x.lua", "dir/", "ok"));

    seen.clear();
    ZipUtility::UnzipLuaCallback ucb;
    ucb.OnPreUnzipCB = [&](const ArchiveEntry& e) { return e.name != "dir/x.lua"; };
    ucb.OnFinishedCB = [&](bool ok) { seen.push_back(ok ? "ok" : "failed"); };
    ASSERT_TRUE(ZipUtility::UnzipFile((m_root / "a.zip").string(), (m_root / "out").string(), "", &ucb));
    EXPECT_FALSE(fs::exists(m_root / "out" / "dir" / "x.lua"));
    EXPECT_TRUE(fs::exists(m_root / "out" / "dir" / "sub" / "y.txt"));
    EXPECT_THAT(seen, ElementsAre("ok"));
}

// ---- unpacking -----------------------------------------------------------------

TEST_F(ZipUtilityTest, UnzipRestoresTheTreeWithCallbacksInArchiveOrder) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    Recorder r;
    RecordingUnzipCallback cb(r);
    fs::path out = m_root / "out" / "deeper";  // missing parents are created
    ASSERT_TRUE(ZipUtility::UnzipFile(archive.string(), out.string(), "", &cb));
    EXPECT_EQ(ReadText(out / "dir" / "x.lua"), "print('x')\n");
    EXPECT_EQ(ReadText(out / "dir" / "sub" / "y.txt"), std::string(5000, 'y'));
    EXPECT_FALSE(fs::exists(out / "dir" / "x.lua.meta"));
    EXPECT_THAT(r.events, ElementsAre("pre dir/", "pre dir/x.lua", "post dir/x.lua", "pre dir/sub/",
                                      "pre dir/sub/y.txt", "post dir/sub/y.txt", "finished true"));
}

TEST_F(ZipUtilityTest, UnzipFromBytesAndFromAStreamGiveTheSameFiles) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    auto bytes = ReadBytes(archive);
    ASSERT_TRUE(ZipUtility::UnzipFile(&bytes, (m_root / "b").string(), "", nullptr));
    auto stream = std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(ZipUtility::UnzipFile(std::move(stream), (m_root / "s").string(), "", nullptr));
    for (const char* dirName : {"b", "s"}) {
        EXPECT_EQ(ReadText(m_root / dirName / "dir" / "sub" / "y.txt"), std::string(5000, 'y')) << dirName;
    }
}

TEST_F(ZipUtilityTest, ReplacesExistingFilesOnUnzip) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    WriteText(m_root / "out" / "dir" / "x.lua", std::string(100000, 'o'));
    ASSERT_TRUE(ZipUtility::UnzipFile(archive.string(), (m_root / "out").string(), "", nullptr));
    EXPECT_EQ(ReadText(m_root / "out" / "dir" / "x.lua"), "print('x')\n");
}

// A hot update killed mid-entry leaves its part file; the next unzip into
// that folder removes the ones whose process is gone, whatever scheme named them.
TEST_F(ZipUtilityTest, UnzipRemovesThePartFilesOfKilledRuns) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    const std::string dead = std::to_string(ardel::testsupport::DeadPid());
    const fs::path folder = m_root / "out" / "dir";
    const std::string live = ".keep.lua." + std::to_string(::getpid()) + ".0.part";
    for (const std::string& name : {".x.lua." + dead + ".0.part", ".x.lua.ardel-" + dead + "-4.tmp", live}) {
        WriteText(folder / name, "half an entry");
    }
    ASSERT_TRUE(ZipUtility::UnzipFile(archive.string(), (m_root / "out").string(), "", nullptr));
    std::vector<std::string> hidden;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().starts_with(".")) hidden.push_back(e.path().filename().string());
    }
    EXPECT_THAT(hidden, ElementsAre(live)) << "a live writer's part file stays";
}

TEST_F(ZipUtilityTest, PasswordRoundTripAndWrongPassword) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "p.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive, "s3cret"));
    for (const auto& e : ListArchive(archive)) EXPECT_EQ(e.encryption, ZIP_EM_TRAD_PKWARE) << e.name;

    ASSERT_TRUE(ZipUtility::UnzipFile(archive.string(), (m_root / "ok").string(), "s3cret", nullptr));
    EXPECT_EQ(ReadText(m_root / "ok" / "dir" / "x.lua"), "print('x')\n");

    for (const char* password : {"wrong", ""}) {
        SCOPED_TRACE(password);
        m_log.clear();
        Recorder r;
        RecordingUnzipCallback cb(r);
        EXPECT_FALSE(ZipUtility::UnzipFile(archive.string(), (m_root / "bad").string(), password, &cb));
        EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "finished false"), 1);
        EXPECT_EQ(r.events.back(), "finished false");
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.UnzipFile]: "));
        EXPECT_THAT(m_log[0], ::testing::Not(HasSubstr("s3cret")));
        EXPECT_FALSE(fs::exists(m_root / "bad" / "dir" / "x.lua"));
    }

    // From bytes the reader's error reaches the caller, and nothing is told.
    auto bytes = ReadBytes(archive);
    Recorder r;
    RecordingUnzipCallback cb(r);
    EXPECT_THROW(ZipUtility::UnzipFile(&bytes, (m_root / "bad2").string(), "wrong", &cb), ZipReaderError);
    EXPECT_THAT(r.events, ::testing::Not(::testing::Contains("finished false")));
}

// An entry whose directory says 5 bytes but which inflates to 10 MB (with
// a matching CRC) is refused once it passes its size; nothing stays behind.
TEST_F(ZipUtilityTest, AnEntryLargerThanItsDeclaredSizeIsRefused) {
    const fs::path archive = m_root / "bomb.zip";
    MakeArchive(archive, {{"big.bin", std::string(10 << 20, '\0')}, {"small.txt", "hi"}});
    std::vector<std::uint8_t> bytes = ReadBytes(archive);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The uncompressed size of big.bin in its local header and in the central directory.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PK\x03\x04");
    put32(22, 5);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t central = text.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    put32(central + 24, 5);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(ListArchive(archive).front().size, 5u);

    m_log.clear();
    EXPECT_FALSE(ZipUtility::UnzipFile(archive.string(), (m_root / "out").string(), "", nullptr));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_THAT(m_log[0], HasSubstr("entry 'big.bin' holds more than the 5 bytes it declares"));
    EXPECT_FALSE(fs::exists(m_root / "out" / "big.bin"));
    for (const auto& e : fs::directory_iterator(m_root / "out")) ADD_FAILURE() << "left behind: " << e.path();
    // From memory the reader's error reaches the caller.
    EXPECT_THROW(ZipUtility::UnzipFile(&bytes, (m_root / "out2").string(), "", nullptr), ZipReaderError);
}

TEST_F(ZipUtilityTest, UnzipReturnPaths) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    WriteText(m_root / "junk.zip", "this is not an archive at all, just text");
    const std::string out = (m_root / "out").string();
    struct Case {
        const char* what;
        std::string file;
        std::string output;
        bool logged;
    } cases[] = {
        {"no file name", "", out, false},
        {"no output folder", archive.string(), "", false},
        {"missing archive", (m_root / "nope.zip").string(), out, true},
        {"damaged archive", (m_root / "junk.zip").string(), out, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        Recorder r;
        RecordingUnzipCallback cb(r);
        EXPECT_FALSE(ZipUtility::UnzipFile(c.file, c.output, "", &cb));
        EXPECT_THAT(r.events, ElementsAre("finished false"));
        if (c.logged) {
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.UnzipFile]: "));
        } else {
            EXPECT_TRUE(m_log.empty());
        }
    }

    Recorder r;
    RecordingUnzipCallback cb(r);
    EXPECT_FALSE(ZipUtility::UnzipFile(static_cast<const std::vector<std::uint8_t>*>(nullptr), out, "", &cb));
    auto bytes = ReadBytes(archive);
    EXPECT_FALSE(ZipUtility::UnzipFile(&bytes, "", "", &cb));
    EXPECT_FALSE(ZipUtility::UnzipFile(std::unique_ptr<std::istream>(), out, "", &cb));
    EXPECT_THAT(r.events, ElementsAre("finished false", "finished false", "finished false"));

    // From bytes a damaged archive is the caller's error: not logged, not told.
    m_log.clear();
    r.events.clear();
    auto junk = ReadBytes(m_root / "junk.zip");
    EXPECT_THROW(ZipUtility::UnzipFile(&junk, out, "", &cb), ZipReaderError);
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(r.events.empty());
}

TEST_F(ZipUtilityTest, FileEntryWithoutItsFolderEntryFailsThereAndKeepsEarlierFiles) {
    fs::path archive = m_root / "a.zip";
    MakeArchive(archive, {{"first.txt", "1"}, {"sub/a.txt", "a"}, {"last.txt", "z"}});
    fs::path out = m_root / "out";
    for (bool fromBytes : {false, true}) {
        SCOPED_TRACE(fromBytes ? "bytes" : "file");
        fs::remove_all(out);
        m_log.clear();
        Recorder r;
        RecordingUnzipCallback cb(r);
        bool ok = false;
        if (fromBytes) {
            auto bytes = ReadBytes(archive);
            ok = ZipUtility::UnzipFile(&bytes, out.string(), "", &cb);
        } else {
            ok = ZipUtility::UnzipFile(archive.string(), out.string(), "", &cb);
        }
        EXPECT_FALSE(ok);
        EXPECT_THAT(r.events, ElementsAre("pre first.txt", "post first.txt", "pre sub/a.txt", "finished false"));
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.UnzipFile]: "));
        EXPECT_EQ(ReadText(out / "first.txt"), "1");
        EXPECT_FALSE(fs::exists(out / "last.txt"));
    }
}

TEST_F(ZipUtilityTest, EntriesThatWouldLandOutsideTheOutputFolderAreRefused) {
    const fs::path out = m_root / "out" / "here";
    const fs::path outside = m_root / "out";
    struct Case {
        std::string name;
        fs::path wouldBe;  // where a careless unpacker writes it
    } cases[] = {
        {"../x.txt", outside / "x.txt"},
        {"../../x.txt", m_root / "x.txt"},
        {"a/../../x.txt", outside / "x.txt"},
        {"./../x.txt", outside / "x.txt"},
        {"a/b/../../../x.txt", outside / "x.txt"},
        {"../", outside},
        {"../here2/x.txt", outside / "here2" / "x.txt"},
        {(m_root / "abs.txt").string(), m_root / "abs.txt"},
        {"/" + (m_root / "abs2" / "").relative_path().string(), m_root / "abs2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path archive = m_root / "hostile.zip";
        MakeArchive(archive, {{"ok.txt", "fine"}, {c.name, "evil"}, {"after.txt", "late"}});
        fs::remove_all(outside);
        fs::create_directories(out);
        m_log.clear();
        Recorder r;
        RecordingUnzipCallback cb(r);
        EXPECT_FALSE(ZipUtility::UnzipFile(archive.string(), out.string(), "", &cb));
        EXPECT_EQ(r.events.back(), "finished false");
        EXPECT_THAT(r.events, ::testing::Not(::testing::Contains("post " + c.name)));
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.UnzipFile]: "));
        EXPECT_THAT(m_log[0], HasSubstr(c.name));
        EXPECT_EQ(ReadText(out / "ok.txt"), "fine");
        EXPECT_FALSE(fs::exists(out / "after.txt"));
        if (c.wouldBe != outside) {
            EXPECT_FALSE(fs::exists(c.wouldBe));
        }
        // Nothing but the output folder itself below its parent.
        std::vector<fs::path> siblings;
        for (const auto& e : fs::directory_iterator(outside)) siblings.push_back(e.path());
        EXPECT_THAT(siblings, ElementsAre(out));
    }
}

TEST_F(ZipUtilityTest, DotSegmentsThatStayInsideAreUnpacked) {
    fs::path archive = m_root / "a.zip";
    MakeArchive(archive, {{"a/", ""}, {"a/../b.txt", "b"}, {"./c.txt", "c"}, {"a/./d.txt", "d"}});
    fs::path out = m_root / "out";
    ASSERT_TRUE(ZipUtility::UnzipFile(archive.string(), out.string(), "", nullptr));
    EXPECT_EQ(ReadText(out / "b.txt"), "b");
    EXPECT_EQ(ReadText(out / "c.txt"), "c");
    EXPECT_EQ(ReadText(out / "a" / "d.txt"), "d");
}

TEST_F(ZipUtilityTest, FinishedIsToldOnceEvenWhenItsHandlerFails) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    std::vector<bool> told;
    ZipUtility::UnzipLuaCallback cb;
    cb.OnFinishedCB = [&](bool ok) {
        told.push_back(ok);
        throw std::runtime_error("script error in OnFinished");
    };
    EXPECT_FALSE(ZipUtility::UnzipFile(archive.string(), (m_root / "out").string(), "", &cb));
    EXPECT_THAT(told, ElementsAre(true));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_THAT(m_log[0], HasSubstr("script error in OnFinished"));
}

// ---- errors of handlers, of the output and of streams ---------------------------

// A handler's error fails the step it interrupts where that step guards its
// work; past those guards it leaves Zip as it is and nothing more is told.
TEST_F(ZipUtilityTest, ZipHandlerErrorsFailTheStepTheyInterrupt) {
    fs::path dir = MakeTree();
    WriteText(m_root / "notes.txt", "n");
    const std::vector<std::string> paths{(m_root / "notes.txt").string(), dir.string()};
    auto finished = [](const Recorder& r) {
        return std::count_if(r.events.begin(), r.events.end(),
                             [](const std::string& e) { return e.starts_with("finished"); });
    };
    struct Case {
        std::string raise;   // the event whose handler fails
        bool reachesCaller;  // the handler's error leaves Zip
        bool result;         // otherwise, what Zip answers
        const char* logged;  // prefix of the one error line, or empty
    } cases[] = {
        {"pre notes.txt", false, false, "[ZipUtility.ZipFile]: "},
        {"pre dir/", false, false, "[ZipUtility.ZipDirectory]: "},
        // Inside a folder a failed file is logged and left out; the run goes on.
        {"pre dir/x.lua", false, true, "[ZipUtility.ZipFile]: "},
        {"post dir/x.lua", false, false, "[ZipUtility.ZipDirectory]: "},
        {"post dir/sub/y.txt", false, false, "[ZipUtility.ZipDirectory]: "},
        {"post notes.txt", true, false, ""},
        {"post dir/sub/", true, false, ""},
        {"post dir/", true, false, ""},
        {"finished true", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raise);
        m_log.clear();
        Recorder r;
        RecordingZipCallback cb(r, c.raise);
        const fs::path out = m_root / "a.zip";
        if (c.reachesCaller) {
            try {
                ZipUtility::Zip(&paths, out.string(), "", &cb);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "handler failed at " + c.raise);
            }
            EXPECT_EQ(r.events.back(), c.raise);
            EXPECT_EQ(finished(r), c.raise == "finished true" ? 1 : 0);
        } else {
            EXPECT_EQ(ZipUtility::Zip(&paths, out.string(), "", &cb), c.result);
            EXPECT_EQ(r.events.back(), c.result ? "finished true" : "finished false");
            EXPECT_EQ(finished(r), 1);
        }
        if (*c.logged) {
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_EQ(m_log[0], c.logged + ("handler failed at " + c.raise));
        } else {
            EXPECT_TRUE(m_log.empty()) << m_log[0];
        }
        if (c.result) {
            EXPECT_THAT(Names(ListArchive(out)), ElementsAre("notes.txt", "dir/", "dir/sub/", "dir/sub/y.txt"));
        }
    }
}

// From a file a handler's error is logged and told as a failure, once; from
// bytes it reaches the caller as it is (no reader error) and nothing more is told.
TEST_F(ZipUtilityTest, UnzipHandlerErrorsAreLoggedFromAFileAndRaisedFromBytes) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    const auto bytes = ReadBytes(archive);
    const fs::path out = m_root / "out";
    auto finished = [](const Recorder& r) {
        return std::count_if(r.events.begin(), r.events.end(),
                             [](const std::string& e) { return e.starts_with("finished"); });
    };
    for (const std::string raise : {"pre dir/x.lua", "post dir/x.lua", "pre dir/sub/", "finished true"}) {
        const bool atFinish = raise == "finished true";
        {
            SCOPED_TRACE(raise + ", from a file");
            fs::remove_all(out);
            m_log.clear();
            Recorder r;
            RecordingUnzipCallback cb(r, raise);
            EXPECT_FALSE(ZipUtility::UnzipFile(archive.string(), out.string(), "", &cb));
            EXPECT_EQ(finished(r), 1);
            EXPECT_EQ(r.events.back(), atFinish ? "finished true" : "finished false");
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_EQ(m_log[0], "[ZipUtility.UnzipFile]: handler failed at " + raise);
        }
        {
            SCOPED_TRACE(raise + ", from bytes");
            fs::remove_all(out);
            m_log.clear();
            Recorder r;
            RecordingUnzipCallback cb(r, raise);
            try {
                ZipUtility::UnzipFile(&bytes, out.string(), "", &cb);
                ADD_FAILURE() << "no error";
            } catch (const ZipReaderError& e) {
                ADD_FAILURE() << "a handler's error came out as a reader error: " << e.what();
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "handler failed at " + raise);
            }
            EXPECT_EQ(r.events.back(), raise);
            EXPECT_EQ(finished(r), atFinish ? 1 : 0);
            EXPECT_TRUE(m_log.empty()) << m_log[0];
        }
    }
}

// An output that cannot be created is raised before anything is told; one
// that cannot be finished is logged and told as a failure.
TEST_F(ZipUtilityTest, OutputErrorsAreRaisedAtCreationAndLoggedAtTheEnd) {
    fs::path dir = MakeTree();
    const std::vector<std::string> paths{dir.string()};
    {
        SCOPED_TRACE("output folder missing");
        Recorder r;
        RecordingZipCallback cb(r);
        const fs::path out = m_root / "missing" / "a.zip";
        try {
            ZipUtility::Zip(&paths, out.string(), "", &cb);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith("cannot create '" + out.string() + "': "));
        }
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(m_log.empty());
    }
    // The output folder goes while the entries are packed: the archive cannot
    // be finished, with entries or without.
    for (bool keepEntries : {true, false}) {
        SCOPED_TRACE(keepEntries ? "archive with entries" : "empty archive");
        m_log.clear();
        const fs::path outDir = m_root / "gone";
        fs::create_directories(outDir);
        std::vector<std::string> seen;
        ZipUtility::ZipLuaCallback cb;
        cb.OnPreZipCB = [&](const ArchiveEntry&) {
            fs::remove_all(outDir);
            return keepEntries;
        };
        cb.OnFinishedCB = [&](bool ok) { seen.push_back(ok ? "ok" : "failed"); };
        EXPECT_FALSE(ZipUtility::Zip(&paths, (outDir / "a.zip").string(), "", &cb));
        EXPECT_THAT(seen, ElementsAre("failed"));
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.Zip]: "));
        if (!keepEntries) {
            EXPECT_THAT(m_log[0], ::testing::StartsWith("[ZipUtility.Zip]: cannot write '" +
                                                        (outDir / "a.zip").string() + "': "));
        }
    }
}

// A read-only stream with no way to seek.
class OneWayStream : public std::istream {
public:
    explicit OneWayStream(std::string bytes) : std::istream(nullptr), m_buf(std::move(bytes)) { rdbuf(&m_buf); }

private:
    struct Buf : std::streambuf {
        explicit Buf(std::string bytes) : data(std::move(bytes)) {
            setg(data.data(), data.data(), data.data() + data.size());
        }
        std::string data;
    } m_buf;
};

TEST_F(ZipUtilityTest, StreamsTheReaderCannotUseAreTheCallersReaderErrors) {
    fs::path dir = MakeTree();
    fs::path archive = m_root / "a.zip";
    ASSERT_TRUE(Zip({dir.string()}, archive));
    const std::string good = ReadText(archive);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<std::istream>()> make;
        const char* message;  // part of the reader's error
    } cases[] = {
        {"a stream that cannot seek", [&] { return std::make_unique<OneWayStream>(good); },
         "the archive stream cannot seek"},
        {"no archive", [] { return std::make_unique<std::istringstream>("not an archive at all"); }, "Not a zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        Recorder r;
        RecordingUnzipCallback cb(r);
        try {
            ZipUtility::UnzipFile(c.make(), (m_root / "out").string(), "", &cb);
            ADD_FAILURE() << "no error";
        } catch (const ZipReaderError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(m_log.empty());
    }
}

// ---- damaged entries ----------------------------------------------------------------

// The offsets of an entry's local header and central directory record.
std::pair<std::size_t, std::size_t> HeadersOf(const std::vector<std::uint8_t>& zip, const std::string& name) {
    auto find = [&](std::string_view sig, std::size_t nameAt) {
        for (std::size_t i = 0; i + nameAt + name.size() <= zip.size(); ++i) {
            if (std::equal(sig.begin(), sig.end(), zip.begin() + static_cast<std::ptrdiff_t>(i)) &&
                std::equal(name.begin(), name.end(), zip.begin() + static_cast<std::ptrdiff_t>(i + nameAt)))
                return i;
        }
        ADD_FAILURE() << "no header for " << name;
        return std::size_t{0};
    };
    return {find("PK\x03\x04", 30), find("PK\x01\x02", 46)};
}

std::vector<std::string> FilesBelow(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ZipUtilityTest, DamagedEntryLeavesNoPartialFileAndKeepsTheEntriesBefore) {
    // Large enough that a careless unpacker has written megabytes before the
    // reader notices; compressible, so the archive stays small.
    std::string big;
    for (std::uint64_t i = 0; big.size() < (3u << 20); ++i) big += std::to_string(i * 7919 % 100003) + ",";
    const fs::path archive = m_root / "a.zip";
    MakeArchive(archive, {{"good.txt", "kept"}, {"bad.bin", big}, {"after.txt", "never"}});
    const auto original = ReadBytes(archive);
    const auto [local, central] = HeadersOf(original, "bad.bin");
    const std::uint32_t dataAt =
        static_cast<std::uint32_t>(local + 30 + original[local + 26] + (original[local + 27] << 8) +
                                   original[local + 28] + (original[local + 29] << 8));
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"wrong CRC", [&](auto& z) {
             for (std::size_t at : {local + 14, central + 16}) z[at] ^= 0x5A;
         }},
        {"bad DEFLATE data", [&](auto& z) {
             // Mid-stream, after the first megabyte or so of output.
             for (std::size_t i = 0; i < 64; ++i) z[dataAt + 20000 + i] = 0xFF;
         }},
    };
    const fs::path out = m_root / "out";
    for (const auto& c : cases) {
        auto bytes = original;
        c.damage(bytes);
        for (bool fromBytes : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromBytes ? ", from bytes" : ", from a file"));
            fs::remove_all(out);
            Recorder r;
            RecordingUnzipCallback cb(r);
            if (fromBytes) {
                EXPECT_THROW(ZipUtility::UnzipFile(&bytes, out.string(), "", &cb), ZipReaderError);
            } else {
                const fs::path damaged = m_root / "damaged.zip";
                std::ofstream(damaged, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                EXPECT_FALSE(ZipUtility::UnzipFile(damaged.string(), out.string(), "", &cb));
                EXPECT_EQ(r.events.back(), "finished false");
            }
            EXPECT_THAT(r.events, ::testing::Not(::testing::Contains("post bad.bin")));
            EXPECT_EQ(ReadText(out / "good.txt"), "kept");
            EXPECT_THAT(FilesBelow(out), ElementsAre("good.txt"));  // no partial file, no part file
        }
    }
}

TEST_F(ZipUtilityTest, DamagedEntryDoesNotReplaceTheFileAlreadyThere) {
    const fs::path archive = m_root / "a.zip";
    MakeArchive(archive, {{"f.txt", std::string(100000, 'n')}});
    auto bytes = ReadBytes(archive);
    const auto [local, central] = HeadersOf(bytes, "f.txt");
    for (std::size_t at : {local + 14, central + 16}) bytes[at] ^= 0x5A;
    const fs::path out = m_root / "out";
    WriteText(out / "f.txt", "old");
    EXPECT_THROW(ZipUtility::UnzipFile(&bytes, out.string(), "", nullptr), ZipReaderError);
    EXPECT_TRUE(ReadText(out / "f.txt") == "old") << "the damaged entry replaced the file";
    EXPECT_THAT(FilesBelow(out), ElementsAre("f.txt"));
}

TEST_F(ZipUtilityTest, EntryOfAnUnknownEncryptionMethodIsAReaderError) {
    // Flag bits 0 and 6: encrypted with the "strong encryption" libzip does
    // not implement. Asking libzip to open such an entry leaks (found by the
    // zip fuzz target); the unpacker refuses it first.
    const fs::path archive = m_root / "a.zip";
    MakeArchive(archive, {{"first.txt", "1"}, {"locked.txt", "secret"}});
    auto bytes = ReadBytes(archive);
    const auto [local, central] = HeadersOf(bytes, "locked.txt");
    bytes[local + 6] |= 0x41;
    bytes[central + 8] |= 0x41;
    const fs::path out = m_root / "out";
    for (const char* password : {"", "pw"}) {
        SCOPED_TRACE(password);
        fs::remove_all(out);
        try {
            ZipUtility::UnzipFile(&bytes, out.string(), password, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const ZipReaderError& e) {
            EXPECT_THAT(e.what(), HasSubstr("locked.txt': encryption method not supported"));
        }
        EXPECT_THAT(FilesBelow(out), ElementsAre("first.txt"));
    }
}

// ---- the standard unzip program reads what we write ---------------------------------

TEST_F(ZipUtilityTest, UnzipProgramReadsOurArchivesWithAndWithoutPassword) {
    if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip program";
    fs::path dir = MakeTree();
    for (const char* password : {"", "pa ss"}) {
        SCOPED_TRACE(password);
        fs::path archive = m_root / "a.zip";
        fs::path out = m_root / "by-unzip";
        fs::remove_all(out);
        ASSERT_TRUE(Zip({dir.string()}, archive, password));
        std::string cmd = "unzip -q ";
        if (*password) cmd += "-P '" + std::string(password) + "' ";
        cmd += "'" + archive.string() + "' -d '" + out.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        EXPECT_EQ(ReadText(out / "dir" / "x.lua"), "print('x')\n");
        EXPECT_EQ(ReadText(out / "dir" / "sub" / "y.txt"), std::string(5000, 'y'));
        EXPECT_TRUE(fs::is_directory(out / "dir" / "sub"));
        if (*password) {
            std::string wrong = "unzip -q -P wrong '" + archive.string() + "' -d '" + (m_root / "w").string() +
                                "' >/dev/null 2>&1";
            EXPECT_NE(std::system(wrong.c_str()), 0);
        }
    }
}

}  // namespace
}  // namespace ardel
