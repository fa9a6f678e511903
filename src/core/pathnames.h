// Path texts as the program handles them: names cut at the native folder separator.
#pragma once

#include "core/platform/files.h"

#include <string>

namespace pathnames {

// The separator the program puts between folder and name: "\\" on Windows, "/" elsewhere.
// Cutting a path also accepts the other boundaries the system knows (kNameBoundaries).
constexpr char kSeparator = platform::kFolderSeparator;

// The text after the last separator, or the whole path when it holds none.
std::string fileNameOf(const std::string& path);

// The path up to and including its last separator (or a drive's colon on Windows); empty
// when it holds none.
std::string folderPartOf(const std::string& path);

// Folder, exactly one separator, file name. Nothing is added or removed beyond that one
// separator: a folder ending in a separator gives two, which the file system takes as one.
std::string targetPathFor(const std::string& folder, const std::string& fileName);

// The path of `fileName` in `folder` as a user would write it: one separator between them,
// none added when the folder already ends in one ("nas/" and "nas" both give "nas/a.jpg").
std::string pathInFolder(const std::string& folder, const std::string& fileName);

// The folder of the running program file, ending in a separator.
std::string programFolder();

// Where the remembered folders live: "Kestrin.ini" in the given program folder.
std::string iniPathIn(const std::string& programFolder);

// A start folder as the file dialog keeps it: one final separator dropped, except where it
// is the whole path (the root) or follows a drive's colon ("C:\\").
std::string withoutFinalSeparator(const std::string& folder);

} // namespace pathnames
