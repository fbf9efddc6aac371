// The files layer on Windows: the documents folder, folders and the existence lookup through the
// W calls with GBK names, and our own profile writer (layout, refusals, atomic replace) on real
// Windows paths in a throw-away folder.
#include "platform/files/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/files/win32/wide_paths.h"
#include "tests/platform/files/profile_cases.h"

namespace {

namespace fs = std::filesystem;

class WindowsFiles : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The test's own name makes the folder unique, and remove_all first clears anything an
    // interrupted earlier run left. create_directories must then report that it created the
    // folder, so each test starts with an empty one.
    folder = fs::temp_directory_path() / (std::string("files-test-") + test->name());
    fs::remove_all(folder);
    ASSERT_TRUE(fs::create_directories(folder));
  }
  void TearDown() override {
    std::error_code ignored;
    // Some tests take write permission away from files. Owner write is added back to every entry
    // first so that remove_all can delete them. Errors are collected and ignored, so a failed
    // cleanup never fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder, ignored);
  }

  // The GBK Windows path of a name in the folder.
  std::string Path(const std::string& gbkName) const {
    // The A calls under test take GBK paths, so the UTF-16 folder is converted to GBK and joined
    // with a backslash. For example, "p.ini" becomes "<folder in GBK>\p.ini".
    return GbkFromUtf16(folder.u16string()) + "\\" + gbkName;
  }
  std::string FileBytes(const std::string& gbkName) const {
    // The file is read through the UTF-16 path in binary mode, so the comparisons see the exact
    // bytes: a UTF-16 byte order mark, CR LF and so on. A file that cannot be opened yields an
    // empty string.
    std::ifstream in(folder / fs::path(Utf16FromGbk(gbkName)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Get(const char* section, const char* key, const char* fallback = nullptr) const {
    char buffer[256];
    // Every value these tests read fits in 256 bytes, and the buffer is returned as a
    // NUL-terminated string.
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, Path("p.ini").c_str());
    return buffer;
  }
  bool Put(const char* section, const char* key, const char* value) const {
    return WritePrivateProfileStringA(section, key, value, Path("p.ini").c_str());
  }

  fs::path folder;
};

TEST_F(WindowsFiles, DocumentsFolderIsTheUsersOwnInGbk) {
  char path[MAX_PATH] = {};
  // CSIDL_PERSONAL names the documents folder. The path must start with a drive letter and ":\",
  // must not end in a backslash, and must exist as a directory. The next folder id is expected to
  // fail.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, false));
  std::string documents = path;
  EXPECT_EQ(documents.substr(1, 2), ":\\") << documents;
  EXPECT_NE(documents.back(), '\\');
  EXPECT_TRUE(fs::is_directory(fs::path(Utf16FromGbk(documents))));
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL + 1, false));
}

