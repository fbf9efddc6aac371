// The lock file that guards a read-modify-write of the settings: one holder at a time, through
// two objects of one process as well as across threads, on either platform's own lock call.
#include "platform/files/file_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"

namespace {

namespace fs = std::filesystem;

class FileLocks : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::temp_directory_path() / (std::string("file-lock-") + test->name());
    fs::remove_all(folder);
    ASSERT_TRUE(fs::create_directories(folder));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // The GBK Windows form of a name in the folder.
  std::string Path(const char* name) const {
#ifdef _WIN32
    return GbkFromUtf16((folder / name).u16string());
#else
    std::string form = "Z:" + (folder / name).string();
    std::replace(form.begin(), form.end(), '/', '\\');
    return form;
#endif
  }

  fs::path folder;
};

TEST_F(FileLocks, OneHolderAtATimeAndTheNextOnceItIsReleased) {
  const std::string path = Path("settings.lock");
  std::atomic<bool> secondHeld = false;
  std::thread second;
  {
    FileLock first(path.c_str());
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(fs::exists(folder / "settings.lock"));
    second = std::thread([&] {
      FileLock waiting(path.c_str());
      secondHeld = waiting.held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondHeld) << "taken while the first still held it";
  }
  second.join();
  EXPECT_TRUE(secondHeld);
  EXPECT_TRUE(fs::exists(folder / "settings.lock"));  // it stays for the next change
}

TEST_F(FileLocks, ChangesUnderTheLockLoseNothing) {
  // Unguarded, threads that read, pause and write back a count lose most of the increments.
  const std::string path = Path("count.lock");
  std::atomic<int> count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        FileLock lock(path.c_str());
        int read = count.load();
        std::this_thread::yield();
        count.store(read + 1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, 8 * 20);
}

TEST_F(FileLocks, AFolderThatIsMissingHoldsNoLock) {
  FileLock lock(Path("missing\\settings.lock").c_str());
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(FileLock("").held());
}

}  // namespace
