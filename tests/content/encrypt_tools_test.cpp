// The folder walks (encrypt in place, decrypt in place, JSON copies) and the
// ardel encrypt / decrypt / encrypt-json commands over them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "content/encrypt.h"
#include "content/encrypt_tools.h"
#include "content/xxtea.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using encrypt_tools::EncryptToolError;

// Keeps the plain bytes of each file it writes, so a test can compare what is on disk with either
// the original text or a container computed from it. Everything lives in a temporary folder and
// uses one fixed key.
class EncryptToolsTest : public ::testing::Test {
protected:
    // Writing the same name again replaces both the file and the remembered bytes. The binary mode
    // keeps line ends as given, so the disk and m_original agree.
    void Put(const std::string& rel, const std::string& text) {
        const fs::path p = m_root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        m_original[rel] = Bytes(text.begin(), text.end());
    }
    Bytes Get(const std::string& rel) const { return encrypt_tools::ReadFile(m_root / rel); }
    const Bytes& Original(const std::string& rel) { return m_original.at(rel); }
    // Encrypts the remembered plain text, not what is on disk now. Comparing it with Get works
    // because the same key and input give the same container; it stands for exactly one layer of
    // encryption.
    Bytes Enc(const std::string& rel) { return xxtea::EncryptContainer(Original(rel), m_key); }

    // Must stay above m_root, which is initialised from its path; members are built in the order
    // they are declared.
    testsupport::TempDir m_tmp{"encrypt-tools"};
    fs::path m_root = m_tmp.path();
    xxtea::Key m_key = xxtea::MakeKey("walk key");
    std::map<std::string, Bytes> m_original;
};

// A file is picked when its own name contains ".lua" in lower case, even in the middle, so four of
// the seven files here change and the other three must keep their bytes.
TEST_F(EncryptToolsTest, EnAllLuaSelectsByNameAndWalksSubFolders) {
    Put("t/a.lua", "print('a')");
    Put("t/b.json", "{\"b\":1}");
    Put("t/sub/c.lua.txt", "return 3");
    Put("t/sub/deeper/d.lua.bytes", "return 4");
    Put("t/e.lua.meta", "guid: 1");
    Put("t/f.LUA", "upper case is not selected");
    Put("t/pack.lua/readme.txt", "a folder name does not select its files");

    // The callback gets the running total after each file, so four files report 1, 2, 3, 4 and the
    // last value equals the returned count.
    std::vector<std::size_t> counts;
    const std::size_t done =
        encrypt_tools::EnAllLua(m_root / "t", m_key, [&](const fs::path&, std::size_t n) { counts.push_back(n); });

    EXPECT_EQ(done, 4u);
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4}));
    for (const char* rel : {"t/a.lua", "t/sub/c.lua.txt", "t/sub/deeper/d.lua.bytes", "t/e.lua.meta"})
        EXPECT_EQ(Get(rel), Enc(rel)) << rel;
    for (const char* rel : {"t/b.json", "t/f.LUA", "t/pack.lua/readme.txt"}) EXPECT_EQ(Get(rel), Original(rel)) << rel;
}

// The walk finishes a folder's sub folders before its own files, so y.lua is reported before
// z.lua. The count of finished files in the error tests below depends on this order.
TEST_F(EncryptToolsTest, SubFoldersComeBeforeTheFolderFiles) {
    Put("t/z.lua", "top");
    Put("t/sub/y.lua", "inner");
    std::vector<fs::path> order;
    encrypt_tools::EnAllLua(m_root / "t", m_key, [&](const fs::path& f, std::size_t) { order.push_back(f); });
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], m_root / "t" / "sub" / "y.lua");
    EXPECT_EQ(order[1], m_root / "t" / "z.lua");
}

TEST_F(EncryptToolsTest, RoundTripRestoresEveryFileIncludingEmptyOnes) {
    Put("t/a.lua", "local a = 1\n");
    Put("t/empty.lua", "");
    Put("t/sub/odd.lua.txt", "12345");
    Put("t/sub/four.lua", "1234");

    // Twice in needs twice out.
    encrypt_tools::EnAllLua(m_root / "t", m_key);
    // The walk does not notice that a file is already encrypted: the second run wraps the
    // container in another one, and each decrypt run takes off a single layer.
    encrypt_tools::EnAllLua(m_root / "t", m_key);
    // The sizes fit rounding up to a multiple of four and adding four bytes: 5 becomes 8 + 4 = 12,
    // then 12 becomes 12 + 4 = 16.
    EXPECT_EQ(Get("t/sub/odd.lua.txt").size(), 16u);  // 5 bytes -> 12 -> 16
    encrypt_tools::DeEnAllLua(m_root / "t", m_key);
    EXPECT_EQ(Get("t/sub/odd.lua.txt"), Enc("t/sub/odd.lua.txt"));
    encrypt_tools::DeEnAllLua(m_root / "t", m_key);
    for (const auto& [rel, bytes] : m_original) EXPECT_EQ(Get(rel), bytes) << rel;
}

