// Files and folders through calls shaped like the Windows ones the settings code makes.
//
// Paths are code page 936 (GBK) text in Windows form. The POSIX file system is drive Z:, so
// "Z:\home\u\Documents\\Vormeth\user.ini" is /home/u/Documents/Vormeth/user.ini: Z: maps to the
// root, every run of backslashes (or slashes) to one '/', GBK to UTF-8. A path without a drive
// that starts with a backslash lies below the root; one without either is relative to the current
// folder. Drive Y: is the documents folder once that has needed a drive of its own (see
// SHGetSpecialFolderPathA); another drive letter names nothing. No call throws; failures are
// their results.
//
// On Windows the paths are the system's own (Y: as above): GBK crosses to the W calls through
// code page 936 whatever the ANSI code page. Settings are read through the system's own profile
// call (its names and values in the ANSI code page, as the A call takes them); the writer stays
// ours (refusals, replace).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int MAX_PATH = 260;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// The user's documents folder (CSIDL_PERSONAL) in Windows form, no trailing backslash, into path
// (MAX_PATH bytes): the XDG documents folder of user-dirs.dirs under $XDG_CONFIG_HOME (else
// ~/.config), else $HOME/Documents. A folder that has no GBK form on Z: within MAX_PATH (a
// character GBK lacks, a backslash in a name, a long path) is given as "Y:\", a drive that from
// then on stands for it. With create the folder is made when missing. False, with path
// untouched, for another csidl or without a home folder.
bool SHGetSpecialFolderPathA(void* owner, char* path, int csidl, bool create);

// Makes one folder; false when it exists already or cannot be made.
bool CreateDirectoryA(const char* path, const void* securityAttributes);

struct WIN32_FIND_DATAA {
  std::uint32_t dwFileAttributes = 0;
  char cFileName[MAX_PATH] = {};
};
using FindHandle = std::intptr_t;
inline constexpr FindHandle INVALID_HANDLE_VALUE = -1;

// Looks the entry fileName up (a file or a folder; the name is taken as it stands, without
// wildcards) and describes it in *found. INVALID_HANDLE_VALUE when there is none; otherwise a
// search handle for FindClose.
FindHandle FindFirstFileA(const char* fileName, WIN32_FIND_DATAA* found);
bool FindClose(FindHandle search);

// The value of key in [section] of the profile file fileName (ANSI or UTF-16LE with its byte order
// mark; lines end in CR LF, LF or CR), trimmed of spaces and tabs and then of one pair of
// matching quotes around it, or defaultValue (null: empty) when the file, section or key is
// missing. Section and key match without regard to ASCII case. At most size - 1 bytes are copied
// into buffer and a 0 byte follows; the result is the count copied. A null key lists the section's
// keys instead: each that fits whole followed by a 0 byte, then one more 0 byte (the count excludes
// that one). A null section reads empty.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* defaultValue, char* buffer, std::uint32_t size,
                                       const char* fileName);

// Sets key=value in [section] of fileName: an existing key's line is replaced in place, a new key
// goes to the end of its section, a new section to the end of the file; lines end in CR LF and
// bytes are kept as they are (a UTF-16LE file stays UTF-16LE, its lines kept, the new one
// converted from GBK). The file is made when missing if its folder exists. The file is
// replaced as a whole (written aside, then renamed over), so a crash leaves the old or the new
// file; it keeps its mode, and a new file is for its owner alone. A symbolic link is followed:
// the file it leads to is replaced (or made) in that file's own folder. False when nothing was
// written: a missing folder, a read-only file, a loop of links, a null section, key or fileName
// (deleting a section is not offered), a line break in any argument, '=' in the key or ']' in
// the section. A null value removes the key's line the same way (true also when there was none).
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);

// For a file that holds a password: when group or others may read fileName (a link is
// followed), takes every permission of theirs away, so that only its owner may read and write it
// (0644 becomes 0600). True when it did; false when nobody else could read it, it is missing,
// read-only (as WritePrivateProfileStringA counts it: it is not written, so not touched) or its
// mode could not be changed. Windows: the user's own folders are not shared by a mode, and there
// is nothing to narrow: always false.
bool NarrowToOwner(const char* fileName);

// Whole files the program keeps beside its settings (a log, for one), read and replaced the way
// the profile calls do it. ReadWholeFileA: the bytes of fileName into *content; false when the
// file is missing or cannot be read. ReplaceWholeFileA: fileName written aside and put in its
// place in one step (a link followed, the mode kept, a new file for its owner alone); false,
// with the file as it was, when nothing was written (a missing folder, a read-only file).
bool ReadWholeFileA(const char* fileName, std::string* content);
bool ReplaceWholeFileA(const char* fileName, std::string_view content);

// Removes the file fileName; false when there was none or it could not be removed.
bool DeleteFileA(const char* fileName);

// Our own: the folder that holds what an administrator sets for every user of this computer,
// in Windows form without a trailing backslash, into path (size bytes). Linux: /etc/update-steps
// (Z:\etc\update-steps); Windows: the running program's own folder, where its installer puts it.
// False, with path untouched, when it cannot be told or does not fit.
bool GetSystemSettingsFolderA(char* path, std::uint32_t size);

// Our own, for messages: fileName as its user knows such paths. Linux: the POSIX path (GBK)
// "Z:\home\u\a.ini" stands for, "/home/u/a.ini"; Windows: as it stands.
std::string ShownPathA(const char* fileName);
