// Windows' own profile call on the hand-edited files of profile_cases.h, as the program would
// make it: GetPrivateProfileStringA, no default, a buffer of 10240 bytes. The oracle of the
// Windows leg's comparison; run it in a code page 936 locale.
// Usage: profile_cases_oracle FOLDER   (Windows form; the files profile_cases_read --write made)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/files/profile_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::vector<ProfileCase> cases = ProfileCases();
  const std::string section = "用户信息";
  std::vector<char> buffer(10240);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string file = std::string(argv[1]) + "\\" + std::to_string(i) + ".ini";
    DWORD count = GetPrivateProfileStringA(section.c_str(), cases[i].key, nullptr, buffer.data(),
                                           buffer.size(), file.c_str());
    const std::string line =
        std::to_string(i) + "\t" + ShownValue(std::string(buffer.data(), count));
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