// The two files in sub are decrypted first, then plain.lua fails because it holds no container.
// The error names that file and carries the number finished before it, here 2.
TEST_F(EncryptToolsTest, DecryptStopsAtAPlainFileAndKeepsEarlierWork) {
    Put("t/sub/one.lua", "first");
    Put("t/sub/two.lua", "second");
    encrypt_tools::EnAllLua(m_root / "t/sub", m_key);
    Put("t/plain.lua", "never encrypted");

    try {
        encrypt_tools::DeEnAllLua(m_root / "t", m_key);
        // FAIL returns from the test instead of throwing, so the checks below the catch are
        // reached only after the expected error.
        FAIL() << "expected an error";
    } catch (const EncryptToolError& e) {
        EXPECT_EQ(e.file, m_root / "t" / "plain.lua");
        EXPECT_EQ(e.filesDone, 2u);
        EXPECT_NE(std::string(e.what()).find("plain.lua"), std::string::npos) << e.what();
    }
    // The failing file keeps its bytes, and the files done earlier are not rolled back.
    EXPECT_EQ(Get("t/plain.lua"), Original("t/plain.lua"));
    EXPECT_EQ(Get("t/sub/one.lua"), Original("t/sub/one.lua"));
    EXPECT_EQ(Get("t/sub/two.lua"), Original("t/sub/two.lua"));
}

TEST_F(EncryptToolsTest, MissingFolderIsAnError) {
    EXPECT_THROW(encrypt_tools::EnAllLua(m_root / "absent", m_key), EncryptToolError);
    EXPECT_THROW(encrypt_tools::DeEnAllLua(m_root / "absent", m_key), EncryptToolError);
    EXPECT_THROW(encrypt_tools::EncrypJson(m_root / "absent", m_key), EncryptToolError);
}

// Two treatments in one call: JSON files directly in the folder are written encrypted to a sibling
// folder with "_e" added, leaving the sources plain, while scripts in sub folders are encrypted in
// place.
TEST_F(EncryptToolsTest, EncrypJsonCopiesTopLevelJsonAndEncryptsSubTreeScripts) {
    Put("cfg/x.json", "{\"x\":1}");
    Put("cfg/x.json.meta", "guid: 2");
    Put("cfg/notes.txt", "left alone");
    Put("cfg/sub/y.lua", "return 'y'");
    Put("cfg/sub/z.json", "{\"z\":1}");

    const std::size_t done = encrypt_tools::EncrypJson(m_root / "cfg", m_key);

    // The count covers both kinds: the copy of x.json and the script y.lua.
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(Get("cfg_e/x.json"), Enc("cfg/x.json"));
    EXPECT_EQ(Get("cfg/x.json"), Original("cfg/x.json"));
    EXPECT_EQ(Get("cfg/sub/y.lua"), Enc("cfg/sub/y.lua"));
    EXPECT_EQ(Get("cfg/sub/z.json"), Original("cfg/sub/z.json"));
    EXPECT_FALSE(fs::exists(m_root / "cfg_e/x.json.meta"));
    EXPECT_FALSE(fs::exists(m_root / "cfg_e/notes.txt"));
    EXPECT_FALSE(fs::exists(m_root / "cfg/sub_e"));
}

// The link makes t reachable again from inside itself. A second visit would raise the count above
// 2 and wrap a.lua twice, so it would no longer equal a single-layer Enc.
TEST_F(EncryptToolsTest, LinkBackToAnAncestorIsWalkedOnce) {
    Put("t/a.lua", "a");
    Put("t/sub/b.lua", "b");
    std::error_code ec;
    fs::create_directory_symlink(m_root / "t", m_root / "t/sub/loop", ec);
    if (ec) GTEST_SKIP() << "no symlinks here: " << ec.message();
    EXPECT_EQ(encrypt_tools::EnAllLua(m_root / "t", m_key), 2u);
    EXPECT_EQ(Get("t/a.lua"), Enc("t/a.lua"));
}

TEST_F(EncryptToolsTest, EncryptStaticsUseTheInstalledKey) {
    Put("t/a.lua", "print(1)");
    // The same text as m_key, so the static calls must produce the bytes that Enc computes.
    Encrypt::SetKey("walk key");
    Encrypt::EnAllLua(m_root / "t");
    EXPECT_EQ(Get("t/a.lua"), Enc("t/a.lua"));
    Encrypt::DeEnAllLua(m_root / "t");
    EXPECT_EQ(Get("t/a.lua"), Original("t/a.lua"));
    Encrypt::SetKeyProvider({});
}