TEST_F(WindowsFiles, FoldersAndTheExistenceLookupTakeGbkNames) {
  const std::string name = "数据\x81\x5C";  // 0x5C as a trail byte is no backslash
  ASSERT_TRUE(CreateDirectoryA(Path(name).c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(Path(name).c_str(), nullptr));  // exists already
  // The parent "missing" does not exist, so this fails; only the last level of the path is
  // created.
  EXPECT_FALSE(CreateDirectoryA(Path("missing\\x").c_str(), nullptr));
  EXPECT_TRUE(fs::is_directory(folder / fs::path(Utf16FromGbk(name))));

  WIN32_FIND_DATAA found;
  FindHandle search = FindFirstFileA(Path(name).c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The attributes are compared for equality, so the directory flag must be the only one set.
  EXPECT_EQ(found.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  // The name comes back as the same GBK bytes, including the 0x5C trail byte.
  EXPECT_EQ(std::string(found.cFileName), name);
  EXPECT_TRUE(FindClose(search));
  EXPECT_EQ(FindFirstFileA(Path("nothing.ini").c_str(), &found), INVALID_HANDLE_VALUE);
}

TEST_F(WindowsFiles, ProfileWritesKeepTheWindowsLayout) {
  ASSERT_TRUE(Put("用户信息", "随机小", "0"));  // creates the file
  ASSERT_TRUE(Put("用户信息", "随机大", "98800"));
  ASSERT_TRUE(Put("other", "k", "1"));
  // New keys go to the end of their section and sections to the end of the file. A key that exists
  // is rewritten where it stands.
  ASSERT_TRUE(Put("用户信息", "帐号", "张三"));  // to the end of its section
  ASSERT_TRUE(Put("用户信息", "随机小", "5"));   // in place
  // The section keeps its first spelling "other", but the key is rewritten as "K" with an empty
  // value, as the expected bytes show.
  ASSERT_TRUE(Put("OTHER", "K", ""));            // names match without regard to case
  EXPECT_EQ(FileBytes("p.ini"),
            "[用户信息]\r\n随机小=5\r\n随机大=98800\r\n帐号=张三\r\n[other]\r\nK=\r\n");
  EXPECT_EQ(Get("用户信息", "帐号"), "张三");
  // Trailing blanks of the fallback are trimmed: "fallback  " reads as "fallback".
  EXPECT_EQ(Get("other", "missing", "fallback  "), "fallback");
}

// Our writer keeps a UTF-16 file UTF-16 with every line it held, a character GBK lacks included;
// the system's reader reads what it wrote at once, however quickly writes follow each other.
TEST_F(WindowsFiles, ProfileWritesKeepAUtf16FileAndAreReadAtOnce) {
  const std::u16string korean = {0xD55C, 0xAD6D};  // GBK lacks these; the source is GBK
  std::ofstream(folder / "p.ini", std::ios::binary)
      << Utf16LittleEndianFile(u"; " + korean + u"\r[s]\rk=\"old\"\r");
  ASSERT_TRUE(Put("s", "k", "张三"));
  ASSERT_TRUE(Put("s", "ascii", "'quoted'"));
  EXPECT_EQ(FileBytes("p.ini"),
            Utf16LittleEndianFile(u"; " + korean + u"\r\n[s]\r\nk=张三\r\nascii='quoted'\r\n"));
  // The file keeps the single quotes around the value, but the reader strips them.
  EXPECT_EQ(Get("s", "ascii"), "quoted");
  // Each write is read back at once, ten times over, so a reader that lags behind the writer shows
  // up as a mismatch.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(Put("s", "ascii", std::to_string(i).c_str()));
    EXPECT_EQ(Get("s", "ascii"), std::to_string(i));
  }
}

TEST_F(WindowsFiles, ProfileRefusesWritesThatWouldBreakTheFile) {
  ASSERT_TRUE(Put("s", "k", "v"));
  const struct {
    const char *section, *key, *value;
  } refused[] = {
      {"s", "k", "v\r\nadmin=1"}, {"s", "k\n", "v"}, {"s]x", "k", "v"}, {"s", "a=b", "v"},
      {"s", " [t]", "v"},         {"s", "  ", "v"},  {" ", "k", "v"},   {"s", "a=b", nullptr},
  };
  for (const auto& r : refused) EXPECT_FALSE(Put(r.section, r.key, r.value));
  EXPECT_EQ(FileBytes("p.ini"), "[s]\r\nk=v\r\n");
  // The writer does not create missing folders.
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", Path("missing\\p.ini").c_str()));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(WindowsFiles, ProfileListsKeysAndRemovesOne) {
  ASSERT_TRUE(Put("a", "one", "1"));
  ASSERT_TRUE(Put("a", "二", "2"));
  ASSERT_TRUE(Put("b", "three", "3"));
  char buffer[256];
  std::uint32_t count =
      GetPrivateProfileStringA("a", nullptr, nullptr, buffer, sizeof buffer, Path("p.ini").c_str());
  EXPECT_EQ(std::string(buffer, count + 1), std::string("one\0二\0", 8));
  // A null value removes the key; the section stays with its other key.
  ASSERT_TRUE(Put("a", "one", nullptr));
  EXPECT_EQ(FileBytes("p.ini"), "[a]\r\n二=2\r\n[b]\r\nthree=3\r\n");
}

TEST_F(WindowsFiles, ProfileIsReplacedWholeAndAReadOnlyFileIsLeftAlone) {
  ASSERT_TRUE(Put("s", "k", "v"));
  ASSERT_TRUE(Put("s", "k", "w"));
  ASSERT_TRUE(Put("s", "new", "1"));
  int entries = 0;
  // Exactly one regular file means the replacement left no temporary file in the folder.
  for (const auto& entry : fs::directory_iterator(folder)) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1);  // no temporary file left behind

  // With the write bits removed the file is read-only on Windows. The write must fail, keep the
  // old bytes and leave no temporary file beside it.
  fs::permissions(folder / "p.ini",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(Put("s", "k", "changed"));
  EXPECT_EQ(FileBytes("p.ini"), "[s]\r\nk=w\r\nnew=1\r\n");
  entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST_F(WindowsFiles, WholeFilesAreReadAndReplacedLikeTheProfile) {
  std::string content;
  // Reading a file that does not exist fails.
  EXPECT_FALSE(ReadWholeFileA(Path("运行.log").c_str(), &content));
  ASSERT_TRUE(ReplaceWholeFileA(Path("运行.log").c_str(), "one\r\n"));
  ASSERT_TRUE(ReplaceWholeFileA(Path("运行.log").c_str(), "one\r\ntwo\r\n"));
  ASSERT_TRUE(ReadWholeFileA(Path("运行.log").c_str(), &content));
  EXPECT_EQ(content, "one\r\ntwo\r\n");
  EXPECT_FALSE(ReplaceWholeFileA(Path("missing\\w.log").c_str(), "x"));

  fs::permissions(folder / fs::path(Utf16FromGbk("运行.log")),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(ReplaceWholeFileA(Path("运行.log").c_str(), "three\r\n"));
  EXPECT_EQ(FileBytes("运行.log"), "one\r\ntwo\r\n");
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST_F(WindowsFiles, DocumentsFolderGbkCannotNameBecomesDriveY) {
  // A folder GBK can name is returned as it is, and Y: maps to nothing until it is set.
  EXPECT_EQ(DocumentsGbkPath(u"C:\\users\\u\\文档", MAX_PATH), "C:\\users\\u\\文档");
  EXPECT_EQ(WidePath("Y:\\p.ini"), u"Y:\\p.ini");  // no such drive yet

  fs::path korean = folder / fs::path(u"한");  // a name GBK lacks
  ASSERT_TRUE(fs::create_directories(korean));
  // The Korean name cannot be written in GBK, so the folder becomes "Y:\". From then on WidePath
  // maps the Y: prefix, in either case and bare as "y:", to the real folder and leaves other
  // drives alone. A calls with Y: paths then reach that folder.
  ASSERT_EQ(DocumentsGbkPath(korean.u16string() + u"\\", MAX_PATH), "Y:\\");
  EXPECT_EQ(WidePath("Y:\\Vormeth\\user.ini"), korean.u16string() + u"\\Vormeth\\user.ini");
  EXPECT_EQ(WidePath("y:"), korean.u16string());
  EXPECT_EQ(WidePath("C:\\a"), u"C:\\a");
  ASSERT_TRUE(CreateDirectoryA("Y:\\Vormeth", nullptr));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "v", "Y:\\Vormeth\\user.ini"));
  EXPECT_TRUE(fs::is_regular_file(korean / "Vormeth" / "user.ini"));

  // A folder too long for MAX_PATH goes the same way.
  EXPECT_EQ(DocumentsGbkPath(u"C:\\" + std::u16string(300, u'a'), MAX_PATH), "Y:\\");
}

TEST_F(WindowsFiles, NarrowToOwnerHasNothingToNarrow) {
  ASSERT_TRUE(Put("s", "k", "v"));
  // The call reports false and leaves the file's bytes unchanged.
  EXPECT_FALSE(NarrowToOwner(Path("p.ini").c_str()));
  EXPECT_EQ(FileBytes("p.ini"), "[s]\r\nk=v\r\n");
}

}  // namespace
