/*
 * Turns what the platform layer returns into short strings, so that contract tests can compare
 * whole results at once and a failure shows them readably. The fixture's methods resolve names
 * against the test's own tree; the free functions work on listings and held folders handed to
 * them.
 */
#include "contract_fixture.h"

#include "held_folder.h"

#include <filesystem>
#include <system_error>

namespace mirvex::contract {

using namespace platform;

FolderHandle ContractTest::Held(const std::string& relative) const {
    return OpenNamedFolder(tree.Path(relative));
}

std::string ContractTest::RealRoot() const {
    // The fallback text makes a failed resolution show up as a failed comparison, without reading
    // an empty optional.
    return RealPathOf(tree.Root()).value_or("(no real path)");
}

std::string Names(const Listing& listing) {
    std::string names;
    for (const ListedEntry& entry : listing.entries)
        names.append(names.empty() ? "" : " ").append(entry.name);
    return names;
}

std::string TemporaryNames(const FolderHandle& folder) {
    std::string names;
    for (const ListedEntry& entry : ListFolder(folder).entries) {
        if (IsTemporaryName(entry.name))
            names.append(names.empty() ? "" : " ").append(entry.name);
    }
    return names;
}

bool MakeLink(const std::string& target, const std::string& link) {
    std::error_code error;
    // The overload with an error code does not throw when the system refuses, so the caller can
    // skip its test.
    std::filesystem::create_symlink(target, link, error);
    return !error;
}

std::string EntryText(const FolderHandle& folder, const std::string& name) {
    const auto facts = InspectEntry(folder, name);
    if (!facts)
        return "nothing";
    // Indexed by the numeric value of `kind`, so the words must keep the order of its enumerators,
    // with one for each.
    const char* kinds[] = {"folder", "file", "link", "other"};
    const FileIdentity& id = facts->identity;
    return std::string(kinds[static_cast<int>(facts->kind)]) + " " + FileKeyText(id.key) +
           " size " + std::to_string(id.size) + " written " + std::to_string(id.lastWriteSeconds) +
           "." + std::to_string(id.lastWriteNanoseconds);
}

} // namespace mirvex::contract