// The ardel program, run as users run it.
struct RunResult {
    // Stays -1 when the pipe can't be opened or the process does not exit normally, so it can't be
    // mistaken for a real exit code.
    int exitCode;
    std::string output;
};

// The arguments go to the shell unquoted, so paths in them must hold no spaces or shell
// characters. Error output is merged into the normal output, which lets tests search for messages
// in one string.
RunResult RunArdel(const std::string& args) {
    const std::string cmd = std::string(ARDEL_BINARY_DIR) + "/bin/ardel " + args + " 2>&1";
    RunResult result{-1, {}};
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
    // Reading to the end comes first, then pclose waits for the process. It returns a wait status,
    // from which the exit code still has to be extracted.
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class EncryptCommandTest : public EncryptToolsTest {
protected:
    void SetUp() override {
        EncryptToolsTest::SetUp();
        std::ofstream(m_root / "key.txt") << "walk key\n";  // the newline is not part of the key
        // Starts with a space so that it can be appended directly to a folder path.
        m_keyArg = " --key-file " + (m_root / "key.txt").string();
    }
    std::string m_keyArg;
};

TEST_F(EncryptCommandTest, EncryptThenDecrypt) {
    Put("t/a.lua", "print('cli')");
    Put("t/sub/b.lua.txt", "return 2");
    auto r = RunArdel("encrypt " + (m_root / "t").string() + m_keyArg);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("encrypted 2 files"), std::string::npos) << r.output;
    EXPECT_EQ(Get("t/a.lua"), Enc("t/a.lua"));

    // The slash at the end of the folder is deliberate: both spellings must work.
    r = RunArdel("decrypt " + (m_root / "t").string() + "/" + m_keyArg);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Get("t/a.lua"), Original("t/a.lua"));
    EXPECT_EQ(Get("t/sub/b.lua.txt"), Original("t/sub/b.lua.txt"));
}

TEST_F(EncryptCommandTest, EncryptJsonWritesSiblingFolder) {
    Put("cfg/x.json", "{}");
    // With the slash at the end, the output must still land in cfg_e beside cfg, not inside it.
    auto r = RunArdel("encrypt-json " + (m_root / "cfg").string() + "/" + m_keyArg);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Get("cfg_e/x.json"), Enc("cfg/x.json"));
}

// With --content, the key text is taken from the Text component in the hi template under that
// content folder, in place of a key file.
TEST_F(EncryptCommandTest, ContentKeyComesFromItsConfigHiObject) {
    Put("game/Resources/Config/hi.template.json",
        R"({"name": "hi", "children": [{"name": "label", "components": [{"type": "Text", "fields": {"text": "walk key"}}]}]})");
    Put("t/a.lua", "print('content key')");
    auto r = RunArdel("encrypt " + (m_root / "t").string() + " --content " + (m_root / "game").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Get("t/a.lua"), Enc("t/a.lua")) << "same key text as key.txt";

    r = RunArdel("encrypt " + (m_root / "t").string() + " --content " + (m_root / "nogame").string());
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("key resource not found"), std::string::npos) << r.output;
}

// Exit code 1 means the walk itself failed part way; 2 means the folder or key was refused.
TEST_F(EncryptCommandTest, Errors) {
    Put("t/sub/enc.lua", "x");
    encrypt_tools::EnAllLua(m_root / "t/sub", m_key);
    Put("t/plain.lua", "not encrypted");

    auto r = RunArdel("decrypt " + (m_root / "t").string() + m_keyArg);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("plain.lua"), std::string::npos) << r.output;
    // enc.lua in the sub folder is finished before plain.lua fails, hence one file and the
    // singular wording.
    EXPECT_NE(r.output.find("1 file decrypted before it stays decrypted"), std::string::npos) << r.output;
    EXPECT_EQ(Get("t/plain.lua"), Original("t/plain.lua"));

    r = RunArdel("encrypt " + (m_root / "absent").string() + m_keyArg);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("folder not found"), std::string::npos) << r.output;

    r = RunArdel("encrypt " + (m_root / "t").string() + " --key-file " + (m_root / "nokey").string());
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("key file not found"), std::string::npos) << r.output;

    // Without its newline this key is empty, and it must be refused before any file is touched.
    std::ofstream(m_root / "empty.key") << "\n";
    r = RunArdel("encrypt " + (m_root / "t").string() + " --key-file " + (m_root / "empty.key").string());
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_EQ(Get("t/plain.lua"), Original("t/plain.lua"));

    r = RunArdel("encrypt " + (m_root / "t").string());
    EXPECT_NE(r.exitCode, 0) << r.output;
}

}  // namespace
}  // namespace ardel
