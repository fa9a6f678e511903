#include "core/folderwalk.h"

#include "core/failureside.h"
#include "core/pathnames.h"
#include "core/platform/files.h"
#include "core/platform/folders.h"
#include "core/platform/names.h"

#include <algorithm>
#include <utility>

namespace folderwalk {

const char* const kFolderLinkRefused = "source: a link to a folder, not followed";

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (platform::endsInNameBoundary(folder))
        return folder + name;
    return pathnames::targetPathFor(folder, name);
}

// "/a/photos/" walks as "/a/photos": its name, "photos", begins every target path. A root
// ("/", "C:\\") keeps its separator and has no name of its own.
std::string withoutTrailingSeparators(std::string folder) {
    for (;;) {
        const std::string shorter = pathnames::withoutFinalSeparator(folder);
        if (shorter == folder)
            return folder;
        folder = shorter;
    }
}

copyrun::Entry entryFor(std::string source, std::string target) {
    copyrun::Entry entry;
    entry.source = std::move(source);
    entry.targetName = std::move(target);
    return entry;
}

} // namespace

FolderWalk::FolderWalk(const std::string& folder) : root_(withoutTrailingSeparators(folder)) {}

void FolderWalk::enter(std::string source, std::string target, bool dropped,
                       std::vector<copyrun::Entry>* out) {
    std::vector<platform::FolderItem> items;
    // The folder dropped may be a link the user chose; the walk itself never follows one.
    if (!platform::listFolder(source, &items, dropped)) {
        copyrun::Entry entry = entryFor(std::move(source), std::move(target));
        entry.refusal = failureside::kSource + platform::lastFailure();
        out->push_back(std::move(entry));
        return;
    }
    if (items.empty()) {
        copyrun::Entry entry = entryFor(std::move(source), std::move(target));
        entry.isFolder = true;
        out->push_back(std::move(entry));
        return;
    }
    std::sort(items.begin(), items.end(),
              [](const platform::FolderItem& a, const platform::FolderItem& b) {
                  return a.name < b.name;
              });
    Level level{source, target, {}, 0};
    for (platform::FolderItem& item : items) {
        if (item.kind == platform::FolderItem::Kind::Folder) {
            level.subfolders.push_back(std::move(item.name));
            continue;
        }
        copyrun::Entry entry = entryFor(joined(source, item.name), joined(target, item.name));
        if (item.kind == platform::FolderItem::Kind::FolderLink)
            entry.refusal = kFolderLinkRefused;
        out->push_back(std::move(entry));
    }
    if (!level.subfolders.empty())
        stack_.push_back(std::move(level));
}

bool FolderWalk::next(std::size_t most, std::vector<copyrun::Entry>* out) {
    const std::size_t start = out->size();
    if (!started_) {
        started_ = true;
        enter(root_, pathnames::fileNameOf(root_), true, out);
    }
    while (!stack_.empty() && out->size() - start < most) {
        Level& level = stack_.back();
        if (level.nextSubfolder == level.subfolders.size()) {
            stack_.pop_back();
            continue;
        }
        const std::string& name = level.subfolders[level.nextSubfolder++];
        std::string source = joined(level.source, name);
        std::string target = joined(level.target, name);
        enter(std::move(source), std::move(target), false, out); // may move `level`
    }
    return !stack_.empty();
}

bool makeTargetFolders(const std::string& folder, const copyrun::Entry& entry,
                       std::string* reason) {
    if (entry.targetName.empty())
        return true;
    std::string path = entry.isFolder
                           ? entry.targetName
                           : withoutTrailingSeparators(pathnames::folderPartOf(entry.targetName));
    if (path.empty() || platform::endsInNameBoundary(path))
        return true;
    if (platform::lookUpEntry(joined(folder, path)) == platform::EntryKind::Folder)
        return true;
    // The walk made the source's path end in the target name: what stands before it is the
    // folder the tree was dropped from.
    const std::string& source = entry.source;
    const std::string base = source.size() >= entry.targetName.size()
                                 ? source.substr(0, source.size() - entry.targetName.size())
                                 : std::string();
    // Cut from the end at each name boundary, so that a double-byte character is never cut.
    std::vector<std::string> folders;
    while (!path.empty()) {
        folders.push_back(path);
        const std::size_t cut = platform::lastNameBoundary(path);
        path = cut == std::string::npos ? std::string() : path.substr(0, cut);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const std::string target = joined(folder, *it);
        if (platform::lookUpEntry(target) == platform::EntryKind::Folder)
            continue;
        if (!platform::makeFolderLike(target, base + *it)) {
            *reason = failureside::kTargetFolder + platform::lastFailure();
            return false;
        }
    }
    return true;
}

std::vector<copyrun::Entry> walkFolder(const std::string& folder) {
    std::vector<copyrun::Entry> entries;
    FolderWalk walk(folder);
    while (walk.next(4096, &entries)) {
    }
    return entries;
}

} // namespace folderwalk
