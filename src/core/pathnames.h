// Path texts as the program handles them: names cut at the native folder separator.
#pragma once

#include <string>

namespace pathnames {

constexpr char kSeparator = '/';

// The text after the last separator, or the whole path when it holds none.
std::string fileNameOf(const std::string& path);

// The path up to and including its last separator; empty when it holds none.
std::string folderPartOf(const std::string& path);

// Folder, exactly one separator, file name. Nothing is added or removed beyond that one
// separator: a folder ending in a separator gives two, which the file system takes as one.
std::string targetPathFor(const std::string& folder, const std::string& fileName);

// The folder of the running program file, ending in a separator.
std::string programFolder();

// Where the remembered folders live: "Kestrin.ini" in the given program folder.
std::string iniPathIn(const std::string& programFolder);

// A start folder as the file dialog keeps it: one final separator dropped, except where it
// is the whole path (the root).
std::string withoutFinalSeparator(const std::string& folder);

} // namespace pathnames
