// The settings reader of the program (the one its start and --submit use) on the hand-edited
// files of profile_cases.h, for the Windows leg's comparison with Windows' own call.
//   profile_cases_read --write FOLDER   writes the files into FOLDER (a path of this system)
//   profile_cases_read --table          the cases: number, what, Windows' value, Wine's own
//   profile_cases_read FOLDER           reads each file in FOLDER (Windows form): number, value
#include <cstdio>
#include <fstream>
#include <string>

#include "app/settings_file.h"
#include "tests/platform/files/profile_cases.h"

namespace {

std::string CaseFile(const std::string& folder, std::size_t number, char separator) {
  return folder + separator + std::to_string(number) + ".ini";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<ProfileCase> cases = ProfileCases();
  const std::string command = argc == 2 ? argv[1] : argc == 3 ? argv[1] : "";
  if (argc == 3 && command == "--write") {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      std::ofstream(CaseFile(argv[2], i, '/'), std::ios::binary) << cases[i].bytes;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s --write FOLDER | --table | FOLDER\n", argv[0]);
    return 2;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ProfileCase& c = cases[i];
    std::string line = std::to_string(i) + "\t";
    if (command == "--table") {
      line += std::string(c.what) + "\t" + ShownValue(c.expected) + "\t" +
              (c.wineReads ? ShownValue(c.wineReads) : "");
    } else {
      line += ShownValue(ReadIniValue(CaseFile(command, i, '\\'), kSettingsSection, c.key));
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
